// Class objects made on first use in a process where nothing is registered yet: a class
// makes the classes its properties name on the way, once each, and registration then adds
// the rest, so the package order follows from the order of first use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/class_objects.hpp"

namespace {

std::vector<std::string> package_order() {
  std::vector<std::string> names;
  for (const KDClass* c : tavex::host_package()->classes()) names.push_back(c->getName());
  return names;
}

// One test, since its order of steps is what it checks: the package starts empty.
TEST(ClassObjects, SubsystemMakesTheClassesItsPropertiesNameThenRegistrationTheRest) {
  ASSERT_EQ(KDApplication::find("tavex"), nullptr);
  tavex::tavex_base_KDC* subsystem = tavex::class_object("Subsystem");
  ASSERT_NE(subsystem, nullptr);
  EXPECT_EQ(package_order(),
            (std::vector<std::string>{"Subsystem", "Body", "Frame", "Joint", "JointSide",
                                      "Connectable", "PortHandle", "Primitive", "Ground", "Port"}));
  // Superclasses are linked only when classes are finished.
  EXPECT_EQ(subsystem->getSuperClass(), nullptr);
  EXPECT_TRUE(subsystem->constructorSignatures().empty());
  // The "subsystems" list and every "add_" argument name the very same class object.
  EXPECT_EQ(subsystem->findProperty("subsystems")->getDataType()->interfaceClass(), subsystem);
  EXPECT_EQ(tavex::class_object("Subsystem"), subsystem);
  EXPECT_EQ(tavex::class_object("NoSuchClass"), nullptr);

  EXPECT_TRUE(tavex::register_host_classes());
  EXPECT_EQ(package_order(),
            (std::vector<std::string>{"Subsystem", "Body", "Frame", "Joint", "JointSide",
                                      "Connectable", "PortHandle", "Primitive", "Ground", "Port",
                                      "KVObject", "Handle", "Block", "SimpleJoint",
                                      "MasslessConnector", "KinovarXMLFile", "tavex_base"}));
  EXPECT_STREQ(subsystem->getSuperClass()->getName(), "Block");
  EXPECT_EQ(subsystem->constructorSignatures().size(), 1u);
  EXPECT_EQ(tavex::host_class_named("tavex_base"), tavex::base_class_object());
}

}  // namespace
