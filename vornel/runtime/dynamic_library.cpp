// The platform's dynamic loader: a library once loaded is never unloaded, since the objects
// it made run its code for as long as they live, possibly until the last static destructor.
#include "runtime/dynamic_library.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vornel {

#ifdef _WIN32

namespace {

std::string system_message(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length == 0 ? "" : std::string(text, length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // The number too: the text is in the system's language.
  return (message.empty() ? "" : message + " ") + "(error " + std::to_string(code) + ")";
}

}  // namespace

void* open_library(const std::string& path, std::string& message) {
  // A full path makes the loader look for the library's own dependencies (the host's
  // kdd.dll and vn.dll) in its folder first, as it does for a program's.
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const bool have_full = length > 0 && length < sizeof full;
  // A library that cannot be found or read is reported, not shown in a dialog box.
  DWORD previous_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
  HMODULE library = have_full ? LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                              : LoadLibraryA(path.c_str());
  const DWORD error = GetLastError();
  SetThreadErrorMode(previous_mode, nullptr);
  if (library == nullptr) {
    message = system_message(error);
    return nullptr;
  }
  // Pinned: no FreeLibrary, by anyone, unloads it before the process ends.
  HMODULE pinned = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(library), &pinned);
  return library;
}

void release_library(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

void* library_symbol(void* library, const std::string& name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

#else

void* open_library(const std::string& path, std::string& message) {
  // RTLD_NODELETE keeps the library mapped at process end while its objects may still be
  // released.
  dlerror();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* text = dlerror();
    message = text != nullptr ? text : "unknown error";
  }
  return library;
}

void release_library(void* library) {
  dlclose(library);
}

void* library_symbol(void* library, const std::string& name) {
  return dlsym(library, name.c_str());
}

#endif

}  // namespace vornel
