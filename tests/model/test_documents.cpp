// Whole documents: the root's header and subsystem, joint sides connected through ref
// numbers, and every example file read and written back unchanged.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/body.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/port.hpp"
#include "model/subsystem.hpp"
#include "model_documents.hpp"
#include "support/ref_renumber.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// Covers a root built by its constructor alone, with no document read: the headers start as empty
// strings, and a Subsystem whose parent is the root is already in place.
TEST(DocumentRoot, ANewRootHasEmptyHeadersAndItsOwnSubsystem) {
  KinovarXMLFile root(nullptr);
  // Pointers to the members let one loop check all the header strings.
  for (const std::string* header : {&root.formatVersion, &root.createdUsing, &root.createdFrom,
                                    &root.createdOn, &root.createdBy, &root.modelName}) {
    EXPECT_EQ(*header, "");
  }
  ASSERT_NE(root.subsystem, nullptr);
  EXPECT_STREQ(root.subsystem->element_name(), "Subsystem");
  EXPECT_EQ(root.subsystem->parent, &root);
}

TEST(DocumentRoot, ReadsItsHeaderAndTakesADefaultSubsystemWhenNoneIsReadable) {
  // Each pair holds the text placed after the headers and the subsystem name expected from it. An
  // empty name stands for the default subsystem. In the last case the unknown element Other comes
  // first and is passed over, so the name is "s" and not "o".
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"<subsystem></subsystem>", ""},
      {R"(<subsystem><Subsystem></Subsystem></subsystem>)", ""},
      {R"(<subsystem><Other><name>"o"</name></Other><Subsystem><name>"s"</name></Subsystem>)"
       R"(</subsystem>)",
       "s"},
  };
  // Declared before the loop, so it spans all the cases and is destroyed only after the last root
  // has been released.
  leak_check leaks;
  for (const auto& [subsystem, name] : cases) {
    // The 7 is a number where createdBy takes a quoted string. The field keeps its empty default,
    // and neither modelName before it nor the subsystem after it is lost.
    object_ptr root = read_text(std::string(R"(<KinovarXMLFile><modelName>"m"</modelName>)") +
                                R"(<createdBy>7</createdBy>)" + subsystem + "</KinovarXMLFile>");
    ASSERT_NE(root, nullptr) << subsystem;
    const auto& file = as<KinovarXMLFile>(root.get());
    EXPECT_EQ(file.modelName, "m");
    EXPECT_EQ(file.createdBy, "");
    ASSERT_NE(file.subsystem, nullptr) << subsystem;
    EXPECT_EQ(file.subsystem->parent, root.get());
    EXPECT_EQ(as<Subsystem>(file.subsystem).name, name) << subsystem;
  }
}

// The base refers back to frame 2, which a body has already defined. The follower refers ahead to
// frame 1, which the ground defines only after the joints. A reference is an empty element that
// carries the number of its definition.
constexpr const char* connected_joint = R"(<KinovarXMLFile><subsystem><Subsystem>
  <bodies><Body><frames><Frame ref = "2"><name>"pin"</name></Frame></frames></Body></bodies>
  <joints><Joint>
    <base><JointSide><connection><Frame ref = "2"></Frame></connection></JointSide></base>
    <follower><JointSide><connection><Frame ref = "1"></Frame></connection></JointSide></follower>
  </Joint></joints>
  <grounds><Ground><frame><Frame ref = "1"><name>"world"</name></Frame></frame></Ground></grounds>
</Subsystem></subsystem></KinovarXMLFile>)";

