// Loading extension modules with the platform's dynamic loader.
#include <map>
#include <mutex>

#include "runtime/dynamic_library.hpp"
#include "runtime/quoted.hpp"
#include "runtime/runtime.hpp"

namespace vornel {

namespace {

struct Loaded {
  std::mutex mutex;
  // Keyed by the loader's handle, which is the same for every path to one library.
  std::map<void*, std::unique_ptr<Module>> by_library;
};

// Never destroyed: modules are not unloaded, and their objects may be let go by static
// destructors of other libraries after this one's are gone.
Loaded& loaded() {
  static auto* l = new Loaded;
  return *l;
}

}  // namespace

Module& load_module(const std::string& path) {
  Loaded& l = loaded();
  std::lock_guard<std::mutex> lock(l.mutex);
  const std::size_t packages_before = KDApplication::all().size();
  // Every symbol is resolved now, so a module missing one fails here with the loader's
  // message instead of at its first call.
  std::string message;
  void* library = open_library(path, message);
  if (library == nullptr) throw Error("cannot load module " + quoted(path) + ": " + message);
  auto it = l.by_library.find(library);
  if (it != l.by_library.end()) {
    // The loader counted one more use; the module stays loaded in any case.
    release_library(library);
    return *it->second;
  }
  const auto& all = KDApplication::all();
  std::vector<KDApplication*> made;
  if (all.size() > packages_before) made.assign(all.begin() + packages_before, all.end());
  auto module = std::unique_ptr<Module>(new Module(path, library, std::move(made)));
  Module& result = *module;
  l.by_library.emplace(library, std::move(module));
  return result;
}

void* Module::symbol(const std::string& name) const {
  return library_symbol(library_, name);
}

}  // namespace vornel
