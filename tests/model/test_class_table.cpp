// The class table the host binding registers: the sixteen classes in order with their
// superclasses and property rows, their construction functions and element factories.
#include <string>
#include <vector>

#include "core/kv_object.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// One class as the host sees it: its superclass, then its own properties in registration
// order, each "name:kind", with ":Class" for the objects an object or list property holds.
struct expected_class {
  const char* name;
  const char* superclass;
  std::vector<std::string> properties;
};

const expected_class expected_classes[] = {
    {"KVObject", "tavex_base", {"name:text", "tag:real"}},
    {"Handle", "KVObject", {"h:real"}},
    {"PortHandle", "Handle", {}},
    {"Connectable", "KVObject", {"port:object:PortHandle"}},
    {"Frame",
     "Connectable",
     {"position:vector3", "positionOrigin:text", "positionReferenceFrame:text",
      "positionUnits:text", "orientation:matrix33", "orientationType:text", "orientationUnits:text",
      "orientationReferenceFrame:text", "show:text"}},
    {"JointSide", "Connectable", {"connection:object:Connectable"}},
    {"Primitive", "KVObject", {"referenceFrame:text", "axis:vector3"}},
    {"Block", "KVObject", {"handle:object:Handle", "status:text"}},
    {"Body",
     "Block",
     {"mass:real", "massUnits:text", "inertia:matrix33", "inertiaUnits:text", "volume:real",
      "volumeUnits:text", "surfaceArea:real", "surfaceAreaUnits:text", "frames:list:Frame",
      "geometryFileName:text"}},
    {"Joint",
     "Block",
     {"base:object:JointSide", "follower:object:JointSide", "primitives:list:Primitive"}},
    {"SimpleJoint", "Joint", {}},
    {"MasslessConnector", "Joint", {}},
    {"Ground", "Block", {"frame:object:Frame"}},
    {"Subsystem",
     "Block",
     {"bodies:list:Body", "joints:list:Joint", "grounds:list:Ground", "subsystems:list:Subsystem",
      "connectionPorts:list:Port", "id:real"}},
    {"Port", "Block", {"outside:object:Connectable", "inside:object:Connectable"}},
    {"KinovarXMLFile",
     "tavex_base",
     {"formatVersion:text", "createdUsing:text", "createdFrom:text", "createdOn:text",
      "createdBy:text", "modelName:text", "subsystem:object:Subsystem"}},
};

std::string describe(const property_row& row) {
  static const char* const kinds[] = {"text", "real", "vector3", "matrix33", "object", "list"};
  std::string text = std::string(row.name) + ":" + kinds[static_cast<int>(row.kind)];
  if (row.class_name != nullptr) text += std::string(":") + row.class_name;
  return text;
}

// The one access function a row of each kind must carry.
bool has_its_accessor(const property_row& row) {
  switch (row.kind) {
    case property_kind::text:
      return row.text != nullptr;
    case property_kind::real:
      return row.real != nullptr;
    case property_kind::vector3:
    case property_kind::matrix33:
      return row.matrix != nullptr;
    case property_kind::object:
      return row.object != nullptr;
    case property_kind::list:
      return row.list != nullptr;
  }
  return false;
}

TEST(ClassTable, ListsTheSixteenClassesWithTheirPropertiesInRegistrationOrder) {
  const auto classes = model_classes();
  ASSERT_EQ(classes.size(), std::size(expected_classes));
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const class_description& cls = classes[i];
    const expected_class& expected = expected_classes[i];
    EXPECT_STREQ(cls.name, expected.name);
    EXPECT_STREQ(cls.superclass, expected.superclass) << cls.name;
    std::vector<std::string> properties;
    for (const property_row& row : cls.properties) {
      properties.push_back(describe(row));
      EXPECT_TRUE(has_its_accessor(row)) << cls.name << "." << row.name;
    }
    EXPECT_EQ(properties, expected.properties) << cls.name;
    EXPECT_EQ(find_model_class(cls.name), &cls);
  }
  EXPECT_EQ(find_model_class("tavex_base"), nullptr);
  EXPECT_EQ(find_model_class(nullptr), nullptr);
}

TEST(ClassTable, ConstructionFunctionsAndFactoriesMakeObjectsOfTheirClass) {
  leak_check leaks;
  object_ptr parent(new KVObject(nullptr));
  for (const class_description& cls : model_classes()) {
    object_ptr made(cls.construct(parent.get()));
    ASSERT_NE(made, nullptr) << cls.name;
    EXPECT_STREQ(made->element_name(), cls.name);
    EXPECT_EQ(made->parent, parent.get());
    EXPECT_EQ(made->refcount, 1);
    EXPECT_EQ(made->host_handle, nullptr);

    // The factory reads the element the object writes.
    object_ptr read = read_text(element_text(made.get()));
    ASSERT_NE(read, nullptr) << cls.name;
    EXPECT_STREQ(read->element_name(), cls.name);
  }
}

TEST(ClassTable, RegistersTheSixteenFactoriesOnce) {
  element_factory_registry registry;
  EXPECT_EQ(register_model_factories(registry), 16);
  EXPECT_EQ(register_model_factories(registry), 0);
  std::vector<std::string> names;
  for (const auto& [name, factory] : registry.factories()) {
    names.push_back(name);
    EXPECT_EQ(factory, find_model_class(name.c_str())->factory);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Block", "Body", "Connectable", "Frame", "Ground", "Handle", "Joint",
                       "JointSide", "KVObject", "KinovarXMLFile", "MasslessConnector", "Port",
                       "PortHandle", "Primitive", "SimpleJoint", "Subsystem"}));
}

std::vector<std::string> asked_for;
KDClass* record_request(const char* element_name) {
  asked_for.emplace_back(element_name);
  return nullptr;
}

TEST(ClassTable, EveryObjectAsksForTheHostClassOfItsElementName) {
  set_host_class_resolver(&record_request);
  std::vector<std::string> expected;
  for (const class_description& cls : model_classes()) {
    object_ptr made(cls.construct(nullptr));
    EXPECT_EQ(made->host_class(), nullptr);
    expected.emplace_back(cls.name);
  }
  set_host_class_resolver(nullptr);
  EXPECT_EQ(asked_for, expected);
}

}  // namespace
