// Every kind of property value crossing between the host and the model through the loaded
// module: texts, reals, 3-vectors, 3 x 3 matrices, owned and shared objects, lists and the
// "add_" methods, with the shape checks and their messages.
#include "module_session.hpp"

namespace {

using namespace host_test;
using vornel::Matrix;

// Returns the reals by value, so the result stays valid after the temporary Value that callers
// pass in is gone. They come column by column, as the matrix holds them.
std::vector<double> reals_of(const Value& v) {
  return v.as_matrix().real;
}

class Properties : public ModuleTest {};

TEST_F(Properties, TextsAndRealsRoundTrip) {
  Ref body = make("Body");
  vornel::set(body, "name", text("wheel"));
  vornel::set(body, "mass", real(2.5));
  vornel::set(body, "tag", real(-7));
  EXPECT_EQ(get_text(body, "name"), "wheel");
  EXPECT_EQ(vornel::get(body, "mass").as_scalar(), 2.5);
  EXPECT_EQ(vornel::get(body, "tag").as_scalar(), -7);
  vornel::set(body, "status", text("x"));
  // A text is stored first, so that the empty read-back proves the empty text was written. A
  // setter that took an empty text for "no value" would leave "x" here.
  vornel::set(body, "status", text(""));
  EXPECT_EQ(get_text(body, "status"), "");
}

TEST_F(Properties, NullValuesLeaveFieldsAsTheyAre) {
  Ref body = make("Body");
  vornel::set(body, "status", text("kept"));
  vornel::set(body, "mass", real(3));
  vornel::set(body, "inertia", Value::from_doubles(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  KDInterface* h = body.get();
  // One property of each kind: text, real, matrix and owned object. The null goes straight to the
  // property's setter. For "handle" the test only asks that the call returns without throwing, as
  // it is not read back below.
  for (const char* name : {"status", "mass", "inertia", "handle"}) {
    cls("Body")->findProperty(name)->setValue(nullptr, h, nullptr);
  }
  EXPECT_EQ(get_text(body, "status"), "kept");
  EXPECT_EQ(vornel::get(body, "mass").as_scalar(), 3);
  EXPECT_EQ(reals_of(vornel::get(body, "inertia"))[8], 9);
}

TEST_F(Properties, ThreeVectorsTakeBothShapesAndComeBackAsRows) {
  Ref frame = make("Frame");
  vornel::set(frame, "position", Value::from_doubles(3, 1, {1, 2, 3}));
  // Given as a 3 x 1 column, the vector comes back as a 1 x 3 row. The reals need no reordering,
  // since a single row and a single column list them alike.
  Value back = vornel::get(frame, "position");
  EXPECT_EQ(back.as_matrix().rows, 1);
  EXPECT_EQ(back.as_matrix().columns, 3);
  EXPECT_EQ(reals_of(back), (std::vector<double>{1, 2, 3}));
  vornel::set(frame, "position", Value::from_doubles(1, 3, {4, 5, 6}));
  EXPECT_EQ(reals_of(vornel::get(frame, "position")), (std::vector<double>{4, 5, 6}));
}

TEST_F(Properties, MatricesKeepTheHostsColumnOrder) {
  Ref body = make("Body");
  vornel::set(body, "inertia", Value::from_doubles(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  const Matrix m = vornel::get(body, "inertia").as_matrix();
  EXPECT_EQ(m.rows, 3);
  EXPECT_EQ(m.columns, 3);
  // Column by column: the first column is 1, 2, 3 and the first row 1, 4, 7.
  EXPECT_EQ(m.real, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Properties, MatrixValuesOfTheWrongShapeOrClassAreRefusedAndChangeNothing) {
  Ref frame = make("Frame");
  vornel::set(frame, "position", Value::from_doubles(1, 3, {1, 2, 3}));
  vornel::set(frame, "orientation", Value::from_doubles(3, 3, {9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // The shape is right and only the element class differs, so a refusal of this value can come
  // from the class check alone.
  Matrix single{3, 3, vnSINGLE_CLASS, std::vector<double>(9, 1.0), {}};
  // The 9 x 1 value holds exactly the nine reals a 3 x 3 matrix needs. It must still be refused,
  // so checking the number of reals is not enough for a matrix.
  struct {
    const char* property;
    Value value;
    const char* message;
  } const cases[] = {
      {"position", Value::from_doubles(1, 4, {1, 2, 3, 4}),
       "Parameter must be double array of length 3."},
      {"position", Value::from_doubles(3, 3, std::vector<double>(9, 0.0)),
       "Parameter must be double array of length 3."},
      {"orientation", Value::from_doubles(9, 1, std::vector<double>(9, 0.0)),
       "Parameter must be an 3x3 double matrix."},
      {"orientation", Value::from_matrix(single), "Parameter must be an 3x3 double matrix."},
  };
  // All cases run against the same frame, so a refused value that had been written even in part
  // would show in the two reads after the loop. The message is compared as a whole, not searched
  // for a word.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { vornel::set(frame, c.property, c.value); }), c.message) << c.property;
  }
  EXPECT_EQ(reals_of(vornel::get(frame, "position")), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(reals_of(vornel::get(frame, "orientation")),
            (std::vector<double>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(Properties, OwnedObjectsAreStoredAsCopiesBelowTheirOwner) {
  Ref ground = make("Ground");
  Ref frame = make("Frame");
  vornel::set(frame, "name", text("given"));
  vornel::set(ground, "frame", Value::from_handle(frame));
  // Renaming the given frame after the assignment tells a copy from a shared object: the stored
  // frame must still say "given".
  vornel::set(frame, "name", text("changed later"));
  Ref stored = get_object(ground, "frame");
  EXPECT_NE(stored, frame);
  EXPECT_EQ(get_text(stored, "name"), "given");
  EXPECT_EQ(vornel::above(stored), ground);
  // Asking again gives the same handle.
  EXPECT_EQ(get_object(ground, "frame"), stored);
}

TEST_F(Properties, AnObjectOfAnotherClassOrAnEmptyHandleIsRefused) {
  Ref ground = make("Ground");
  // A new ground already has a frame. Naming it gives both refusals below something to preserve.
  vornel::set(get_object(ground, "frame"), "name", text("old"));
  EXPECT_FALSE(
      error_of([&] { vornel::set(ground, "frame", Value::from_handle(make("Body"))); }).empty());
  // Past the runtime's own checks, the adapter still refuses a handle without an object.
  KDInterface* empty = new KDInterface(nullptr, cls("Frame"), nullptr);
  // The failure is recorded only if setValue returns. ADD_FAILURE does not leave the test, so the
  // empty handle is deleted on either path.
  try {
    cls("Ground")->findProperty("frame")->setValue(nullptr, ground.get(), empty);
    ADD_FAILURE() << "an empty handle was taken";
  } catch (GenericException* e) {
    // The exception is thrown as a pointer, so whoever catches it has to delete it.
    delete e;
  }
  KDInterface::Delete(empty);
  EXPECT_EQ(get_text(get_object(ground, "frame"), "name"), "old");
}

TEST_F(Properties, ListsGiveHandlesInOrderAndAddMethodsAppendDefaults) {
  Ref body = make("Body");
  Ref first = add(body, "frames");
  Ref second = add(body, "frames");
  EXPECT_NE(first, second);
  vornel::set(first, "name", text("a"));
  vornel::set(second, "name", text("b"));
  const auto frames = vornel::get(body, "frames").as_handles();
  ASSERT_EQ(frames.size(), 2u);
  // The list gives back the very handles that the add method returned, so names set through those
  // handles belong to the list's own entries.
  EXPECT_EQ(frames[0], first);
  EXPECT_EQ(frames[1], second);
  EXPECT_EQ(vornel::above(frames[1]), body);
}

TEST_F(Properties, SettingAListReplacesItByCopiesInTheGivenOrder) {
  Ref body = make("Body");
  Ref a = add(body, "frames");
  Ref b = add(body, "frames");
  vornel::set(a, "name", text("a"));
  vornel::set(b, "name", text("b"));
  // Its own frames, reversed: the list is emptied, then copies are appended.
  vornel::set(body, "frames", handles({b, a}));
  auto frames = vornel::get(body, "frames").as_handles();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(get_text(frames[0], "name"), "b");
  EXPECT_EQ(get_text(frames[1], "name"), "a");
  // The first entry now carries the name of b but is a new object with a handle of its own.
  EXPECT_NE(frames[0], b);
  // The objects given stay usable, now outside the list.
  EXPECT_EQ(get_text(a, "name"), "a");
  // An empty list is a value in its own right: it clears the property.
  vornel::set(body, "frames", handles({}));
  EXPECT_TRUE(vornel::get(body, "frames").as_handles().empty());
}

TEST_F(Properties, ARefusedListAssignmentLeavesTheListAsItWas) {
  Ref subsystem = make("Subsystem");
  vornel::set(add(subsystem, "bodies"), "name", text("kept"));
  Ref other = make("Body");
  EXPECT_FALSE(error_of([&] {
                 // The valid body comes before the frame of the wrong class. A setter that cleared
                 // or appended while still checking would already have changed the list by the
                 // time it reached the frame.
                 vornel::set(subsystem, "bodies", handles({other, make("Frame")}));
               }).empty());
  // An empty element past the runtime's checks: nothing is cleared either.
  Vector* vector = new Vector();
  // The vector gets the raw handle, while the Ref in other keeps it alive through the call.
  vector->addElement(other.get());
  vector->addElement(nullptr);
  try {
    cls("Subsystem")->findProperty("bodies")->setValue(nullptr, subsystem.get(), vector);
    ADD_FAILURE() << "a list with an empty element was taken";
  } catch (GenericException* e) {
    delete e;
  }
  delete vector;
  const auto bodies = vornel::get(subsystem, "bodies").as_handles();
  // The size shows that nothing was appended, and the name that the entry is still the old body
  // and not a copy of other.
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(get_text(bodies[0], "name"), "kept");
}

TEST_F(Properties, SubsystemAddMethodsMakeTheirClasses) {
  Ref subsystem = make("Subsystem");
  const struct {
    const char* list;
    const char* made;
  } lists[] = {{"bodies", "Body"},
               {"joints", "Joint"},
               {"grounds", "Ground"},
               {"subsystems", "Subsystem"},
               {"connectionPorts", "Port"}};
  // Each row adds to a different list of the same subsystem, so every size is 1 even though the
  // earlier lists are already filled. A method that appended to the wrong list would break the
  // count.
  for (const auto& l : lists) {
    Ref added = add(subsystem, l.list);
    EXPECT_STREQ(added.class_of()->getName(), l.made) << l.list;
    EXPECT_EQ(vornel::get(subsystem, l.list).as_handles().size(), 1u);
  }
  // This is the joint the loop added, so its sides and the axis of its new primitive show what
  // defaults look like when nothing was assigned.
  Ref joint = vornel::get(subsystem, "joints").as_handles()[0];
  Ref primitive = add(joint, "primitives");
  EXPECT_EQ(reals_of(vornel::get(primitive, "axis")), (std::vector<double>{0, 0, 0}));
  EXPECT_STREQ(get_object(joint, "base").class_of()->getName(), "JointSide");
}

TEST_F(Properties, ConnectionIsSharedAndOutlivesTheTargetsHandle) {
  Ref joint = make("Joint");
  Ref side = get_object(joint, "base");
  {
    // The block ends the test's only Ref to the frame, which leaves the connection as its one
    // holder.
    Ref frame = make("Frame");
    vornel::set(frame, "name", text("target"));
    vornel::set(side, "connection", Value::from_handle(frame));
    // Set after connecting, so reading "m" through the connection shows that the target is shared.
    // A copy taken at the assignment would lack it.
    vornel::set(frame, "positionUnits", text("m"));
  }
  // The frame lives on, held by the connection, and gets a new handle when asked for.
  Ref target = get_object(side, "connection");
  EXPECT_EQ(get_text(target, "name"), "target");
  EXPECT_EQ(get_text(target, "positionUnits"), "m");
  // The other side of the same joint was never connected. An unset connection reads as an empty
  // value, not as a default object.
  EXPECT_TRUE(vornel::get(get_object(joint, "follower"), "connection").empty());
}

TEST_F(Properties, ConnectionRefusesTheSideItselfAndWhatWouldFormACycle) {
  Ref port = make("Port");
  vornel::set(port, "outside", Value::from_handle(make("JointSide")));
  // The port stored a copy of the side it was given, so the side to test has to be read back from
  // the port.
  Ref side = get_object(port, "outside");
  // The side would hold a reference to itself. The message has to mention the property, but its
  // full wording is left open.
  EXPECT_NE(error_of([&] {
              vornel::set(side, "connection", Value::from_handle(side));
            }).find("connection"),
            std::string::npos);
  EXPECT_TRUE(vornel::get(side, "connection").empty());
  // Two sides connected to each other would hold each other for ever.
  Ref other = make("JointSide");
  // This first direction is allowed, as other does not lead back to side yet. Only the second
  // assignment would close the ring, and it must leave other unconnected.
  vornel::set(side, "connection", Value::from_handle(other));
  EXPECT_FALSE(
      error_of([&] { vornel::set(other, "connection", Value::from_handle(side)); }).empty());
  EXPECT_TRUE(vornel::get(other, "connection").empty());
}

TEST_F(Properties, InstancesLiveAsLongAsTheirHandle) {
  // Counted before the body exists, so the final comparison also covers the objects a body makes
  // for itself. How many those are is left open by the "greater than" check.
  const long long before = live_objects();
  Ref body = make("Body");
  EXPECT_GT(live_objects(), before);
  EXPECT_FALSE(vornel::above(body));
  // Drops the only handle. The body has no owner above it to keep it alive, so the count must
  // return exactly to where it started.
  body.reset();
  EXPECT_EQ(live_objects(), before);
}

}  // namespace
