// The rules by which every model class reads its children: text, real and real array
// leaves, object lists and single-object slots. Each rule is written once, so each is
// tested through one class that uses it.
#include <array>
#include <string>
#include <vector>

#include "core/kv_object.hpp"
#include "model/body.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/handle.hpp"
#include "model/port_handle.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// An element of the class with the given children after a "status" leaf, so that it is
// never empty: an empty element is no object.
object_ptr read_element(const char* element, const char* children) {
  // The status leaf lets a case pass "" as its children and still get an object back, which is how
  // the tests below reach the rule for an absent child.
  return read_text(std::string("<") + element + "><status>\"\"</status>" + children + "</" +
                   element + ">");
}

struct text_case {
  const char* children;
  const char* name;
};

// Only the first value of the first matching leaf counts, and only if it is a string: 5,"late"
// gives an empty name and does not go on to "late". The name of an object nested inside the leaf
// is not picked up either.
TEST(TextLeaf, TakesTheFirstStringValueOnly) {
  const text_case cases[] = {
      {R"(<name>"abc"</name>)", "abc"},
      {R"(<name>"a","b"</name>)", "a"},
      {R"(<name>5</name>)", ""},
      {R"(<name>5,"late"</name>)", ""},
      {R"(<name></name>)", ""},
      {R"(<other>"x"</other>)", ""},
      {R"(<name><KVObject><name>"inner"</name></KVObject></name>)", ""},
      {R"(<name>"first"</name><name>"second"</name>)", "first"},
  };
  for (const text_case& c : cases) {
    // No status leaf is needed here: each case puts a child element inside the KVObject, so it is
    // not empty even when the name leaf is.
    object_ptr object = read_text(std::string("<KVObject>") + c.children + "</KVObject>");
    ASSERT_NE(object, nullptr) << c.children;
    EXPECT_EQ(as<KVObject>(object.get()).name, c.name) << c.children;
  }
}

// An absent leaf, an empty leaf and a leading string all read as 0; the quoted "2" is not
// converted to a number. Hexadecimal values may carry a sign, so -0x10 gives -16.
TEST(RealLeaf, TakesTheFirstValueAsANumber) {
  const std::pair<const char*, double> cases[] = {
      {"", 0.0},
      {"<h>3</h>", 3.0},
      {"<h>1.5,2.5</h>", 1.5},
      {"<h>-0x10</h>", -16.0},
      {R"(<h>"2"</h>)", 0.0},
      {"<h></h>", 0.0},
  };
  for (const auto& [children, h] : cases) {
    object_ptr object = read_element("Handle", children);
    ASSERT_NE(object, nullptr) << children;
    // Exact comparison is sound because every expected value, such as 1.5 or -16, has an exact
    // binary representation.
    EXPECT_EQ(as<Handle>(object.get()).h, h) << children;
  }
}

// Values are matched to array elements by position. In "s",2,3 the string uses up the first place
// and leaves it 0, giving {0, 2, 3} rather than {2, 3, 0}. A fourth value is dropped.
TEST(RealArrayLeaf, FillsGivenValuesAndLeavesTheRestZero) {
  const std::pair<const char*, std::array<double, 3>> cases[] = {
      {"", {0, 0, 0}},
      {"<position></position>", {0, 0, 0}},
      {"<position>1,2</position>", {1, 2, 0}},
      {"<position>1,2,3,4</position>", {1, 2, 3}},
      {R"(<position>"s",2,3</position>)", {0, 2, 3}},
      {"<position>-1.5e2,7,0.25</position>", {-150, 7, 0.25}},
  };
  for (const auto& [children, position] : cases) {
    object_ptr object = read_element("Frame", children);
    ASSERT_NE(object, nullptr) << children;
    EXPECT_EQ(as<Frame>(object.get()).position, position) << children;
  }
}

