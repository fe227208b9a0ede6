// What the host sees once the module is loaded: the package, its classes in order, each
// class's superclass, properties, data types, "add_" methods and constructors.
#include <limits>
#include <sstream>

#include "module_session.hpp"

namespace {

using namespace host_test;

// Keeps the package's own order, so comparing the result with an expected list checks order and
// count as well as the names.
std::vector<std::string> class_names(const KDApplication* package) {
  std::vector<std::string> names;
  for (const KDClass* c : package->classes()) names.push_back(c->getName());
  return names;
}

// A null type becomes "(none)" instead of being dereferenced; the expected text for emit relies on
// this for its result.
std::string type_name(const KDDataType* type) {
  return type != nullptr ? type->getName() : "(none)";
}

TEST(Registration, PackageHoldsTheModelClassesThenTheBaseThenXml) {
  // Called before the lookup by package name, which does not itself go through the module session.
  module();
  EXPECT_NE(module().symbol("vnkFunction"), nullptr);
  const std::vector<std::string> expected = {
      "KVObject",  "Handle",    "PortHandle", "Connectable",    "Frame",       "JointSide",
      "Primitive", "Block",     "Body",       "Joint",          "SimpleJoint", "MasslessConnector",
      "Ground",    "Subsystem", "Port",       "KinovarXMLFile", "tavex_base",  "xml"};
  EXPECT_EQ(class_names(vornel::find_package("tavex")), expected);
}

// One row per class, as the class descriptions of the model state them: superclass, own
// properties with the data type each is registered with, own methods with their signature.
struct class_row {
  // Both lists are compared as whole strings: entries parted by one space, in registration order,
  // and an empty string where the class adds nothing of its own.
  const char* name;
  const char* superclass;
  const char* properties;
  const char* methods;
};

// Inherited members are not repeated: SimpleJoint has empty lists although its superclass Joint
// has base, follower and primitives. The classes tavex_base and xml have no row here, as tests of
// their own cover them.
constexpr class_row expected_classes[] = {
    {"KVObject", "tavex_base", "name:string tag:double", ""},
    {"Handle", "KVObject", "h:double", ""},
    {"PortHandle", "Handle", "", ""},
    {"Connectable", "KVObject", "port:interface<PortHandle>", ""},
    {"Frame", "Connectable",
     "position:three_vector positionOrigin:string positionReferenceFrame:string "
     "positionUnits:string orientation:three_by_three orientationType:string "
     "orientationUnits:string orientationReferenceFrame:string show:string",
     ""},
    {"JointSide", "Connectable", "connection:interface<Connectable>", ""},
    {"Primitive", "KVObject", "referenceFrame:string axis:three_vector", ""},
    {"Block", "KVObject", "handle:interface<Handle> status:string", ""},
    {"Body", "Block",
     "mass:double massUnits:string inertia:three_by_three inertiaUnits:string volume:double "
     "volumeUnits:string surfaceArea:double surfaceAreaUnits:string "
     "frames:interface_vector<Frame> geometryFileName:string",
     "add_frames(interface<Body>)->interface<Frame>"},
    {"Joint", "Block",
     "base:interface<JointSide> follower:interface<JointSide> "
     "primitives:interface_vector<Primitive>",
     "add_primitives(interface<Joint>)->interface<Primitive>"},
    {"SimpleJoint", "Joint", "", ""},
    {"MasslessConnector", "Joint", "", ""},
    {"Ground", "Block", "frame:interface<Frame>", ""},
    {"Subsystem", "Block",
     "bodies:interface_vector<Body> joints:interface_vector<Joint> "
     "grounds:interface_vector<Ground> subsystems:interface_vector<Subsystem> "
     "connectionPorts:interface_vector<Port> id:double",
     "add_bodies(interface<Subsystem>)->interface<Body> "
     "add_joints(interface<Subsystem>)->interface<Joint> "
     "add_grounds(interface<Subsystem>)->interface<Ground> "
     "add_subsystems(interface<Subsystem>)->interface<Subsystem> "
     "add_connectionPorts(interface<Subsystem>)->interface<Port>"},
    {"Port", "Block", "outside:interface<Connectable> inside:interface<Connectable>", ""},
    {"KinovarXMLFile", "tavex_base",
     "formatVersion:string createdUsing:string createdFrom:string createdOn:string "
     "createdBy:string modelName:string subsystem:interface<Subsystem>",
     ""},
};

// Builds the text that a row's properties are compared with, and on the way expects each property
// to be writable. That check is not fatal, so the text is still completed after a failure.
std::string properties_of(const KDClass* c) {
  std::ostringstream out;
  for (const KDPropInfo* p : c->properties()) {
    // The stream position is 0 until something is written, so the first entry gets no leading
    // space: "name:string", then " tag:double".
    out << (out.tellp() > 0 ? " " : "") << p->getName() << ':' << type_name(p->getDataType());
    EXPECT_FALSE(p->isReadOnly()) << p->getName();
  }
  return out.str();
}

// Writes one entry per signature, not per method, so an overloaded method appears once for each of
// its signatures under the same name.
std::string methods_of(const KDClass* c) {
  std::ostringstream out;
  for (const KDMethodInfo* m : c->methods()) {
    for (const KDMethodSignature* s : m->signatures()) {
      out << (out.tellp() > 0 ? " " : "") << m->getName() << '(';
      for (std::size_t i = 0; i < s->arguments().size(); ++i) {
        out << (i ? "," : "") << type_name(s->arguments()[i]);
      }
      out << ")->" << type_name(s->getResultType());
    }
  }
  return out.str();
}

TEST(Registration, EveryModelClassHasItsSuperclassPropertiesMethodsAndOneConstructor) {
  for (const class_row& row : expected_classes) {
    // Names the row in any failure below, since all rows share the same assertions.
    SCOPED_TRACE(row.name);
    const KDClass* c = cls(row.name);
    // Guards the dereference on the next line. A fatal assertion leaves the whole test, so later
    // rows then go unchecked.
    ASSERT_NE(c->getSuperClass(), nullptr);
    EXPECT_STREQ(c->getSuperClass()->getName(), row.superclass);
    EXPECT_EQ(properties_of(c), row.properties);
    EXPECT_EQ(methods_of(c), row.methods);
    // The count must hold before element 0 is read, hence the fatal form.
    ASSERT_EQ(c->constructorSignatures().size(), 1u);
    EXPECT_TRUE(c->constructorSignatures()[0]->arguments().empty());
  }
}

TEST(Registration, BaseClassHasNoConstructorAndNoSuperclassAndRefusesInstances) {
  KDClass* base = cls("tavex_base");
  EXPECT_EQ(base->getSuperClass(), nullptr);
  EXPECT_TRUE(base->constructorSignatures().empty());
  // The host offers no constructor; a direct call is refused rather than crashing.
  try {
    base->create_instance(nullptr);
    // Reached only when create_instance returns normally, which is the failing outcome.
    ADD_FAILURE() << "an instance of tavex_base was made";
  } catch (GenericException* e) {
    EXPECT_NE(std::string(e->getMessage()).find("tavex_base"), std::string::npos);
    // The exception is thrown as a pointer, so the handler that catches it has to free it, after
    // the message has been read.
    delete e;
  }
}

TEST(Registration, SuperclassChainOfMasslessConnector) {
  std::vector<std::string> chain;
  // Starts at the superclass, so MasslessConnector itself is not in the chain, and stops at the
  // null superclass of tavex_base.
  for (const KDClass* c = cls("MasslessConnector")->getSuperClass(); c; c = c->getSuperClass()) {
    chain.push_back(c->getName());
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"Joint", "Block", "KVObject", "tavex_base"}));
}

