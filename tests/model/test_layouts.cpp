// The element layout of every class as it is written, defaults included, and the same text
// again after reading it back; fields that the file does not keep.
#include <string>

#include "core/kv_object.hpp"
#include "model/block.hpp"
#include "model/body.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/handle.hpp"
#include "model/port_handle.hpp"
#include "model/subsystem.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// Shared by the three joint classes, which differ only in the outer element name. Each level is
// indented by two spaces, and a side without a target is written with an empty tavex_base element.
constexpr const char* joint_text = R"(<Joint>
  <name>""</name>
  <status>""</status>
  <base>
    <JointSide>
      <name>""</name>
      <connection>
        <tavex_base></tavex_base>
      </connection>
    </JointSide>
  </base>
  <follower>
    <JointSide>
      <name>""</name>
      <connection>
        <tavex_base></tavex_base>
      </connection>
    </JointSide>
  </follower>
  <primitives></primitives>
</Joint>
)";

// The same layout under another element name.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  // The brackets are part of the search, so looking for Joint does not stop at JointSide. The size
  // covers the name and both brackets: 5 + 2 = 7 characters for the opening Joint tag.
  text.replace(text.find("<" + from + ">"), from.size() + 2, "<" + to + ">");
  // Searches from the end to reach the outermost closing tag, which is one character longer
  // because of the slash: 5 + 3 = 8 for Joint. The name must occur in the text, or replace throws
  // for a position past the end.
  text.replace(text.rfind("</" + from + ">"), from.size() + 3, "</" + to + ">");
  return text;
}

// The text is a std::string, not a pointer, because some layouts are built at run time by
// renamed().
struct layout_case {
  const char* class_name;
  std::string text;
};

// One entry for each model class, compared character by character with what the writer produces,
// so the order of fields, the indentation and the final newline all count. A new field in a class
// has to be added here at the place where it is written, and also wherever that class is nested in
// another layout, as Frame is in Ground and Subsystem in KinovarXMLFile.
const layout_case default_layouts[] = {
    {"KVObject", R"(<KVObject>
  <name>""</name>
</KVObject>
)"},
    {"Handle", R"(<Handle>
  <name>""</name>
  <h>0</h>
</Handle>
)"},
    {"PortHandle", R"(<PortHandle>
  <name>""</name>
  <h>0</h>
</PortHandle>
)"},
    {"Connectable", R"(<Connectable>
  <name>""</name>
</Connectable>
)"},
    {"Frame", R"(<Frame>
  <name>""</name>
  <position>0,0,0</position>
  <positionOrigin>""</positionOrigin>
  <positionReferenceFrame>""</positionReferenceFrame>
  <positionUnits>""</positionUnits>
  <orientation>0,0,0,0,0,0,0,0,0</orientation>
  <orientationType>""</orientationType>
  <orientationUnits>""</orientationUnits>
  <orientationReferenceFrame>""</orientationReferenceFrame>
</Frame>
)"},
    {"JointSide", R"(<JointSide>
  <name>""</name>
  <connection>
    <tavex_base></tavex_base>
  </connection>
</JointSide>
)"},
    {"Primitive", R"(<Primitive>
  <name>""</name>
  <referenceFrame>""</referenceFrame>
  <axis>0,0,0</axis>
</Primitive>
)"},
    {"Block", R"(<Block>
  <name>""</name>
  <status>""</status>
</Block>
)"},
    {"Body", R"(<Body>
  <name>""</name>
  <status>""</status>
  <mass>0</mass>
  <massUnits>""</massUnits>
  <inertia>0,0,0,0,0,0,0,0,0</inertia>
  <inertiaUnits>""</inertiaUnits>
  <volume>0</volume>
  <volumeUnits>""</volumeUnits>
  <surfaceArea>0</surfaceArea>
  <surfaceAreaUnits>""</surfaceAreaUnits>
  <frames></frames>
  <geometryFileName>""</geometryFileName>
</Body>
)"},
    {"Joint", joint_text},
    {"SimpleJoint", renamed(joint_text, "Joint", "SimpleJoint")},
    {"MasslessConnector", renamed(joint_text, "Joint", "MasslessConnector")},
    {"Ground", R"(<Ground>
  <name>""</name>
  <status>""</status>
  <frame>
    <Frame>
      <name>""</name>
      <position>0,0,0</position>
      <positionOrigin>""</positionOrigin>
      <positionReferenceFrame>""</positionReferenceFrame>
      <positionUnits>""</positionUnits>
      <orientation>0,0,0,0,0,0,0,0,0</orientation>
      <orientationType>""</orientationType>
      <orientationUnits>""</orientationUnits>
      <orientationReferenceFrame>""</orientationReferenceFrame>
    </Frame>
  </frame>
</Ground>
)"},
    {"Subsystem", R"(<Subsystem>
  <name>""</name>
  <status>""</status>
  <bodies></bodies>
  <joints></joints>
  <grounds></grounds>
  <subsystems></subsystems>
  <connectionPorts></connectionPorts>
  <id>0</id>
</Subsystem>
)"},
    {"Port", R"(<Port>
  <name>""</name>
  <status>""</status>
  <outside>
    <Connectable>
      <name>""</name>
    </Connectable>
  </outside>
  <inside>
    <Connectable>
      <name>""</name>
    </Connectable>
  </inside>
</Port>
)"},
    {"KinovarXMLFile", R"(<KinovarXMLFile>
  <formatVersion>""</formatVersion>
  <createdUsing>""</createdUsing>
  <createdFrom>""</createdFrom>
  <createdOn>""</createdOn>
  <createdBy>""</createdBy>
  <modelName>""</modelName>
  <subsystem>
    <Subsystem>
      <name>""</name>
      <status>""</status>
      <bodies></bodies>
      <joints></joints>
      <grounds></grounds>
      <subsystems></subsystems>
      <connectionPorts></connectionPorts>
      <id>0</id>
    </Subsystem>
  </subsystem>
</KinovarXMLFile>
)"},
};

