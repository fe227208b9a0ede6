// The class table the host binding registers: lookup by name, the construction functions
// and element factories. What the host sees of each class (names, superclasses, properties
// in order) is checked where the host registers them.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/kv_object.hpp"
#include "model/model_schema.hpp"
#include "model_documents.hpp"
#include "xml/node.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

TEST(ClassTable, ConstructionFunctionsAndFactoriesMakeObjectsOfTheirClass) {
  leak_check leaks;
  // Declared before the objects made under it, so it is destroyed after them and their parent
  // pointers stay valid.
  object_ptr parent(new KVObject(nullptr));
  for (const class_description& cls : model_classes()) {
    // Compares addresses, not contents: the lookup must return the table's own entry, which the
    // registration test below also relies on.
    EXPECT_EQ(find_model_class(cls.name), &cls);
    // The object_ptr takes over the reference that construct returns, so the count checked below
    // is still 1.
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
  // The common base type has no entry of its own, and a null name is answered with null.
  EXPECT_EQ(find_model_class("tavex_base"), nullptr);
  EXPECT_EQ(find_model_class(nullptr), nullptr);
}

// The registry holds each class's factory under its element name, and nothing else: no
// factory for "tavex_base", which stands for no object.
TEST(ClassTable, RegistersEveryClassFactoryOnce) {
  element_factory_registry registry;
  EXPECT_EQ(register_model_factories(registry), static_cast<int>(model_classes().size()));
  EXPECT_EQ(register_model_factories(registry), 0);
  std::map<std::string, element_factory> expected;
  for (const class_description& cls : model_classes()) expected[cls.name] = cls.factory;
  std::map<std::string, element_factory> registered(registry.factories().begin(),
                                                    registry.factories().end());
  EXPECT_EQ(registered, expected);
  EXPECT_EQ(registry.lookup("tavex_base"), nullptr);
  for (const char* name : {"KVObject", "MasslessConnector", "KinovarXMLFile"}) {
    EXPECT_NE(registry.lookup(name), nullptr) << name;
  }
}

// A class is made a model class by deriving from one of the two templates that give it an
// element name. One so declared but left out of the class list would compile, and the host
// and the reader would never know it: every such declaration in the module's headers must
// name a class of the table. (The tests run from the top of the source tree.)
TEST(ClassTable, EveryClassDeclaredWithAnElementNameIsInTheTable) {
  const std::regex declared(R"re((described|element_kind)<\s*(\w+)\s*,[^;{]*"(\w+)"\s*>)re");
  int seen = 0;
  for (const char* folder : {"core", "model"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".hpp") continue;
      std::ifstream in(entry.path());
      // Comments may show a declaration as an example; only code counts.
      const std::string text = std::regex_replace(
          std::string{std::istreambuf_iterator<char>(in), {}}, std::regex("//[^\n]*"), "");
      for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m) {
        if ((*m)[2] == "Self") continue;  // the templates' own declarations
        ++seen;
        EXPECT_NE(find_model_class((*m)[3].str().c_str()), nullptr)
            << (*m)[2] << " in " << entry.path().string()
            << " has an element name but is not in model_class_list (model/class_list.hpp)";
      }
    }
  }
  EXPECT_EQ(seen, static_cast<int>(model_classes().size()));
}

// Kept at namespace scope because record_request is a plain function and has no other place to
// store what it was asked.
std::vector<std::string> asked_for;
KDClass* record_request(const char* element_name) {
  asked_for.emplace_back(element_name);
  return nullptr;
}

TEST(ClassTable, EveryObjectAsksForTheHostClassOfItsElementName) {
  // The resolver is shared state that outlives this test, so it is set back to null below before
  // the results are compared.
  set_host_class_resolver(&record_request);
  std::vector<std::string> expected;
  for (const class_description& cls : model_classes()) {
    object_ptr made(cls.construct(nullptr));
    // The null that record_request returns must come through unchanged.
    EXPECT_EQ(made->host_class(), nullptr);
    expected.emplace_back(cls.name);
  }
  set_host_class_resolver(nullptr);
  // Requires exactly one request per object, in table order. A constructor that asked for its host
  // class by itself would add entries and break the match.
  EXPECT_EQ(asked_for, expected);
}

