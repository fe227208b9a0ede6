// Finding packages, classes, properties and methods by name; the handle tree.
#include <algorithm>
#include <cstring>

#include "runtime/quoted.hpp"
#include "runtime/runtime.hpp"

namespace vornel {

const std::vector<KDApplication*>& packages() {
  return KDApplication::all();
}

KDApplication* find_package(const std::string& name) {
  if (KDApplication* p = KDApplication::find(name.c_str())) return p;
  throw Error("no package " + quoted(name));
}

KDClass* find_class(const KDApplication* package, const std::string& name) {
  if (package == nullptr) throw Error("no package given to look up class " + quoted(name));
  if (KDClass* c = package->findClass(name.c_str())) return c;
  throw Error("no class " + quoted(name) + " in package " + quoted(package->getName()));
}

KDClass* find_class(const std::string& package, const std::string& name) {
  // The package is resolved first, so an unknown package is reported as such and the class lookup
  // gets a package that is not null.
  return find_class(find_package(package), name);
}

std::string class_name(const KDClass* cls) {
  return cls == nullptr ? "(none)" : cls->getName();
}

KDPropInfo* find_property(const KDClass* cls, const std::string& name) {
  if (cls == nullptr) throw Error("no class given to look up property " + quoted(name));
  if (KDPropInfo* p = cls->findProperty(name.c_str())) return p;
  throw Error("class " + quoted(class_name(cls)) + " has no property " + quoted(name));
}

KDMethodInfo* find_method(const KDClass* cls, const std::string& name) {
  if (cls == nullptr) throw Error("no class given to look up method " + quoted(name));
  if (KDMethodInfo* m = cls->findMethod(name.c_str())) return m;
  throw Error("class " + quoted(class_name(cls)) + " has no method " + quoted(name));
}

namespace {

// The members of a class and its superclasses, topmost class first; a name seen again
// keeps its first place and takes the later (more derived) declaration.
template <typename T>
std::vector<T*> collect(const KDClass* cls, const std::vector<T*>& (KDClass::*list)() const) {
  // The chain is gathered from cls upward and then walked backwards, which puts the topmost class
  // first. A null cls gives an empty chain and so an empty result, where find_property and
  // find_method throw.
  std::vector<const KDClass*> chain;
  for (const KDClass* c = cls; c != nullptr; c = c->getSuperClass()) chain.push_back(c);
  std::vector<T*> result;
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    for (T* item : ((*c)->*list)()) {
      // Names are compared by content, since a redeclared name may be a separate string at another
      // address.
      auto same = std::find_if(result.begin(), result.end(), [&](const T* seen) {
        return std::strcmp(seen->getName(), item->getName()) == 0;
      });
      // With a superclass listing A, B and a subclass listing B, C, the result grows to A, B; then
      // B is overwritten in place and C is appended, giving A, B (the subclass's), C.
      if (same == result.end())
        result.push_back(item);
      else
        *same = item;
    }
  }
  return result;
}

template <typename T>
std::vector<std::string> names_of(const std::vector<T*>& items) {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const T* item : items) names.emplace_back(item->getName());
  return names;
}

}  // namespace

std::vector<KDPropInfo*> all_properties(const KDClass* cls) {
  return collect(cls, &KDClass::properties);
}
std::vector<KDMethodInfo*> all_methods(const KDClass* cls) {
  return collect(cls, &KDClass::methods);
}
std::vector<std::string> property_names(const KDClass* cls) {
  return names_of(all_properties(cls));
}
std::vector<std::string> method_names(const KDClass* cls) {
  return names_of(all_methods(cls));
}

bool is_a(const Ref& handle, const KDClass* cls) {
  const KDClass* own = handle.class_of();
  // An empty handle has no class, so the answer is false rather than an Error.
  return own != nullptr && own->isA(cls);
}

Ref above(const Ref& handle) {
  if (!handle) throw Error("an empty handle has no place in the handle tree");
  // At the top of the tree share gets null and returns an empty Ref, so a caller climbing upward
  // can stop there.
  return Ref::share(handle.get()->above());
}

std::vector<Ref> below(const Ref& handle) {
  if (!handle) throw Error("an empty handle has no place in the handle tree");
  std::vector<Ref> result;
  // Each child gets a reference of its own, so the list stays usable when the tree changes or the
  // parent is let go afterwards.
  for (KDInterface* child : handle.get()->below()) result.push_back(Ref::share(child));
  return result;
}

long live_handles() {
  return KDInterface::liveCount();
}

}  // namespace vornel
