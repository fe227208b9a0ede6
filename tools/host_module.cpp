#include "host_module.hpp"

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sys/auxv.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "failure.hpp"
#include "runtime/quoted.hpp"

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

// The places to look, in order: the environment's choice alone when given.
std::vector<std::string> candidates() {
  const char* chosen = std::getenv("TAVEX_MODULE");
  if (chosen != nullptr && *chosen != '\0') return {chosen};
  std::vector<std::string> found;
  const std::string folder = program_folder();
  if (folder.empty()) return found;
  // Relative to the tool: the build tree's place, then an installed tree's (bin/tavex). On
  // Windows the module lies beside the program in both.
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

host_module::host_module(std::string path, KDApplication* package)
    : path_(std::move(path)), package_(package), xml_(vornel::create(model_class("xml"))) {}

host_module& host_module::get() {
  static host_module* loaded = [] {
    std::string tried;
    for (const std::string& path : candidates()) {
      if (!tried.empty()) tried += "; ";
      if (::access(path.c_str(), F_OK) != 0) {
        tried += vornel::quoted(path) + ": " + system_error_text(errno);
        continue;
      }
      try {
        vornel::Module& module = vornel::load_module(path);
        (void)module;
        KDApplication* package = vornel::find_package("tavex");
        return new host_module(path, package);
      } catch (const vornel::Error& e) {
        tried += e.what();
      }
    }
    if (tried.empty()) tried = "the tool's own folder is unknown";
    throw failure("cannot load the module " TAVEX_MODULE_FILE_NAME " (" + tried +
                  "); build the target 'tavex' or set TAVEX_MODULE to the module's path");
  }();
  return *loaded;
}

KDClass* host_module::model_class(const std::string& name) const {
  KDClass* cls = package_->findClass(name.c_str());
  if (cls == nullptr)
    throw failure("the module " + vornel::quoted(path_) + " has no class " + vornel::quoted(name));
  return cls;
}

bool is_instance(const vornel::Ref& object, const std::string& class_name) {
  if (!object) return false;
  KDClass* cls = host_module::get().package()->findClass(class_name.c_str());
  return cls != nullptr && vornel::is_a(object, cls);
}

}  // namespace tavex::tool