// The same rule with a longer array: four values leave the last five at 0, and of twelve only the
// first nine are kept.
TEST(RealArrayLeaf, NineValuesOfAnInertia) {
  object_ptr four = read_text("<Body><inertia>1,2,3,4</inertia></Body>");
  EXPECT_EQ(as<Body>(four.get()).inertia, (std::array<double, 9>{1, 2, 3, 4, 0, 0, 0, 0, 0}));
  object_ptr twelve = read_text("<Body><inertia>1,2,3,4,5,6,7,8,9,10,11,12</inertia></Body>");
  EXPECT_EQ(as<Body>(twelve.get()).inertia, (std::array<double, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ObjectList, ReadsObjectsInFileOrderAndPassesOverTheRest) {
  struct list_case {
    const char* frames;
    std::vector<std::string> names;
  };
  const list_case cases[] = {
      {"", {}},
      {"<frames></frames>", {}},
      {R"(<frames><Frame><name>"a"</name></Frame><Unknown><name>"u"</name></Unknown>)"
       R"(<Frame><name>"b"</name></Frame></frames>)",
       {"a", "b"}},
      // An empty element of a registered kind is no object and does not stop the list.
      {R"(<frames><Frame></Frame><Frame><name>"b"</name></Frame></frames>)", {"b"}},
      // The list takes whatever object an element makes.
      {R"(<frames><Handle><name>"h"</name></Handle></frames>)", {"h"}},
      {R"(<frames>"text"</frames>)", {}},
  };
  // Declared before the loop, so it is destroyed after every object the loop makes.
  leak_check leaks;
  for (const list_case& c : cases) {
    object_ptr object = read_element("Body", c.frames);
    ASSERT_NE(object, nullptr) << c.frames;
    Body& body = as<Body>(object.get());
    std::vector<std::string> names;
    for (tavex_base* frame : body.frames) {
      // Entries are held as tavex_base pointers and need not be frames, as the Handle case shows,
      // so the name is read through KVObject.
      names.push_back(as<KVObject>(frame).name);
      EXPECT_EQ(frame->parent, &body);
      // The list holds the only counted reference; a second one left over from reading would show
      // here as 2.
      EXPECT_EQ(frame->refcount, 1);
    }
    // Comparing whole vectors catches a missing, an extra and a misplaced entry alike.
    EXPECT_EQ(names, c.names) << c.frames;
  }
}

// A slot differs from a list in how it treats an empty element of a registered kind. The empty
// Frame ends the search and gives a default frame, although a named one follows, while an Unknown
// element is passed over and the next Frame is taken.
TEST(ObjectSlot, TakesTheFirstObjectOrADefault) {
  struct slot_case {
    const char* frame;
    const char* name;  // null: a default frame
    // Only the PortHandle case overrides this: the slot keeps the class of the object it finds,
    // and a default is a Frame.
    const char* element = "Frame";
  };
  const slot_case cases[] = {
      {"", nullptr},
      {"<frame></frame>", nullptr},
      {R"(<frame><Unknown><name>"u"</name></Unknown></frame>)", nullptr},
      {R"(<frame><Frame></Frame><Frame><name>"late"</name></Frame></frame>)", nullptr},
      {R"(<frame><Frame><name>"a"</name></Frame><Frame><name>"b"</name></Frame></frame>)", "a"},
      {R"(<frame><Unknown></Unknown><Frame><name>"a"</name></Frame></frame>)", "a"},
      {R"(<frame><PortHandle><name>"p"</name></PortHandle></frame>)", "p", "PortHandle"},
  };
  leak_check leaks;
  for (const slot_case& c : cases) {
    object_ptr object = read_element("Ground", c.frame);
    ASSERT_NE(object, nullptr) << c.frame;
    Ground& ground = as<Ground>(object.get());
    // The slot is filled even when the child is absent, so the lines below may dereference it.
    ASSERT_NE(ground.frame, nullptr) << c.frame;
    EXPECT_EQ(ground.frame->parent, &ground);
    EXPECT_STREQ(ground.frame->element_name(), c.element) << c.frame;
    EXPECT_EQ(as<KVObject>(ground.frame).name, c.name ? c.name : "") << c.frame;
  }
}

TEST(ChildRules, ChildrenAreFoundByNameInAnyOrder) {
  object_ptr shuffled =
      read_text(R"(<Frame><orientationReferenceFrame>"world"</orientationReferenceFrame>)"
                R"(<orientation>1,0,0,0,1,0,0,0,1</orientation><positionUnits>"m"</positionUnits>)"
                R"(<name>"tip"</name><position>1,2,3</position></Frame>)");
  object_ptr ordered = read_text(
      R"(<Frame><name>"tip"</name><position>1,2,3</position><positionUnits>"m"</positionUnits>)"
      R"(<orientation>1,0,0,0,1,0,0,0,1</orientation>)"
      R"(<orientationReferenceFrame>"world"</orientationReferenceFrame></Frame>)");
  ASSERT_NE(shuffled, nullptr);
  ASSERT_NE(ordered, nullptr);
  // Equal texts alone would also result if both reads lost the same children, so one value is
  // checked directly.
  EXPECT_EQ(as<Frame>(shuffled.get()).name, "tip");
  // Both objects are written in the same fixed field order, so equal texts mean that each child
  // reached its field whatever its place in the input.
  EXPECT_EQ(element_text(shuffled.get()), element_text(ordered.get()));
}

}  // namespace
