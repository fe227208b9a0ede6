// The plain form of the class table: names, superclasses and field descriptions only.
#include "model/model_schema.hpp"

#include <vector>

#include "model/class_table.hpp"

namespace tavex {

const char* model_base_class() {
  for (const class_description& cls : model_classes()) {
    if (find_model_class(cls.superclass) == nullptr) return cls.superclass;
  }
  return nullptr;
}

std::span<const class_schema> model_schema() {
  static const std::vector<class_schema> schema = [] {
    std::vector<class_schema> classes;
    for (const class_description& cls : model_classes()) {
      const bool root = find_model_class(cls.superclass) == nullptr;
      classes.push_back({cls.name, root ? nullptr : cls.superclass, cls.fields});
    }
    return classes;
  }();
  return schema;
}

const class_schema* find_class_schema(std::string_view name) {
  for (const class_schema& cls : model_schema()) {
    if (name == cls.name) return &cls;
  }
  return nullptr;
}

}  // namespace tavex