// Returns a reference into the table, which lives as long as the program. A name without an entry
// throws, so a misspelled class fails the calling test instead of comparing against an empty
// layout.
const std::string& layout_of(std::string_view class_name) {
  for (const layout_case& c : default_layouts) {
    if (c.class_name == class_name) return c.text;
  }
  throw std::out_of_range("no layout");
}

TEST(Layout, EveryClassWritesEveryFieldAndReadsBackToTheSameText) {
  leak_check leaks;
  // Ties the table to the registered classes: adding a class without a layout here makes the sizes
  // differ.
  ASSERT_EQ(std::size(default_layouts), model_classes().size());
  for (const layout_case& c : default_layouts) {
    const class_description* cls = find_model_class(c.class_name);
    ASSERT_NE(cls, nullptr) << c.class_name;
    // Built by the class's own construct function, without the reader, so this text shows the
    // defaults that the constructor sets.
    object_ptr fresh(cls->construct(nullptr));
    EXPECT_EQ(element_text(fresh.get()), c.text) << c.class_name;

    // The second half goes through the reader. The element must give an object of the same class,
    // and writing that object must add, lose or reorder nothing.
    object_ptr read = read_text(c.text);
    ASSERT_NE(read, nullptr) << c.class_name;
    EXPECT_STREQ(read->element_name(), c.class_name);
    EXPECT_EQ(element_text(read.get()), c.text) << c.class_name;
  }
}

TEST(Layout, AnElementWithoutChildrenReadsAsDefaults) {
  // "<Body></Body>" is empty and so no object; a body whose only child is unknown is.
  object_ptr body = read_text("<Body><unknown>1</unknown></Body>");
  ASSERT_NE(body, nullptr);
  // The unknown child leaves no trace: it is neither kept nor written back, and every field has
  // its default.
  EXPECT_EQ(element_text(body.get()), layout_of("Body"));
  const Body& b = as<Body>(body.get());
  // The handle does not appear in the Body layout, so the object must have made it itself, with
  // the body as parent.
  ASSERT_NE(b.handle, nullptr);
  EXPECT_STREQ(b.handle->element_name(), "Handle");
  EXPECT_EQ(b.handle->parent, body.get());
}

