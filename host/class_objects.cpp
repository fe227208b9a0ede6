// Class objects made from the model's class descriptions: one loop over the rows, with the
// adapter chosen by the kind of each property.
#include "host/class_objects.hpp"

#include <cstring>
#include <vector>

#include "host/kd_custom_property.hpp"
#include "host/kd_tavex_base_container_add_method.hpp"
#include "host/kd_tavex_base_container_property.hpp"
#include "host/kd_tavex_base_property.hpp"
#include "model/class_table.hpp"

namespace tavex {

namespace {

using list_position = object_list::iterator;

// Made on first use and never destroyed: the host holds these for the life of the process.
std::vector<tavex_base_KDC*>& class_slots() {
  static auto* slots = new std::vector<tavex_base_KDC*>(model_classes().size(), nullptr);
  return *slots;
}

// The model class a class object of this name stands for, by position in the table.
std::ptrdiff_t class_index(const char* name) {
  if (name == nullptr) return -1;
  const auto classes = model_classes();
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (std::strcmp(classes[i].name, name) == 0) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

KDClass* referenced_class(const property_row& row) {
  return host_class_named(row.class_name);
}

// One adapter per kind of property.
kd_property* make_text(const property_row& row) {
  return new kd_custom_property<string_type>(row.name, row.text);
}
kd_property* make_real(const property_row& row) {
  return new kd_custom_property<Builtin_Type<real_type_specifics>>(row.name, row.real);
}
kd_property* make_vector3(const property_row& row) {
  return new kd_custom_property<Double_Matrix<3, 1, three_vector_kdd>>(row.name, row.matrix);
}
kd_property* make_matrix33(const property_row& row) {
  return new kd_custom_property<Double_Matrix<3, 3, three_by_three_kdd>>(row.name, row.matrix);
}
kd_property* make_object(const property_row& row) {
  return new kd_tavex_base_property(row.name, referenced_class(row), row.object);
}
kd_property* make_list(const property_row& row) {
  return new kd_tavex_base_container_property<list_position>(row.name, referenced_class(row),
                                                             row.list);
}

struct adapter_kind {
  field_kind kind;
  std::size_t count;  // of reals
  kd_property* (*make)(const property_row&);
  bool has_add_method;
};

constexpr adapter_kind adapter_kinds[] = {
    {field_kind::text, 0, make_text, false},     {field_kind::real, 0, make_real, false},
    {field_kind::reals, 3, make_vector3, false}, {field_kind::reals, 9, make_matrix33, false},
    {field_kind::object, 0, make_object, false}, {field_kind::reference, 0, make_object, false},
    {field_kind::list, 0, make_list, true},
};

void register_property(tavex_base_KDC* cls, const property_row& row) {
  for (const adapter_kind& kind : adapter_kinds) {
    if (kind.kind != row.kind || kind.count != row.count) continue;
    cls->addProperty(kind.make(row));
    if (kind.has_add_method) {
      cls->addMethod(new kd_tavex_base_container_add_method<list_position>(row.name, row.list, cls,
                                                                           referenced_class(row)));
    }
    return;
  }
}

}  // namespace

KDApplication* host_package() {
  static KDApplication* const package = new KDApplication("tavex", true);
  return package;
}

tavex_base_KDC* base_class_object() {
  static tavex_base_KDC* const base = [] {
    auto* cls = new tavex_base_KDC("tavex_base");
    host_package()->addClass(cls);
    return cls;
  }();
  return base;
}

tavex_base_KDC* class_object(const char* name) {
  const std::ptrdiff_t index = class_index(name);
  if (index < 0) return nullptr;
  tavex_base_KDC*& slot = class_slots()[static_cast<std::size_t>(index)];
  if (slot != nullptr) return slot;
  // In the slot before anything else, so that a property naming the class itself (a
  // subsystem's "subsystems", every "add_" method's argument) finds this very object.
  const class_description& description = model_classes()[static_cast<std::size_t>(index)];
  tavex_base_KDC* cls = new tavex_base_KDC(description.name);
  slot = cls;
  host_package()->addClass(cls);
  for (const property_row& row : description.properties) register_property(cls, row);
  return cls;
}

KDClass* host_class_named(const char* name) {
  if (name != nullptr && std::strcmp(name, "tavex_base") == 0) return base_class_object();
  return class_object(name);
}

void finish_class(tavex_base_KDC* cls, construction_function construct, KDClass* superclass) {
  cls->construction = construct;
  if (construct != nullptr) cls->addConstructorSignature(new KDMethodSignature());
  if (superclass != nullptr) cls->setSuperClass(superclass);
}

void finish_class_object(const class_description& description) {
  finish_class(class_object(description.name), description.construct,
               host_class_named(description.superclass));
}

bool register_host_classes() {
  for (const class_description& description : model_classes()) class_object(description.name);
  for (const class_description& description : model_classes()) finish_class_object(description);
  return true;
}

}  // namespace tavex
