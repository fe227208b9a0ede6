/*
 * Loads the module once per process and hands out the one link to it, from which the package, its
 * classes and the xml object are reached. load() must succeed before get(), which throws until
 * then; the link is published only when its constructor has finished, so a failed attempt leaves
 * none behind. The list of places tried is built up along the way and becomes the message when no
 * place works.
 */
#include "module_link.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/quoted.hpp"

namespace tavex::frontend {

namespace {

module_link* link = nullptr;

}  // namespace

// The order of the members matters: model_class reads package_, and path_ for its message, so xml_
// has to be initialised after both.
module_link::module_link(std::string path, const vornel::Module* module, KDApplication* package)
    : path_(std::move(path)),
      module_(module),
      package_(package),
      xml_(vornel::create(model_class("xml"))) {}

vornel::Ref module_link::xml() const {
  if (std::this_thread::get_id() == loading_thread_) return xml_;
  return vornel::create(model_class("xml"));
}

std::vector<std::string> module_link::places(std::vector<std::string> otherwise) {
  const char* chosen = std::getenv("TAVEX_MODULE");
  if (chosen != nullptr && *chosen != '\0') return {chosen};
  return otherwise;
}

module_link& module_link::load(const std::vector<std::string>& places) {
  if (link != nullptr) return *link;
  std::string tried;
  for (const std::string& path : places) {
    if (!tried.empty()) tried += "; ";
    if (::access(path.c_str(), F_OK) != 0) {
      tried += vornel::quoted(path) + ": " + system_error_text(errno);
      continue;
    }
    try {
      const vornel::Module& module = vornel::load_module(path);
      link = new module_link(path, &module, vornel::find_package("tavex"));
      return *link;
    } catch (const vornel::Error& e) {
      // A file that exists but does not load is noted, and the next place is tried.
      tried += e.what();
    }
  }
  throw module_not_loaded(tried);
}

bool module_link::loaded() {
  return link != nullptr;
}

module_link& module_link::get() {
  if (link == nullptr) throw failure("the tavex module is not loaded");
  return *link;
}

KDClass* module_link::model_class(const std::string& name) const {
  KDClass* cls = package_->findClass(name.c_str());
  if (cls == nullptr) {
    throw failure("the module " + vornel::quoted(path()) + " has no class " + vornel::quoted(name));
  }
  return cls;
}

long long module_link::live_objects() const {
  using count_function = long long (*)();
  auto count = reinterpret_cast<count_function>(module_->symbol("tavex_live_object_count"));
  // -1 cannot be mistaken for a count, while 0 is a real answer.
  return count == nullptr ? -1 : count();
}

bool is_instance(const vornel::Ref& object, const std::string& class_name) {
  // An empty handle is answered before get(), so it gives false even when no module is loaded.
  if (!object) return false;
  KDClass* cls = module_link::get().package()->findClass(class_name.c_str());
  return cls != nullptr && vornel::is_a(object, cls);
}

}  // namespace tavex::frontend
