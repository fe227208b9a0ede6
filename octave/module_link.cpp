// Finding and loading the module.
#include "module_link.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavex_octave {

namespace {

namespace fs = std::filesystem;

// The folder holding this oct-file, as the loader saw it.
fs::path own_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  fs::path file = fs::canonical(info.dli_fname, error);
  if (error) file = info.dli_fname;
  return file.parent_path();
}

// Where the module may be, in the order tried.
std::vector<fs::path> candidates() {
  const fs::path here = own_folder();
  const fs::path file = TAVEX_MODULE_FILE;
  return {here / file, here / ".." / file, here / TAVEX_MODULE_BUILD_FOLDER / file};
}

std::string find_module() {
  if (const char* chosen = std::getenv("TAVEX_MODULE"); chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  std::string looked;
  for (const fs::path& candidate : candidates()) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    looked += (looked.empty() ? "" : ", ") + candidate.lexically_normal().string();
  }
  throw std::runtime_error("cannot find the tavex module: looked for " + looked +
                           "; set TAVEX_MODULE to its path");
}

}  // namespace

ModuleLink& ModuleLink::get() {
  // Never destroyed: wrappers still alive when Octave exits let their references go through
  // the module after static destructors may have run.
  static ModuleLink* link = nullptr;
  if (link == nullptr) {
    std::string path = find_module();
    const vornel::Module& module = vornel::load_module(path);
    KDApplication* package = vornel::find_package("tavex");
    vornel::Ref xml = vornel::create(vornel::find_class(package, "xml"));
    link = new ModuleLink(&module, package, std::move(xml));
  }
  return *link;
}

}  // namespace tavex_octave