TEST(Registration, XmlHasParseWithOneSignatureAndEmitWithTwo) {
  const KDClass* xml = cls("xml");
  EXPECT_EQ(xml->getSuperClass(), nullptr);
  EXPECT_EQ(xml->constructorSignatures().size(), 1u);
  // The two emit entries differ only in their trailing strings: one in the first, four in the
  // second.
  EXPECT_EQ(methods_of(xml),
            "parse(interface<xml>,string)->interface<tavex_base> "
            "emit(interface<xml>,interface<tavex_base>,string)->(none) "
            "emit(interface<xml>,interface<tavex_base>,string,string,string,string)->(none)");
}

TEST(Registration, MatrixTypesAnswerAsFundamentalFixedSizeTypes) {
  module();
  struct {
    const char* name;
    // Bytes of the packed doubles: 9 * 8 = 72 for the matrix and 3 * 8 = 24 for the vector.
    std::size_t size;
  } const types[] = {{"three_by_three", 72}, {"three_vector", 24}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.name);
    const KDDataType* type = KDTypeRepository::getType(t.name, true);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->getTypeName(), t.name);
    EXPECT_EQ(type->getCategory(), 7);
    EXPECT_STREQ(type->getCategoryName(), "Fundamental");
    EXPECT_EQ(type->getValueSize(), t.size);
    // Gives 576 for three_by_three and 192 for three_vector.
    EXPECT_EQ(type->getScaledSize(), 8 * t.size);
    EXPECT_NE(type->getConversion(), nullptr);
  }
}

TEST(Registration, MatrixValuesCompareByTheirRealsAndNaNNeverEqualsAnotherBlock) {
  module();
  const KDDataType* type = KDTypeRepository::getType("three_by_three", true);
  double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The copy has storage of its own, which the edits to b below depend on, and it is handed back
  // through releaseValue at the end.
  double* b = static_cast<double*>(type->copyValue(a));
  EXPECT_TRUE(type->isEqual(a, b));
  EXPECT_EQ(type->compare(a, b), 0);
  // Only this element differs now, 5 in a against 0 in b; compare answers 2 for that, where equal
  // blocks gave 0.
  b[4] = 0;
  EXPECT_FALSE(type->isEqual(a, b));
  EXPECT_EQ(type->compare(a, b), 2);
  a[0] = b[0] = std::numeric_limits<double>::quiet_NaN();
  // Restores the fifth element, so the NaN in element 0 is the only thing left that can make the
  // blocks unequal.
  b[4] = 5;
  EXPECT_FALSE(type->isEqual(a, b));
  // The same block equals itself even with a NaN inside, so equality cannot rest on comparing the
  // elements alone.
  EXPECT_TRUE(type->isEqual(a, a));
  EXPECT_FALSE(type->isEqual(a, nullptr));
  EXPECT_EQ(type->copyValue(nullptr), nullptr);
  type->releaseValue(b);
}

}  // namespace
