// Lookups in the model classes' field descriptions, which are constants of the model.
#include "class_fields.hpp"

#include "model/schema_constants.hpp"

namespace tavex::frontend {

namespace {

const class_schema* find_class(std::string_view name) {
  for (const class_schema& cls : model_class_schemas) {
    if (name == cls.name) return &cls;
  }
  return nullptr;
}

// The first field of the class, its own or a superclass's, that matches.
template <class Match>
const field_info* first_field(std::string_view class_name, Match match) {
  for (const class_schema* cls = find_class(class_name); cls != nullptr;
       cls = cls->superclass == nullptr ? nullptr : find_class(cls->superclass)) {
    for (const field_info& f : cls->fields) {
      if (match(f)) return &f;
    }
  }
  return nullptr;
}

}  // namespace

const field_info* find_field(std::string_view class_name, std::string_view field) {
  return first_field(class_name, [&](const field_info& f) { return field == f.name; });
}

bool has_reference(std::string_view class_name) {
  return first_field(class_name, [](const field_info& f) {
           return f.kind == field_kind::reference;
         }) != nullptr;
}

std::string_view model_base_class_name() {
  return model_host_base;
}

}  // namespace tavex::frontend