// Compares pointers rather than names, so a copy of the frame with equal fields would fail the
// test.
TEST(Connections, ResolveToTheVeryFrameDefinedElsewhereEarlierOrLater) {
  leak_check leaks;
  object_ptr root = read_text(connected_joint);
  ASSERT_NE(root, nullptr);
  const Subsystem& top = as<Subsystem>(as<KinovarXMLFile>(root.get()).subsystem);
  const Joint& joint = as<Joint>(top.joints.at(0));
  tavex_base* pin = as<Body>(top.bodies.at(0)).frames.at(0);
  tavex_base* world = as<Ground>(top.grounds.at(0)).frame;
  // The ground is read after the joint: its frame is defined after the reference.
  EXPECT_EQ(as<JointSide>(joint.base).connection, pin);
  EXPECT_EQ(as<JointSide>(joint.follower).connection, world);
  // One reference belongs to the body's frame list and one to the joint side. The same holds for
  // the ground's frame and the follower.
  EXPECT_EQ(pin->refcount, 2);
  EXPECT_EQ(world->refcount, 2);
  // Connecting a side adds a reference but does not move the frame: its parent is still the body
  // that defines it.
  EXPECT_EQ(pin->parent, top.bodies.at(0));

  // Written again, definition and reference carry one number.
  const std::string text = write_text(root.get());
  // The numbers in written text need not be those of the source document, so they are brought to a
  // common numbering before tags are searched or texts compared.
  const std::string renumbered = renumber_refs(text);
  for (const std::string tag : {"<Frame ref = \"1\">", "<Frame ref = \"2\">"}) {
    int count = 0;
    // The search resumes one character after each hit, so every occurrence is counted once. Two
    // are expected for each tag: the definition and the one reference to it.
    for (auto at = renumbered.find(tag); at != std::string::npos;
         at = renumbered.find(tag, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 2) << tag;
  }
  // Reads the writer's own output, without renumbering it first, to show that the numbers it chose
  // connect the same objects again.
  object_ptr again = read_text(text);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(renumber_refs(write_text(again.get())), renumber_refs(text));
}

// An unresolved reference does not fail the document: the side is still read, and only its
// connection stays null.
TEST(Connections, ReferencesThatFindNoObjectLeaveTheSideUnconnected) {
  const char* connections[] = {
      R"(<Frame ref = "9"></Frame>)",   // no object carries the number
      R"(<Frame ref = "-1"></Frame>)",  // nor can any
      R"(<Frame></Frame>)",             // no number at all
      R"(<tavex_base></tavex_base>)",   // the written form of no connection
      "",
  };
  leak_check leaks;
  for (const char* connection : connections) {
    object_ptr side = read_text(std::string(R"(<JointSide><name>"s"</name><connection>)") +
                                connection + "</connection></JointSide>");
    ASSERT_NE(side, nullptr) << connection;
    EXPECT_EQ(as<JointSide>(side.get()).connection, nullptr) << connection;
  }
}

// The frame belongs to no element below the joint, so the written text has no definition that a
// number could point to.
TEST(Connections, ATargetOutsideTheDocumentIsWrittenWithoutNumber) {
  object_ptr frame(new Frame(nullptr));
  object_ptr joint(new Joint(nullptr));
  // The side needs a reference of its own, because the object_ptr named frame releases the one it
  // holds when the test ends.
  as<JointSide>(as<Joint>(joint.get()).base).connection = frame->retain();
  const std::string text = element_text(joint.get());
  // The target's class is still written, but as an empty element without a number. Read again,
  // this is the "no number at all" form of the test above, so the connection comes back null.
  EXPECT_NE(text.find("<Frame></Frame>"), std::string::npos) << text;
  EXPECT_EQ(text.find("ref"), std::string::npos);
  object_ptr again = read_text(text);
  EXPECT_EQ(as<JointSide>(as<Joint>(again.get()).base).connection, nullptr);
}

// A connection holds a reference to its target. If the target in turn held the side, directly or
// through its children, the two would keep each other alive after the root is released. The cases
// put the target at different distances above the side, from the side itself up to the root.
TEST(Connections, TargetsThatHoldTheSideAreTakenAsNoObject) {
  struct cycle_case {
    const char* what;
    const char* document;
  };
  const cycle_case cases[] = {
      {"the enclosing subsystem",
       R"(<Subsystem ref = "1"><joints><Joint><base><JointSide><connection>
          <Subsystem ref = "1"></Subsystem></connection></JointSide></base></Joint></joints>
          </Subsystem>)"},
      {"the side itself",
       R"(<Joint><base><JointSide ref = "1"><connection><JointSide ref = "1"></JointSide>
          </connection></JointSide></base></Joint>)"},
      {"its joint",
       R"(<Joint ref = "1"><base><JointSide><connection><Joint ref = "1"></Joint>
          </connection></JointSide></base></Joint>)"},
      {"the root",
       R"(<KinovarXMLFile ref = "1"><subsystem><Subsystem><joints><Joint><base><JointSide>
          <connection><KinovarXMLFile ref = "1"></KinovarXMLFile></connection></JointSide>
          </base></Joint></joints></Subsystem></subsystem></KinovarXMLFile>)"},
  };
  for (const cycle_case& c : cases) {
    leak_check leaks;
    object_ptr root = read_text(c.document);
    ASSERT_NE(root, nullptr) << c.what;
    // Only the object_ptr may hold the root. Where the root is itself the target, as with "its
    // joint", a kept connection would make this 2.
    EXPECT_EQ(root->refcount, 1) << c.what;
    EXPECT_NE(write_text(root.get()).find("<tavex_base></tavex_base>"), std::string::npos);
  }
}

// Either connection alone is harmless; together they close the loop j1, its base, j2, its base,
// j1. The one that comes first in the document, from j1 to j2, stays, and the one that would close
// the loop is dropped.
TEST(Connections, OfTwoSidesHoldingEachOthersJointsOnlyTheFirstIsKept) {
  leak_check leaks;
  object_ptr root = read_text(R"(<Subsystem><joints>
      <Joint ref = "1"><name>"j1"</name><base><JointSide><connection><Joint ref = "2"></Joint>
        </connection></JointSide></base></Joint>
      <Joint ref = "2"><name>"j2"</name><base><JointSide><connection><Joint ref = "1"></Joint>
        </connection></JointSide></base></Joint></joints></Subsystem>)");
  ASSERT_NE(root, nullptr);
  const Subsystem& top = as<Subsystem>(root.get());
  EXPECT_EQ(as<JointSide>(as<Joint>(top.joints.at(0)).base).connection, top.joints.at(1));
  EXPECT_EQ(as<JointSide>(as<Joint>(top.joints.at(1)).base).connection, nullptr);
}

// A joint whose base refers to `base_ref` and whose follower to `follower_ref` (0: none).
std::string joint_element(int base_ref, int follower_ref) {
  // A number of 0 leaves the connection element empty, which reads as unconnected. For example,
  // joint_element(3, 0) gives a base that refers to Subsystem 3 and a follower with no target.
  auto side = [](const char* which, int ref) {
    return std::string("<") + which + "><JointSide><connection>" +
           (ref != 0 ? R"(<Subsystem ref = ")" + std::to_string(ref) + R"("></Subsystem>)" : "") +
           "</connection></JointSide></" + which + ">";
  };
  return "<Joint>" + side("base", base_ref) + side("follower", follower_ref) + "</Joint>";
}

TEST(Connections, ManySidesMayShareASubsystemOfManyBodiesAsTheirTarget) {
  // Every side leads into a subsystem that holds objects by the thousand and no side: none
  // of these connections is on a cycle, and all are kept.
  constexpr int count = 3000;
  // The shared target comes first and holds only bodies. The joints stand in a second subsystem
  // beside it, so no path leads from the target back to a side.
  std::string text = R"(<Subsystem><subsystems><Subsystem ref = "1"><bodies>)";
  for (int i = 0; i < count; ++i) text += "<Body><frames><Frame></Frame></frames></Body>";
  text += "</bodies></Subsystem><Subsystem><joints>";
  // Both sides of every joint refer to the target, which makes 6000 connections. A cycle check
  // that walked all 3000 bodies for each of them would make 18 million visits, so the size of this
  // document also shows up a check that repeats its work.
  for (int i = 0; i < count; ++i) text += joint_element(1, 1);
  text += "</joints></Subsystem></subsystems></Subsystem>";
  leak_check leaks;
  object_ptr root = read_text(text);
  ASSERT_NE(root, nullptr);
  const Subsystem& top = as<Subsystem>(root.get());
  tavex_base* target = top.subsystems.at(0);
  const auto& joints = as<Subsystem>(top.subsystems.at(1)).joints;
  ASSERT_EQ(joints.size(), std::size_t{count});
  for (const tavex_base* joint : joints) {
    ASSERT_EQ(as<JointSide>(as<Joint>(joint).base).connection, target);
    ASSERT_EQ(as<JointSide>(as<Joint>(joint).follower).connection, target);
  }
  // One reference comes from the list that holds the target and one from each side: 1 + 2 * 3000 =
  // 6001.
  EXPECT_EQ(target->refcount, 1 + 2 * count);
}

TEST(Connections, OfACycleThroughManySubsystemsTheConnectionsPointingBackAreDropped) {
  // Sibling subsystems 1 … n, each holding a joint whose base refers to another one (or to
  // none). Where they form a ring, every connection is on the one cycle: those that point
  // back in the file are dropped, every other one is kept, and the model is freed in full.
  // A chain that does not close keeps every connection, whichever way it points.
  constexpr int n = 2000;
  // Plain function pointers are enough, because the lambdas below capture nothing: n is a
  // compile-time constant.
  struct ring_case {
    const char* what;
    int (*target)(int i);  // of subsystem i, 1-based; 0 for none
    bool (*kept)(int i);
  };
  // With n = 2000, the forward ring sends 1 to 2 and 2000 to 2000 % 2000 + 1 = 1, so only the last
  // connection points back. The backward ring sends 1 to 2000 and every other i to i - 1, so only
  // the first survives. A subsystem that refers to itself holds the side in question, so none is
  // kept there. In the open chain, 1 gets 0 and has no target, and the rest are kept although they
  // point back.
  const ring_case rings[] = {
      {"forward, the last back to the first", [](int i) { return i % n + 1; },
       [](int i) { return i != n; }},
      {"backward, the first on to the last", [](int i) { return i == 1 ? n : i - 1; },
       [](int i) { return i == 1; }},
      {"each to itself", [](int i) { return i; }, [](int) { return false; }},
      {"backward without closing", [](int i) { return i - 1; }, [](int i) { return i > 1; }},
  };
  for (const ring_case& ring : rings) {
    std::string text = "<Subsystem><subsystems>";
    for (int i = 1; i <= n; ++i) {
      text += R"(<Subsystem ref = ")" + std::to_string(i) + R"("><joints>)" +
              joint_element(ring.target(i), 0) + "</joints></Subsystem>";
    }
    text += "</subsystems></Subsystem>";
    // A new one for each ring, so a leak is reported with the ring that caused it.
    leak_check leaks;
    object_ptr root = read_text(text);
    ASSERT_NE(root, nullptr) << ring.what;
    const auto& subsystems = as<Subsystem>(root.get()).subsystems;
    ASSERT_EQ(subsystems.size(), std::size_t{n});
    for (int i = 1; i <= n; ++i) {
      const auto& joint = as<Joint>(as<Subsystem>(subsystems[i - 1]).joints.at(0));
      // Number i stands at index i - 1. The target is looked up only where a connection is kept,
      // and no kept case has target 0, so the index does not fall below zero.
      const tavex_base* expected = ring.kept(i) ? subsystems[ring.target(i) - 1] : nullptr;
      ASSERT_EQ(as<JointSide>(joint.base).connection, expected) << ring.what << ", " << i;
    }
  }
}

std::vector<std::filesystem::path> example_files() {
  std::vector<std::filesystem::path> files;
  // The folder is relative, so the tests must run from the directory that contains it. The
  // iterator promises no order, which is harmless here because each file is checked on its own.
  for (const auto& entry : std::filesystem::directory_iterator("examples")) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  return files;
}

std::string file_text(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk, line ends included. A file that cannot be
  // opened gives an empty string and no error, so callers notice it only when the text fails to
  // read.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every frame of a tree: those of bodies and grounds, and port ends.
void collect_connectables(const tavex_base* object, std::set<const tavex_base*>& found) {
  if (const auto* s = dynamic_cast<const Subsystem*>(object)) {
    // Addresses of the member lists let one loop recurse into all of them, and nested subsystems
    // bring in their own contents the same way.
    for (const object_list* list :
         {&s->bodies, &s->joints, &s->grounds, &s->subsystems, &s->connectionPorts}) {
      for (const tavex_base* entry : *list) collect_connectables(entry, found);
    }
  } else if (const auto* body = dynamic_cast<const Body*>(object)) {
    found.insert(body->frames.begin(), body->frames.end());
  } else if (const auto* ground = dynamic_cast<const Ground*>(object)) {
    found.insert(ground->frame);
  } else if (const auto* port = dynamic_cast<const Port*>(object)) {
    found.insert({port->outside, port->inside});
  }
}

// Gathers the sides of a subsystem's own joints, base before follower, and then those of the
// subsystems inside it. The pointers are borrowed and hold no reference, so the root must outlive
// the list.
void collect_sides(const tavex_base* object, std::vector<const JointSide*>& sides) {
  if (const auto* s = dynamic_cast<const Subsystem*>(object)) {
    for (const tavex_base* joint : s->joints) {
      sides.push_back(&as<JointSide>(as<Joint>(joint).base));
      sides.push_back(&as<JointSide>(as<Joint>(joint).follower));
    }
    for (const tavex_base* inner : s->subsystems) collect_sides(inner, sides);
  }
}

TEST(Examples, ReadIntoModelObjectsAndWriteBackToTheSameText) {
  const auto files = example_files();
  // Without this, a folder with no examples would let the loop below pass having checked nothing.
  ASSERT_GE(files.size(), 2u);
  for (const auto& path : files) {
    leak_check leaks;
    const std::string original = file_text(path);
    object_ptr root = read_text(original);
    ASSERT_NE(root, nullptr) << path;
    EXPECT_STREQ(root->element_name(), "KinovarXMLFile");
    // Both texts are renumbered, so a difference in the choice of ref numbers alone does not count
    // as a change.
    EXPECT_EQ(renumber_refs(write_text(root.get())), renumber_refs(original)) << path;

    // Every joint side is connected to a frame or port end of the same document, the very
    // object held there, shared rather than copied.
    const tavex_base* top = as<KinovarXMLFile>(root.get()).subsystem;
    std::set<const tavex_base*> connectables;
    collect_connectables(top, connectables);
    std::vector<const JointSide*> sides;
    collect_sides(top, sides);
    // Keeps the loop over the sides from passing on an empty list.
    ASSERT_FALSE(sides.empty()) << path;
    for (const JointSide* side : sides) {
      EXPECT_TRUE(connectables.count(side->connection)) << path << " side " << side->name;
      // The check above reports a failure but does not stop the test, so a null connection must be
      // kept from the dereference.
      if (side->connection != nullptr) {
        // The object's holder and this side account for two references. Several sides may share
        // one frame or port end, so the count can be higher.
        EXPECT_GE(side->connection->refcount, 2);
      }
    }
  }
}

// The indices below follow the order of elements in robot_arm.xml: the first nested subsystem, its
// first port and the second joint at the top level. Reordering that file means changing them here.
TEST(Examples, TheRobotArmConnectsSidesToPortEndsOfItsNestedSubsystem) {
  object_ptr root = read_text(file_text("examples/robot_arm.xml"));
  ASSERT_NE(root, nullptr);
  const Subsystem& top = as<Subsystem>(as<KinovarXMLFile>(root.get()).subsystem);
  const Subsystem& arm = as<Subsystem>(top.subsystems.at(0));
  const Port& shoulder = as<Port>(arm.connectionPorts.at(0));
  const Joint& joint = as<Joint>(top.joints.at(1));
  EXPECT_EQ(as<JointSide>(joint.follower).connection, shoulder.outside);
  // The joint side shares the port's end, but the port remains its parent.
  EXPECT_EQ(shoulder.outside->parent, &shoulder);
}

}  // namespace
