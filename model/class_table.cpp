// The model classes with their host properties and element factories, in host registration
// order, all from the one list of the classes.
#include "model/class_table.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "core/owned_fields.hpp"
#include "model/class_list.hpp"

namespace tavex {

namespace {

// A new object of class T read from the reader's current element.
template <class T>
tavex_base* read_element(tavex_base* parent, xml_reader& reader) {
  return new T(parent, reader);
}

template <class... Classes>
std::array<class_description, sizeof...(Classes)> describe(class_list<Classes...>) {
  return {class_description{Classes::element, Classes::superclass(), &make_default<Classes>,
                            &read_element<Classes>, Classes::host_properties(),
                            Classes::field_infos()}...};
}

// True when the class's superclass and every class its fields hold are in the list, so that
// each has its host class and its element factory: a class left out of the list although a
// listed class derives from it or holds it does not compile.
template <class T, class... Classes>
constexpr bool names_listed_classes(class_list<Classes...>) {
  auto listed = [](const char* name) {
    return ((std::string_view(name) == Classes::element) || ...);
  };
  const bool root = std::string_view(T::superclass()) == "tavex_base";
  if (!root && !listed(T::superclass())) return false;
  // Leaves hold no class. (Told by the kind: a sanitizing build does not take the address of
  // a name compared with null as a constant.)
  for (const field_info& field : T::field_infos()) {
    const bool leaf = field.kind == field_kind::text || field.kind == field_kind::real ||
                      field.kind == field_kind::reals;
    if (!leaf && !listed(field.class_name)) return false;
  }
  return true;
}

template <class List, class T>
constexpr void check_listed() {
  static_assert(names_listed_classes<T>(List{}),
                "T derives from or holds a model class missing from model_class_list");
}

template <class... Classes>
constexpr bool every_class_complete(class_list<Classes...> list) {
  (check_listed<decltype(list), Classes>(), ...);
  return true;
}
static_assert(every_class_complete(model_class_list{}));

}  // namespace

std::span<const class_description> model_classes() {
  static const auto classes = describe(model_class_list{});
  return classes;
}

const class_description* find_model_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (const class_description& cls : model_classes()) {
    if (std::strcmp(cls.name, name) == 0) return &cls;
  }
  return nullptr;
}

int register_model_factories(element_factory_registry& registry) {
  int added = 0;
  for (const class_description& cls : model_classes()) {
    if (registry.register_factory(cls.name, cls.factory)) ++added;
  }
  return added;
}

}  // namespace tavex
