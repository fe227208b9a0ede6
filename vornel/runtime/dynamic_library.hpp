// The platform's dynamic loader behind one small interface: dlopen and dlsym on POSIX
// systems, LoadLibrary and GetProcAddress on Windows.
#pragma once

#include <string>

namespace vornel {

// Loads a library and keeps it loaded until the process ends; every symbol it needs is
// resolved now. The loader's handle, the same for every path to one library, or null with
// the loader's message in `message`.
void* open_library(const std::string& path, std::string& message);
// Gives back the one use that a further open_library of a library already loaded counted.
// The library stays loaded.
void release_library(void* library);
// The address of an exported symbol, or null when the library has none of that name.
void* library_symbol(void* library, const std::string& name);

}  // namespace vornel
