// Loading the module.
#include "module_link.hpp"

#include <stdexcept>

namespace tavex_python {

namespace {

// Never destroyed: objects still alive when the interpreter exits let their references go
// through the module after static destructors may have run.
ModuleLink* link = nullptr;

}  // namespace

ModuleLink& ModuleLink::load(const std::string& path) {
  if (link == nullptr) {
    const vornel::Module& module = vornel::load_module(path);
    KDApplication* package = vornel::find_package("tavex");
    vornel::Ref xml = vornel::create(vornel::find_class(package, "xml"));
    link = new ModuleLink(&module, package, std::move(xml));
  }
  return *link;
}

ModuleLink& ModuleLink::get() {
  if (link == nullptr) throw std::logic_error("the tavex module is not loaded");
  return *link;
}

long long ModuleLink::live_objects() const {
  using Count = long long (*)();
  auto count = reinterpret_cast<Count>(module_->symbol("tavex_live_object_count"));
  return count == nullptr ? -1 : count();
}

}  // namespace tavex_python
