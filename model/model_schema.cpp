// The plain form of the class table: names, superclasses and field descriptions only.
#include "model/model_schema.hpp"

#include "model/schema_constants.hpp"

namespace tavex {

const char* model_base_class() {
  return model_host_base;
}

std::span<const class_schema> model_schema() {
  return model_class_schemas;
}

const class_schema* find_class_schema(std::string_view name) {
  for (const class_schema& cls : model_schema()) {
    if (name == cls.name) return &cls;
  }
  return nullptr;
}

}  // namespace tavex
