#include "tools/host_module.hpp"

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sys/auxv.h>
#endif

#include <vector>

#include "tools/failure.hpp"

#ifdef _WIN32
#define TAVEX_MODULE_FILE_NAME "tavex.dll"
#else
#define TAVEX_MODULE_FILE_NAME "tavex.so"
#endif
#ifndef TAVEX_MODULE_BUILD_LOCATION
#ifdef _WIN32
#define TAVEX_MODULE_BUILD_LOCATION TAVEX_MODULE_FILE_NAME
#else
#define TAVEX_MODULE_BUILD_LOCATION "../host/tavex.so"
#endif
#endif

namespace tavex::tool {

namespace {

#ifdef _WIN32
// The folder of the running program, as the system knows it; empty when unknown.
std::string program_folder() {
  std::vector<char> buffer(32768);
  const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), buffer.size());
  if (length == 0 || length >= buffer.size()) return {};
  std::string path(buffer.data(), length);
  return path.substr(0, path.find_last_of("\\/"));
}
#else
// The folder of the running program, from the kernel's link to it or, where /proc is not
// mounted (a chroot, a sandbox), from the name the program was started by, which the
// kernel hands every program; empty when unknown.
std::string program_folder() {
  std::vector<char> buffer(4096);
  std::string path;
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
    path.assign(buffer.data(), static_cast<std::size_t>(length));
  }
#ifdef AT_EXECFN
  // Taken relative to the folder the run started in, which the tool never leaves.
  const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (path.empty() && started != nullptr && ::realpath(started, buffer.data()) != nullptr) {
    path = buffer.data();
  }
#endif
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
#endif

// The places to look, in order, relative to the tool: the build tree's place, then an
// installed tree's (bin/tavex). On Windows the module lies beside the program in both.
std::vector<std::string> beside_the_tool() {
  std::vector<std::string> found;
  const std::string folder = program_folder();
  if (folder.empty()) return found;
  for (const char* location : {
#ifdef _WIN32
           TAVEX_MODULE_BUILD_LOCATION
#else
           TAVEX_MODULE_BUILD_LOCATION, "../lib/tavex/tavex.so", "../lib/tavex.so"
#endif
       }) {
    found.push_back(folder + "/" + location);
  }
  return found;
}

}  // namespace

frontend::module_link& host_module::get() {
  try {
    return frontend::module_link::load(frontend::module_link::places(beside_the_tool()));
  } catch (const frontend::module_not_loaded& e) {
    const std::string tried = e.tried().empty() ? "the tool's own folder is unknown" : e.tried();
    throw failure("cannot load the module " TAVEX_MODULE_FILE_NAME " (" + tried +
                  "); build the target 'tavex' or set TAVEX_MODULE to the module's path");
  }
}

}  // namespace tavex::tool
