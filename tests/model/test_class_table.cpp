// The class table the host binding registers: lookup by name, the construction functions
// and element factories. What the host sees of each class (names, superclasses, properties
// in order) is checked where the host registers them.
#include <string>
#include <vector>

#include "core/kv_object.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

TEST(ClassTable, ConstructionFunctionsAndFactoriesMakeObjectsOfTheirClass) {
  leak_check leaks;
  object_ptr parent(new KVObject(nullptr));
  for (const class_description& cls : model_classes()) {
    EXPECT_EQ(find_model_class(cls.name), &cls);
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
  EXPECT_EQ(find_model_class("tavex_base"), nullptr);
  EXPECT_EQ(find_model_class(nullptr), nullptr);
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