// Gives the fields values that differ from their defaults, so that one dropped in writing or
// reading cannot pass unnoticed as a default.
TEST(Layout, APopulatedBodyRoundTripsWithItsValuesAndFrames) {
  leak_check leaks;
  object_ptr source(new Body(nullptr));
  Body& body = as<Body>(source.get());
  body.name = "crank";
  body.status = "active";
  body.mass = 0.25;
  body.massUnits = "kg";
  // Values such as 1e-4 and 3.125e-4 have no exact binary form. The comparisons below are exact,
  // so the text must carry enough digits to give back the very same double.
  body.inertia = {1e-4, 0, 0, 0, 2.5e-4, 0, 0, 0, 3.125e-4};
  body.inertiaUnits = "kg*m^2";
  body.volume = 3.2e-5;
  body.volumeUnits = "m^3";
  body.surfaceArea = 0.0125;
  body.surfaceAreaUnits = "m^2";
  body.geometryFileName = "crank.stl";
  for (const char* name : {"pin", "tip"}) {
    // The body is passed as parent and the pointer then goes into its frame list. The test does
    // not release the frame itself; that is left to the body.
    auto* frame = new Frame(&body);
    frame->name = name;
    frame->position = {0.1, -0.02, 0};
    frame->positionUnits = "m";
    frame->orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    frame->orientationType = "rotationMatrix";
    body.frames.push_back(frame);
  }

  const std::string text = write_text(&body);
  object_ptr copy = read_text(text);
  ASSERT_NE(copy, nullptr);
  const Body& read = as<Body>(copy.get());
  EXPECT_EQ(read.name, "crank");
  EXPECT_EQ(read.status, "active");
  EXPECT_EQ(read.mass, 0.25);
  EXPECT_EQ(read.massUnits, "kg");
  EXPECT_EQ(read.inertia, body.inertia);
  EXPECT_EQ(read.inertiaUnits, "kg*m^2");
  EXPECT_EQ(read.volume, 3.2e-5);
  EXPECT_EQ(read.surfaceArea, 0.0125);
  EXPECT_EQ(read.surfaceAreaUnits, "m^2");
  EXPECT_EQ(read.geometryFileName, "crank.stl");
  // Must stop the test on failure, because the second frame is indexed next.
  ASSERT_EQ(read.frames.size(), 2u);
  // Looking at the second entry shows that the list keeps its order as well as its length.
  const Frame& tip = as<Frame>(read.frames[1]);
  EXPECT_EQ(tip.name, "tip");
  EXPECT_EQ(tip.position, (std::array<double, 3>{0.1, -0.02, 0}));
  EXPECT_EQ(tip.orientation, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(tip.orientationType, "rotationMatrix");
  // Writing the copy again also covers what is not compared one by one above, such as the first
  // frame.
  EXPECT_EQ(write_text(copy.get()), text);
}

// Every field set here gets a value other than its default. Finding the default after the round
// trip therefore proves that the value was left out of the text, not that it happened to match.
TEST(Layout, TagShowHandlesAndPortsAreNotKeptInTheFile) {
  object_ptr source(new Ground(nullptr));
  Ground& ground = as<Ground>(source.get());
  ground.tag = 5;
  as<Handle>(ground.handle).h = 2.5;
  Frame& frame = as<Frame>(ground.frame);
  frame.show = "on";
  // The port is reached through the Handle type, but the object is a PortHandle, as the element
  // name checked below shows.
  as<Handle>(frame.port).h = 7;

  object_ptr copy = read_text(write_text(&ground));
  ASSERT_NE(copy, nullptr);
  const Ground& read = as<Ground>(copy.get());
  EXPECT_EQ(read.tag, 0);
  EXPECT_EQ(as<Handle>(read.handle).h, 0);
  EXPECT_EQ(as<Frame>(read.frame).show, "");
  // The text holds no port, so this one was created along with the frame that was read, and its
  // number is back at 0.
  EXPECT_STREQ(as<Frame>(read.frame).port->element_name(), "PortHandle");
  EXPECT_EQ(as<Handle>(as<Frame>(read.frame).port).h, 0);
}

// The counterpart to the test above: a handle inside a block or frame is left out of the text, but
// one that is itself the root element is read and written with its number.
TEST(Layout, AStandaloneHandleKeepsItsNumber) {
  object_ptr handle = read_text(R"(<PortHandle><name>"p"</name><h>2.5</h></PortHandle>)");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(as<PortHandle>(handle.get()).h, 2.5);
  EXPECT_EQ(element_text(handle.get()),
            "<PortHandle>\n  <name>\"p\"</name>\n  <h>2.5</h>\n</PortHandle>\n");
}

}  // namespace