// The fields of a class and of every superclass, the superclass's first.
std::vector<const field_info*> all_fields(const class_schema& cls) {
  std::vector<const field_info*> fields;
  // The recursion ends at a class with a null superclass. For SimpleJoint it first collects all
  // that Joint has, including what Joint inherits. A superclass name without a schema entry would
  // dereference null.
  if (cls.superclass != nullptr) fields = all_fields(*find_class_schema(cls.superclass));
  // Stores addresses of the schema's own rows, so the result is valid only as long as the schema
  // is.
  for (const field_info& field : cls.fields) fields.push_back(&field);
  return fields;
}

// The plain description agrees with what is written: every stored field is a child element
// of a default object, in order, and nothing else is.
TEST(ModelSchema, StoredFieldsAreTheChildElementsWrittenInOrder) {
  ASSERT_EQ(model_schema().size(), model_classes().size());
  for (const class_schema& cls : model_schema()) {
    object_ptr made(find_model_class(cls.name)->construct(nullptr));
    std::istringstream text(write_text(made.get()));
    std::unique_ptr<xml_node> root(parse_document(text));
    // Only a compound node has children; the cast gives null for any other kind of root, and the
    // assertion then stops the test.
    auto* element = dynamic_cast<xml_compound_node*>(root.get());
    ASSERT_NE(element, nullptr) << cls.name;
    EXPECT_EQ(element->name, cls.name);
    std::vector<std::string> written, stored;
    for (const xml_node* child : element->children) written.push_back(child->name);
    for (const field_info* field : all_fields(cls)) {
      if (field->stored) stored.emplace_back(field->name);
    }
    // Order counts too: inherited fields have to be written before the class's own.
    EXPECT_EQ(written, stored) << cls.name;
  }
  EXPECT_EQ(find_class_schema("tavex_base"), nullptr);
}

// The plain description names the same fields as the host properties, of the same kinds.
TEST(ModelSchema, FieldsMatchTheHostPropertiesOfEachClass) {
  for (const class_description& cls : model_classes()) {
    const class_schema* plain = find_class_schema(cls.name);
    ASSERT_NE(plain, nullptr) << cls.name;
    ASSERT_EQ(plain->fields.size(), cls.properties.size()) << cls.name;
    for (std::size_t i = 0; i < cls.properties.size(); ++i) {
      const property_row& row = cls.properties[i];
      const field_info& field = plain->fields[i];
      EXPECT_STREQ(field.name, row.name);
      EXPECT_EQ(field.kind, row.kind) << field.name;
      EXPECT_EQ(field.count, row.count) << field.name;
      EXPECT_EQ(field.class_name == nullptr, row.class_name == nullptr) << field.name;
      if (row.class_name != nullptr) {
        EXPECT_STREQ(field.class_name, row.class_name);
      }
    }
  }
}

// What the file does not show: which fields are for host users only, and the one reference.
TEST(ModelSchema, TellsHostOnlyFieldsAndTheSharedConnection) {
  std::vector<std::string> host_only, references;
  for (const class_schema& cls : model_schema()) {
    for (const field_info& field : cls.fields) {
      // Each schema entry lists only its own fields, so the inherited tag appears once, as
      // KVObject.tag, and not again for every subclass.
      const std::string name = std::string(cls.name) + "." + field.name;
      if (!field.stored) host_only.push_back(name);
      if (field.kind == field_kind::reference) references.push_back(name);
    }
  }
  EXPECT_EQ(host_only, (std::vector<std::string>{"KVObject.tag", "Connectable.port", "Frame.show",
                                                 "Block.handle"}));
  EXPECT_EQ(references, std::vector<std::string>{"JointSide.connection"});
  EXPECT_EQ(find_class_schema("KinovarXMLFile")->superclass, nullptr);
  EXPECT_STREQ(find_class_schema("SimpleJoint")->superclass, "Joint");
}

}  // namespace
