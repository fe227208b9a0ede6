// The field descriptions the front ends are built with agree with the classes the module registers:
// every property of every model class is described, with the kind its host data type has,
// so that lint, JSON and diff judge each property as the module's reader and writer do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/class_fields.hpp"
#include "frontend/property.hpp"
#include "runtime/runtime.hpp"

namespace {

using tavex::field_kind;

TEST(ClassFields, DescribeEveryPropertyOfEveryModelClass) {
  vornel::Module& module = vornel::load_module(TAVEX_MODULE_FILE);
  ASSERT_FALSE(module.packages().empty());
  const KDApplication* package = module.packages().front();
  const KDClass* base =
      package->findClass(std::string(tavex::frontend::model_base_class_name()).c_str());
  ASSERT_NE(base, nullptr);
  std::vector<std::string> classes;
  int references = 0, host_only = 0;
  for (const KDClass* cls : package->classes()) {
    if (cls == base || !cls->isA(base)) continue;
    classes.emplace_back(cls->getName());
    for (const tavex::frontend::property_info& property : tavex::frontend::properties_of(cls)) {
      const tavex::field_info* field = tavex::frontend::find_field(cls->getName(), property.name);
      ASSERT_NE(field, nullptr) << cls->getName() << "." << property.name;
      // The kind found from the host data type is the field's; the field description tells
      // a reference from an owned object, which the host shows alike.
      EXPECT_EQ(property.kind, field->kind) << cls->getName() << "." << property.name;
      EXPECT_EQ(property.count, field->count) << cls->getName() << "." << property.name;
      references += property.kind == field_kind::reference ? 1 : 0;
      host_only += property.stored ? 0 : 1;
    }
  }
  // The walk reaches the document root and a class that adds no field of its own.
  for (const char* name : {"KinovarXMLFile", "PortHandle", "Body"}) {
    EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
  }
  // Both distinctions the host cannot show are there to be made.
  EXPECT_GT(references, 0);
  EXPECT_GT(host_only, 0);
  EXPECT_EQ(tavex::frontend::find_field("Body", "no such field"), nullptr);
  EXPECT_EQ(tavex::frontend::find_field("NoSuchClass", "name"), nullptr);
}

}  // namespace
