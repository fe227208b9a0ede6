// Reading objects from documents (built as element trees, read as their text): roots, leaves,
// lists, references and their resolution, failures on the way, and large and deep documents.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <span>
#include <sstream>
#include <stdexcept>

#include "support/document_text.hpp"
#include "support/ref_renumber.hpp"
#include "support/test_objects.hpp"
#include "xml/parser.hpp"
#include "xml/reader.hpp"

namespace {

using namespace tavex_test;
using tavex::xml_compound_node;

// Gives back the one reference the holder owns instead of deleting, so an object that something
// else still refers to outlives its owned. std::unique_ptr does not call it for a null pointer.
struct releaser {
  void operator()(tavex_base* object) const { tavex_base::release(object); }
};
using owned = std::unique_ptr<tavex_base, releaser>;

// Runs the test's own steps as its reading constructor, to drive the cursor directly.
class script_object : public named {
 public:
  using steps = std::function<void(xml_reader&, script_object*)>;
  // Static because the reader makes script objects through a factory, which leaves a test no way
  // to hand steps to one of them. Set it before the read; each Script element of the document then
  // runs the same steps, nested ones included.
  static inline steps current;

  // Calls the named constructor that takes no reader, so the steps find the cursor as the reader
  // left it for this element. They run in the constructor body, when kept already exists and can
  // take children.
  script_object(tavex_base* parent, xml_reader& reader) : named(parent) {
    if (current) current(reader, this);
  }
  // Gives back the children that the steps put into kept; a step that reads a child and does not
  // store it there has to release it itself.
  ~script_object() override { tavex::release_all_owned(this, kept); }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Script"; }

  tavex::object_list kept;
};

// Leaves its leaf selected, which a well-made class never does.
class careless_object : public named {
 public:
  // The selection is made and left without a clear_leaf, so it is still in force when the
  // constructor returns to whatever is reading the list around this object.
  careless_object(tavex_base* parent, xml_reader& reader) : named(parent) {
    reader.select_leaf("name");
  }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Careless"; }
};

// Reads its name through the base class first and throws only then, so the failure comes from a
// half-built object: the named part is destroyed by the language, while this class's own
// destructor does not run.
class throwing_object : public named {
 public:
  throwing_object(tavex_base* parent, xml_reader& reader) : named(parent, reader) {
    throw std::runtime_error("cannot read this");
  }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Thrower"; }
};

// The shared test factories plus the three classes above, built once on first use. The copied
// names go in first, and since a name keeps its first factory, a class added here cannot replace
// one of them.
const tavex::element_factory_registry& registry() {
  static tavex::element_factory_registry r = [] {
    tavex::element_factory_registry local;
    for (const auto& [name, factory] : test_registry().factories()) {
      local.register_factory(name, factory);
    }
    local.register_factory("Script", &make<script_object>);
    local.register_factory("Careless", &make<careless_object>);
    local.register_factory("Thrower", &make<throwing_object>);
    return local;
  }();
  return r;
}

// Puts the declaration line before the tree's own text. An indent of 0 keeps the text of very deep
// trees small.
std::string print(const tavex::xml_node& tree, int indent = 2) {
  std::string text = "<?xml version=\"1.0\"?>\n";
  tree.append_to(text, 0, indent);
  return text;
}

class Reader : public ::testing::Test {
 protected:
  void SetUp() override { objects_before_ = tavex::live_object_count(); }
  void TearDown() override {
    script_object::current = nullptr;
    EXPECT_EQ(tavex::live_object_count(), objects_before_) << "objects leaked or lost";
  }
  // A tree is read as its text, the form in which the reader meets every document.
  owned read(const node_ptr& tree) { return read_text(tree ? print(*tree) : std::string()); }
  owned read_text(const std::string& text) {
    std::istringstream in(text);
    return owned(reader_.read_document(in));
  }
  owned read_observed(const std::string& text, tavex::read_observer& observer) {
    std::istringstream in(text);
    return owned(reader_.read_document(in, &observer));
  }

  xml_reader reader_{registry()};

 private:
  std::int64_t objects_before_ = 0;
};

// The cast is unchecked: the object must be of a class derived from named, and not null.
const std::string& name_of(const tavex_base* object) {
  return static_cast<const named*>(object)->name;
}
// Gives null for an object of another class as well as for an empty owned, so a test that cannot
// be sure of the kind has to check first.
group_object* as_group(const owned& object) {
  return dynamic_cast<group_object*>(object.get());
}

// ---------------------------------------------------------------------------------------------

TEST(FactoryRegistry, FirstRegistrationOfANameStays) {
  // A refused registration changes nothing: Leaf still gives the first factory, and Nothing,
  // offered with a null factory, takes no entry, which leaves a size of 1. Names are compared with
  // regard to case.
  tavex::element_factory_registry r;
  EXPECT_TRUE(r.register_factory("Leaf", &make<leaf_object>));
  EXPECT_FALSE(r.register_factory("Leaf", &make<group_object>));
  EXPECT_FALSE(r.register_factory("Nothing", nullptr));
  EXPECT_EQ(r.lookup("Leaf"), &make<leaf_object>);
  EXPECT_EQ(r.lookup("Nothing"), nullptr);
  EXPECT_EQ(r.lookup("leaf"), nullptr);
  EXPECT_EQ(r.factories().size(), 1u);
}

TEST_F(Reader, TheRootElementDecidesTheResult) {
  struct row {
    const char* what;
    node_ptr tree;
    const char* element;  // null: no object
  };
  // The fourth row is the subtle one: Group is registered, but an element without children parses
  // as a leaf, and a leaf makes no object. The last row is read as an empty text.
  row rows[] = {
      {"registered compound", object_element("Group", "g", 0), "Group"},
      {"any registered kind", object_element("Leaf", "l", 0), "Leaf"},
      {"unregistered name", object_element("Unknown", "u", 0), nullptr},
      {"empty root is a leaf", leaf("Group"), nullptr},
      {"no tree", nullptr, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    owned object = read(r.tree);
    if (r.element == nullptr) {
      EXPECT_EQ(object, nullptr);
    } else {
      ASSERT_NE(object, nullptr);
      EXPECT_STREQ(object->element_name(), r.element);
      // The single reference is the one handed to the caller, so letting go of owned ends the
      // object.
      EXPECT_EQ(object->refcount, 1);
      EXPECT_EQ(object->parent, nullptr);
    }
  }
}

TEST_F(Reader, LeavesAreFoundByNameAndReadUpToTheirSize) {
  struct row {
    const char* what;
    std::vector<node_ptr> children;
    std::string name;
    double position[3];
  };
  std::vector<row> rows;
  rows.push_back(
      {"any order", nodes(leaf("position", {1, 2, 3}), text_leaf("name", "a")), "a", {1, 2, 3}});
  // The reading stops at the three places of position: the 4 is left unread and does not run past
  // the array.
  rows.push_back({"extra values ignored", nodes(leaf("position", {1, 2, 3, 4})), "", {1, 2, 3}});
  // The one value goes to position[0], and the other two places keep the 0 they were constructed
  // with.
  rows.push_back({"missing values keep defaults", nodes(leaf("position", {7})), "", {7, 0, 0}});
  rows.push_back({"first of two leaves",
                  nodes(text_leaf("name", "first"), text_leaf("name", "second")),
                  "first",
                  {0, 0, 0}});
  rows.push_back({"a list where a leaf is expected",
                  nodes(compound("position", 0, nodes(leaf("x", {1})))),
                  "",
                  {0, 0, 0}});
  // A value of the wrong kind is not converted: 5 does not become the text "5", and the name stays
  // empty.
  rows.push_back({"a number where a text is expected", nodes(leaf("name", {5})), "", {0, 0, 0}});
  // The search by name ends at the first child called name, even though that one yields no text.
  // The second, with "b", is not tried as a fallback.
  rows.push_back({"a compound first hides a later leaf",
                  nodes(compound("name"), text_leaf("name", "b")),
                  "",
                  {0, 0, 0}});
  for (row& r : rows) {
    SCOPED_TRACE(r.what);
    node_ptr tree = compound("Leaf", 0, std::move(r.children));
    owned object = read(tree);
    ASSERT_NE(object, nullptr);
    auto* l = static_cast<leaf_object*>(object.get());
    EXPECT_EQ(l->name, r.name);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(l->position[i], r.position[i]) << i;
  }
}

// Leaf rules take values as numbers and texts without value objects: the same numbers and
// texts as the value objects hold, for every kind of value, long texts and octal, hex and
// exponent forms among them, and nothing once the leaf's values are used up.
TEST_F(Reader, NumbersAndTextsTakenDirectlyAreThoseOfTheValueObjects) {
  const std::string long_text(300, 'x');
  const std::string text = "<Script><values>7,-2.5,\"short\",\"" + long_text +
                           "\",010,0x1F,-1e-300,L\"wide\",-0,123456789012</values></Script>";
  int leaves = 0;
  script_object::current = [&](xml_reader& r, script_object*) {
    std::vector<double> numbers, direct_numbers;
    std::vector<std::string> texts, direct_texts;
    r.select_leaf("values");
    while (r.has_more()) {
      const tavex::xml_data* value = r.next_value();
      numbers.push_back(tavex::value_as_real(value));
      int counter = 0;
      tavex::read_string_value(counter, texts.emplace_back("kept"), value);
    }
    r.select_leaf("values");
    while (r.has_more()) direct_numbers.push_back(r.next_real());
    r.select_leaf("values");
    while (r.has_more()) r.next_text(direct_texts.emplace_back("kept"));
    EXPECT_EQ(r.next_real(), 0.0);
    std::string untouched = "kept";
    r.next_text(untouched);
    EXPECT_EQ(untouched, "kept");
    r.clear_leaf();
    ASSERT_EQ(numbers.size(), 10u);
    EXPECT_EQ(direct_numbers, numbers);
    EXPECT_EQ(direct_texts, texts);
    EXPECT_EQ(texts[3], long_text);
    ++leaves;
  };
  owned object = read_text(text);
  EXPECT_NE(object, nullptr);
  EXPECT_EQ(leaves, 1);
}

// Seven children go in and three objects come out. The other four make read_child_object return
// null, so a null from it does not mean the end of the list; only has_more tells that.
TEST_F(Reader, ListsHoldOnlyTheObjectsTheirChildrenMake) {
  // Unregistered elements are passed over, empty object elements give no object, and the
  // loop still ends.
  node_ptr tree = object_element(
      "Group", "g", 0,
      compound("items", 0,
               nodes(object_element("Leaf", "one", 0), object_element("Unknown", "u", 0),
                     leaf("Leaf"), object_element("Leaf", "two", 0), leaf("Unknown"),
                     object_element("Group", "inner", 0), leaf("Group"))));
  owned object = read(tree);
  ASSERT_NE(object, nullptr);
  group_object* g = as_group(object);
  ASSERT_EQ(g->items.size(), 3u);
  EXPECT_EQ(name_of(g->items[0]), "one");
  EXPECT_EQ(name_of(g->items[1]), "two");
  EXPECT_EQ(name_of(g->items[2]), "inner");
  for (tavex_base* item : g->items) {
    EXPECT_EQ(item->parent, g);
    EXPECT_EQ(item->refcount, 1);
  }

  // An empty list element reads as a leaf: no list, no items.
  node_ptr empty = object_element("Group", "g", 0, leaf("items"));
  owned none = read(empty);
  EXPECT_TRUE(as_group(none)->items.empty());
}

TEST_F(Reader, CursorWithoutSelectionOrPastTheEnd) {
  // The expectations sit in a callback, and an ASSERT there only leaves the callback. The count
  // reaches 1 only if the steps ran through to their end, so it also fails when no Script was
  // constructed.
  int checks = 0;
  script_object::current = [&](xml_reader& r, script_object*) {
    // Before the first selection each cursor call has to be harmless. The null owner and null
    // setter passed to read_reference are acceptable only because there is no element to record
    // them for.
    EXPECT_FALSE(r.has_more());
    EXPECT_EQ(r.next_value(), nullptr);
    EXPECT_EQ(r.read_child_object(nullptr), nullptr);
    r.read_reference(nullptr, nullptr);

    // The leaf holds the single value 1, so one next_value uses it up and has_more turns false at
    // once.
    r.select_leaf("values");
    ASSERT_TRUE(r.has_more());
    EXPECT_EQ(tavex::value_as_real(r.next_value()), 1.0);
    EXPECT_FALSE(r.has_more());
    EXPECT_EQ(r.next_value(), nullptr);  // a read past the end gives nothing
    // A selected leaf makes has_more true, but there is no list child to take.
    r.select_leaf("values");
    EXPECT_EQ(r.read_child_object(nullptr), nullptr);

    // Selecting a list drops the leaf; ending it leaves nothing selected.
    r.select_leaf("values");
    r.select_list("items");
    EXPECT_TRUE(r.has_more());
    r.end_list();
    EXPECT_FALSE(r.has_more());
    r.select_list("values");  // a leaf is no list
    EXPECT_FALSE(r.has_more());
    r.select_leaf("items");  // a list is no leaf
    EXPECT_FALSE(r.has_more());
    ++checks;
  };
  node_ptr tree = compound(
      "Script", 0,
      nodes(leaf("values", {1}), compound("items", 0, nodes(object_element("Leaf", "x", 0)))));
  owned object = read(tree);
  EXPECT_NE(object, nullptr);
  EXPECT_EQ(checks, 1);
  // Outside of any reading the cursor has nothing to give.
  EXPECT_FALSE(reader_.has_more());
  // The document is finished and its root returned, so the same reader must not still offer a
  // child of it.
  EXPECT_EQ(reader_.read_child_object(nullptr), nullptr);
}

TEST_F(Reader, AReferenceWithoutNumberIsLeftInPlace) {
  // An element without a ref number is not consumed by read_reference. A loop that called nothing
  // else while has_more holds would therefore not end on it; read_child_object is what moves the
  // cursor on.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("target");
    ASSERT_TRUE(r.has_more());
    r.read_reference(static_cast<tavex_base*>(self), &link_object::set_target);
    EXPECT_TRUE(r.fixups().empty());
    EXPECT_TRUE(r.has_more());  // still on the element without number
    // Read as an object it gives none, and is stepped over.
    EXPECT_EQ(r.read_child_object(self), nullptr);
    EXPECT_FALSE(r.has_more());
    r.end_list();
  };
  node_ptr tree = compound("Script", 0, nodes(compound("target", 0, nodes(leaf("Leaf")))));
  EXPECT_NE(read(tree), nullptr);
}

TEST_F(Reader, LeafSelectionDoesNotSurviveReadingAChild) {
  // Both children are Careless. If the leaf selected by the first were still in force afterwards,
  // has_more and read_child_object would work on that leaf instead of the list, and the second
  // child would be missed.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("items");
    while (r.has_more()) {
      // The null check matters because a list can hold elements that make no object. What is
      // pushed is owned by self from here on and released in its destructor.
      if (tavex_base* child = r.read_child_object(self)) self->kept.push_back(child);
    }
    r.end_list();
  };
  node_ptr tree = compound("Script", 0,
                           nodes(compound("items", 0,
                                          nodes(object_element("Careless", "a", 0),
                                                object_element("Careless", "b", 0)))));
  owned object = read(tree);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<script_object*>(object.get())->kept.size(), 2u);
}

// ---------------------------------------------------------------------------------------------

// A group of items: links and leaves in the given order.
node_ptr group_of(std::vector<node_ptr> items) {
  return object_element("Group", "root", 0, compound("items", 0, std::move(items)));
}
// A definition is told from a reference by its content: this element has children to read besides
// its number.
node_ptr leaf_def(const char* name, std::int32_t ref) {
  return object_element("Leaf", name, ref, leaf("position", {1, 2, 3}));
}
// The element inside target carries only a number and no children, which is the form of a
// reference. Its kind defaults to Leaf and need not match the class of the object that has the
// number.
node_ptr link_to(const char* name, std::int32_t ref, const char* kind = "Leaf") {
  return object_element("Link", name, 0, compound("target", 0, nodes(compound(kind, ref))));
}
const tavex_base* target_of(const tavex_base* link) {
  return static_cast<const link_object*>(link)->target;
}

TEST_F(Reader, ReferencesResolveBeforeAndAfterTheirDefinition) {
  // The first link comes before the object it names, so its target cannot be set while the link is
  // being read. It is recorded and set once the whole document has been read.
  owned object =
      read(group_of(nodes(link_to("before", 1), leaf_def("shared", 1), link_to("after", 1),
                          link_to("other", 2), leaf_def("second", 2))));
  ASSERT_NE(object, nullptr);
  const auto& items = as_group(object)->items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(target_of(items[0]), items[1]);
  EXPECT_EQ(target_of(items[2]), items[1]);
  EXPECT_EQ(target_of(items[3]), items[4]);
  EXPECT_EQ(items[1]->refcount, 3);  // the group and two links
  EXPECT_EQ(items[4]->refcount, 2);
  // The referring element's name is not compared with the object's class.
  owned other = read(group_of(nodes(link_to("l", 1, "Group"), leaf_def("x", 1))));
  EXPECT_EQ(target_of(as_group(other)->items[0]), as_group(other)->items[1]);
}

TEST_F(Reader, TheObjectFinishedLastKeepsADuplicateNumber) {
  // Siblings: the later one. Nested: the outer one, whose reading ends after its child's.
  owned siblings =
      read(group_of(nodes(leaf_def("first", 1), leaf_def("second", 1), link_to("l", 1))));
  EXPECT_EQ(name_of(target_of(as_group(siblings)->items[2])), "second");

  // Outer starts first but its constructor returns only after inner is complete, so number 1 is
  // recorded for inner and then taken over by outer.
  owned nested = read(group_of(
      nodes(object_element("Group", "outer", 1, compound("items", 0, nodes(leaf_def("inner", 1)))),
            link_to("l", 1))));
  EXPECT_EQ(name_of(target_of(as_group(nested)->items[1])), "outer");
}

TEST_F(Reader, NumbersNoObjectCarriesResolveToNull) {
  // Three objects are recorded (numbers 1, -1 and INT_MAX), so the table has entries 0..3;
  // only entry 1 holds an object. The references try everything around the edges.
  struct row {
    std::int32_t ref;
    const char* target;  // null: no object
  };
  // Numbers 2 and 3 lie inside the table but hold nothing, and 4 is the first past its end. The
  // numbers -1 and INT_MAX are carried by objects that the table cannot hold, and INT_MIN is the
  // far negative end.
  const row rows[] = {{1, "one"},    {2, nullptr},       {3, nullptr},      {4, nullptr},
                      {-1, nullptr}, {INT_MAX, nullptr}, {INT_MIN, nullptr}};
  std::vector<node_ptr> items = nodes(leaf_def("one", 1), leaf_def("negative", -1));
  for (const row& r : rows) items.push_back(link_to("l", r.ref));
  // A definition far outside the table is passed over.
  items.push_back(leaf_def("huge", INT_MAX));

  owned object = read(group_of(std::move(items)));
  ASSERT_NE(object, nullptr);
  const auto& read_items = as_group(object)->items;
  // Three definitions and seven links make ten items. Two of the definitions come before the
  // links, hence the offset of 2 below; the huge one comes last.
  ASSERT_EQ(read_items.size(), 3u + std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].ref);
    const tavex_base* target = target_of(read_items[2 + i]);
    if (rows[i].target == nullptr) {
      EXPECT_EQ(target, nullptr);
    } else {
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(name_of(target), rows[i].target);
    }
  }
  // A reference is recorded whether or not its number finds an object, and the records can still
  // be looked at after the read has returned.
  EXPECT_EQ(reader_.fixups().size(), std::size(rows));
}

TEST_F(Reader, ARefNumberIsReadFromElementsOfEveryShape) {
  // The setter does nothing, because only the recorded numbers are of interest. The loop ends only
  // if read_reference steps over the whole element each time, whatever it holds: nothing, values,
  // a child element, or long blanks and a long string.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("targets");
    while (r.has_more()) r.read_reference(self, [](void*, tavex_base*) {});
    r.end_list();
  };
  const std::int32_t refs[] = {5, -7, INT_MAX, INT_MIN, 3};
  const std::string text =
      "<Script><targets><Leaf ref = \"5\"></Leaf><Leaf ref = \"-7\">1,\"two\"</Leaf>"
      "<Leaf ref = \"2147483647\"><name>\"c\"</name></Leaf><Leaf ref = \"-2147483648\"></Leaf>"
      "<Leaf ref = \"3\">" +
      std::string(300, ' ') + "\"" + std::string(400, 'x') + "\"</Leaf></targets></Script>";
  EXPECT_NE(read_text(text), nullptr);
  ASSERT_EQ(reader_.fixups().size(), std::size(refs));
  // The records stand in document order, so they can be compared one by one. INT_MIN has to come
  // back exactly, with its sign applied without overflow.
  for (std::size_t i = 0; i < std::size(refs); ++i) {
    EXPECT_EQ(reader_.fixups()[i].ref_number, refs[i]) << i;
  }
}

TEST_F(Reader, UnresolvedReferencesAreStillCalledWithNull) {
  // The setter lambda captures nothing and reaches this vector only because it is static. For the
  // same reason it is cleared first: a repeated run in the same process would find the old calls
  // in it.
  static std::vector<tavex_base*> calls;
  calls.clear();
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("target");
    if (r.has_more()) {
      r.read_reference(static_cast<tavex_base*>(self),
                       [](void*, tavex_base* object) { calls.push_back(object); });
    }
    r.end_list();
  };
  // A null reference is written as "tavex_base", which no factory reads: nothing recorded.
  node_ptr tree = compound(
      "Group", 0,
      nodes(compound(
          "items", 0,
          nodes(compound("Script", 0, nodes(compound("target", 0, nodes(compound("Leaf", 9))))),
                compound("Script", 0,
                         nodes(compound("target", 0, nodes(compound("tavex_base")))))))));
  EXPECT_NE(read(tree), nullptr);
  // Two scripts, one call: number 9 was recorded and found no object, while the tavex_base element
  // left no record at all.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], nullptr);
}

TEST_F(Reader, ARecordedObjectLetGoWhileReadingStaysValidForItsReferences) {
  // A class that drops a child it read (say, a second one where it keeps one) must not
  // leave the resolution with a freed object.
  script_object::current = [](xml_reader& r, script_object* self) {
    // The leaf is let go as soon as it is read, although number 1 is already recorded for it and
    // the link that needs it comes later. Without a further hold on it until the references are
    // resolved, the link would receive a freed object.
    r.select_list("items");
    while (r.has_more()) tavex::release_owned(self, r.read_child_object(self));
    r.end_list();
  };
  owned object = read(group_of(
      nodes(compound("Script", 0, nodes(compound("items", 0, nodes(leaf_def("dropped", 1))))),
            link_to("l", 1))));
  ASSERT_NE(object, nullptr);
  const tavex_base* target = target_of(as_group(object)->items[1]);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(name_of(target), "dropped");
  EXPECT_EQ(target->refcount, 1);  // held by the link alone
  // The script that was its parent has let go of it, so the leaf must not keep pointing there.
  EXPECT_EQ(target->parent, nullptr);
}

TEST_F(Reader, AnExceptionWhileReadingFreesEverythingMadeSoFar) {
  // When Thrower throws, leaves a and b are complete, the reference of l is recorded, and both the
  // inner group and the root are still in their constructors. The last link is not reached.
  node_ptr bad = group_of(
      nodes(leaf_def("a", 1), link_to("l", 1),
            object_element(
                "Group", "g", 2,
                compound("items", 0, nodes(leaf_def("b", 3), object_element("Thrower", "t", 0)))),
            link_to("m", 2)));
  // The same reader fails twenty times in a row. Objects left behind by any round show up in the
  // count that TearDown checks.
  for (int i = 0; i < 20; ++i) {
    EXPECT_THROW(read(bad), std::runtime_error);
  }
  // The reader is clean again afterwards.
  owned good = read(group_of(nodes(leaf_def("a", 1), link_to("l", 1))));
  // The good document uses number 1 again, so an entry kept from the failed reads could be
  // mistaken for its leaf.
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(target_of(as_group(good)->items[1]), as_group(good)->items[0]);
}

TEST_F(Reader, ChildrenReadLaterComeInFileOrderAndGoWithAParentThatFails) {
  // The outer Script reads each of its items at once and passes over one that fails; an inner
  // Script leaves its items to the reader, to be read once its constructor has returned.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("items");
    while (r.has_more()) {
      if (r.object_depth() == 0) {
        try {
          if (tavex_base* item = r.read_child_object(self)) self->kept.push_back(item);
        } catch (const std::runtime_error&) {
        }
      } else {
        r.read_child_into(self, self->kept);
      }
    }
    r.end_list();
  };
  auto items = [](std::vector<node_ptr> children) {
    return compound("Script", 0, nodes(compound("items", 0, std::move(children))));
  };
  // The first inner Script fails at its first item, with the second still waiting.
  owned root = read(items(nodes(items(nodes(object_element("Thrower", "t", 0), leaf_def("a", 0))),
                                items(nodes(leaf_def("b", 0), leaf_def("c", 0))))));
  ASSERT_NE(root, nullptr);
  const auto& outer = static_cast<const script_object&>(*root);
  ASSERT_EQ(outer.kept.size(), 1u);
  const auto& inner = static_cast<const script_object&>(*outer.kept[0]);
  ASSERT_EQ(inner.kept.size(), 2u);
  EXPECT_EQ(name_of(inner.kept[0]), "b");
  EXPECT_EQ(name_of(inner.kept[1]), "c");
  EXPECT_EQ(inner.kept[1]->parent, &inner);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Reader, ADocumentTextIsParsedReadAndResolved) {
  // Children stand in another order than the one the writer uses, both spellings of the ref
  // attribute occur, and the link comes before its leaf. The last position value is hexadecimal:
  // 0x10 gives 16.
  const std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE Group >\n"
      "<Group>\n"
      "  <items>\n"
      "    <Link><name>\"l\"</name><target><Leaf ref = \"1\"></Leaf></target></Link>\n"
      "    <Leaf ref=\"1\"><position>1,-2.5,0x10</position><name>\"p\"</name></Leaf>\n"
      "  </items>\n"
      "  <name>\"root\"</name>\n"
      "</Group>\n";
  owned object = read_text(text);
  ASSERT_NE(object, nullptr);
  const auto& items = as_group(object)->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(as_group(object)->name, "root");
  EXPECT_EQ(target_of(items[0]), items[1]);
  const auto* p = static_cast<const leaf_object*>(items[1]);
  EXPECT_EQ(p->name, "p");
  EXPECT_EQ(p->position[0], 1.0);
  EXPECT_EQ(p->position[1], -2.5);
  EXPECT_EQ(p->position[2], 16.0);
}

TEST_F(Reader, EveryValueOfALongLeafIsHandedOutAsTheElementTreeHoldsIt) {
  // Values of every kind and spelling, over and over: enough of them that the packed
  // document lays the leaf out over several of its blocks.
  const std::string spellings[] = {"0",
                                   "7",
                                   "239",
                                   "240",
                                   "255",
                                   "65535",
                                   "-1",
                                   "-2147483648",
                                   "2147483647",
                                   "017",
                                   "0x7fffffff",
                                   "12u",
                                   "0.5",
                                   "-0.0",
                                   "1e5",
                                   "-2.5e-3",
                                   "0.1",
                                   "123456.789",
                                   "9007199254740993.0",
                                   "1e300",
                                   "1.7976931348623157e308",
                                   "4.9e-324",
                                   "0.12345678901234567890123",
                                   "3.0f",
                                   "1e23",
                                   "1.5e-22",
                                   R"("")",
                                   R"("a")",
                                   R"("a longer text, with \"quotes\"")",
                                   "\"" + std::string(300, 'x') + "\"",
                                   "\"" + std::string(256, 'y') + "\"",
                                   "L\"wide\""};
  std::string values;
  // 32 spellings repeated 5000 times give 160000 values in one leaf.
  constexpr int rounds = 5000;
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& spelling : spellings) values += (values.empty() ? "" : ",") + spelling;
  }
  const std::string text = "<Script><values>" + values + "</values></Script>";

  // The expected values are not written out by hand: the same text is parsed into an element tree,
  // and the reader has to hand out what that tree holds.
  std::istringstream in(text);
  node_ptr tree(tavex::parse_document(in));
  ASSERT_NE(tree, nullptr);
  const auto& expected = static_cast<const tavex::xml_terminal_node*>(
                             static_cast<const xml_compound_node*>(tree.get())->children.at(0))
                             ->values;
  ASSERT_EQ(expected.size(), std::size(spellings) * rounds);

  static std::vector<std::string> mismatches;
  // Points into the tree above, which therefore has to stay alive until read_text has returned.
  static const std::vector<tavex::xml_data*>* wanted = nullptr;
  static std::size_t handed_out = 0;
  mismatches.clear();
  handed_out = 0;
  wanted = &expected;
  script_object::current = [](xml_reader& r, script_object*) {
    r.select_leaf("values");
    // The pointers are collected first and looked at only after the last value is read, so a
    // reader that reused the place of an earlier value would be caught.
    std::vector<const tavex::xml_data*> handed;
    while (r.has_more()) handed.push_back(r.next_value());
    // Every value handed out is still what it was once the last one is read.
    handed_out = handed.size();
    // Bounded by both sizes, so that a wrong number of values cannot run past either list; the
    // number itself is compared after the read.
    for (std::size_t i = 0; i < handed.size() && i < wanted->size(); ++i) {
      std::string got, want;
      handed[i]->append_to(got);
      (*wanted)[i]->append_to(want);
      bool same = handed[i]->kind() == (*wanted)[i]->kind() && got == want;
      if (same && handed[i]->kind() == tavex::value_kind::real) {
        // Reals bit for bit: the text form shows six digits only.
        const double a = static_cast<const tavex::xml_real_data*>(handed[i])->value;
        const double b = static_cast<const tavex::xml_real_data*>((*wanted)[i])->value;
        // Comparing bytes tells -0.0 from 0.0, which == would call equal. The text comparison is
        // too coarse for reals: 123456.789 prints as 123457.
        same = std::memcmp(&a, &b, sizeof a) == 0;
      }
      // At most ten differences are kept, so that a fault touching each of the 160000 values still
      // gives a readable message.
      if (!same && mismatches.size() < 10) {
        mismatches.push_back(std::to_string(i) + ": " + got + " where " + want);
      }
    }
    // Comes after the comparison, because the handed-out values are used until then, and before
    // the constructor ends, so that no selection is left behind.
    r.clear_leaf();
  };
  EXPECT_NE(read_text(text), nullptr);
  EXPECT_EQ(handed_out, expected.size());
  EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);
}

TEST_F(Reader, TextThatDoesNotParseGivesNoObject) {
  static int fixups_run = 0;
  fixups_run = 0;
  // The last text of the list holds a complete Script with a reference, and only the second root
  // after it breaks the grammar. Its setter must still not run, since references are resolved only
  // for a document that is accepted as a whole.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("target");
    r.read_reference(self, [](void*, tavex_base*) { ++fixups_run; });
    r.end_list();
  };
  for (const char* text :
       {"", "<?xml version=\"1.0\"?>\n", "<Group>", "<Group><name>bare</name></Group>",
        "<Group></Leaf>", "<Script><target><Leaf ref = \"1\"></Leaf></target></Script><x></x>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_text(text), nullptr);
  }
  EXPECT_EQ(fixups_run, 0);
}

TEST_F(Reader, AFailingReadOfATextLeaksNothing) {
  // The empty Thrower is a leaf and makes no object, so it does not throw; the exception comes
  // from the second one. By then the numbered leaf and the link that refers to it have been read.
  const std::string text =
      "<Group><items><Leaf ref = \"1\"><name>\"a\"</name></Leaf>"
      "<Link><target><Leaf ref = \"1\"></Leaf></target></Link>"
      "<Group><items><Thrower></Thrower><Thrower><name>\"t\"</name></Thrower></items></Group>"
      "</items></Group>";
  for (int i = 0; i < 20; ++i) EXPECT_THROW(read_text(text), std::runtime_error);
}

TEST_F(Reader, ManySharedObjectsReadAndWriteBack) {
  constexpr int count = 20000;
  std::vector<node_ptr> defs, uses;
  for (int i = 1; i <= count; ++i) {
    std::string name = "leaf" + std::to_string(i);
    defs.push_back(object_element("Leaf", name, i, leaf("position", {double(i), 0.5, -2})));
  }
  // Referred to in reverse order, each twice.
  for (int i = count; i >= 1; --i) {
    for (int copy = 0; copy < 2; ++copy) {
      uses.push_back(
          object_element("Link", "use", 0, compound("target", 0, nodes(compound("Leaf", i)))));
    }
  }
  node_ptr tree = object_element(
      "Group", "root", 0,
      compound("items", 0,
               nodes(object_element("Group", "defs", 0, compound("items", 0, std::move(defs))),
                     object_element("Group", "uses", 0, compound("items", 0, std::move(uses))))));

  const std::string text = print(*tree);
  tree.reset();

  owned object = read_text(text);
  ASSERT_NE(object, nullptr);
  auto* root = as_group(object);
  const auto& leaves = static_cast<group_object*>(root->items[0])->items;
  const auto& links = static_cast<group_object*>(root->items[1])->items;
  ASSERT_EQ(leaves.size(), std::size_t(count));
  ASSERT_EQ(links.size(), std::size_t(2 * count));
  for (int i = 0; i < 2 * count; ++i) {
    // Links come in pairs and run from the highest number down: links 0 and 1 point at
    // leaves[19999], links 2 and 3 at leaves[19998], and link 39999 at leaves[0].
    ASSERT_EQ(target_of(links[i]), leaves[count - 1 - i / 2]) << i;
  }
  // One reference from the group that lists it and one from each of its two links.
  EXPECT_EQ(leaves[0]->refcount, 3);

  // Written again, the text is the one read, up to the numbering of the shared objects.
  std::string written = document_text(object.get());
  // The writer gives out numbers of its own, so both texts are brought to a common numbering
  // before they are compared.
  EXPECT_EQ(renumber_refs(written), renumber_refs(text));
}

// A chain of groups, each the only item of the one above; the name leaf first (as the writer
// puts it) or last.
std::string chain_text(int depth, bool name_first) {
  auto group = [&](int level, node_ptr items) {
    node_ptr name = text_leaf("name", "g" + std::to_string(level));
    return compound("Group", 0,
                    name_first ? nodes(std::move(name), std::move(items))
                               : nodes(std::move(items), std::move(name)));
  };
  // Built from the inside out, so that the depth costs no recursion here. With a depth of 3, g2
  // with an empty list is made first, then wrapped by g1 and then by g0. The depth has to be at
  // least 1.
  node_ptr tree = group(depth - 1, compound("items"));
  for (int level = depth - 2; level >= 0; --level) {
    tree = group(level, compound("items", 0, nodes(std::move(tree))));
  }
  // Without indentation: indented, the text of so deep a tree grows with the square of
  // its depth.
  return print(*tree, 0);
}

// About as deep as the parser's stack admits: each object level is two element levels, and
// a sibling before the list takes a further stack entry per level, so the deepest readable
// chain has its names after the lists.
TEST_F(Reader, ADeepChainOfObjectsReadsAndWrites) {
  // 4990 groups, each with its list, make 9980 nested elements, just under the 9999 stack entries.
  // With the names first, each group would need one entry more, close to 15000 in all, and the
  // parse would fail.
  constexpr int depth = 4990;
  owned object = read_text(chain_text(depth, false));
  ASSERT_NE(object, nullptr);
  int levels = 0;
  // Follows the first item of each group down to the one with an empty list, counting each group
  // on the way.
  for (const tavex_base* g = object.get(); g != nullptr; ++levels) {
    const auto& items = static_cast<const group_object*>(g)->items;
    g = items.empty() ? nullptr : items[0];
  }
  EXPECT_EQ(levels, depth);

  // The writer puts names first, so the expected text is the other form of the chain. That form is
  // only compared here, not parsed, so its greater need of stack does not matter.
  EXPECT_EQ(document_text(object.get(), 0), chain_text(depth, true));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

// Events as "kind line:column path|name|detail", of the kinds asked for.
class event_log final : public tavex::read_observer {
 public:
  explicit event_log(tavex::read_event_kinds kinds = tavex::all_read_events) : kinds_(kinds) {}
  tavex::read_event_kinds kinds() const override { return kinds_; }
  void observe(const tavex::read_event& e) override {
    told.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.line) + ":" +
                   std::to_string(e.column) + " " + std::string(e.path) + "|" +
                   std::string(e.name) + "|" + std::string(e.detail));
  }
  std::vector<std::string> told;

 private:
  tavex::read_event_kinds kinds_;
};

TEST_F(Reader, AnObserverIsToldOfEverythingTheReadPassesOver) {
  using kind = tavex::read_event_kind;
  auto k = [](kind c) { return std::to_string(static_cast<int>(c)) + " "; };
  const std::string text =
      "<Group x = \"1\" ref = \"1\" ref = \"2\">\n"
      "<name>\"g\"</name><name>\"again\"</name><colour>1</colour>\n"
      "<items>\n"
      "  <Leaf><name>\"a\"</name><position>1e309, -1e-400, 1e999, 4</position></Leaf>\n"
      "  <Unknown><name>\"u\"</name></Unknown>\n"
      "  <Leaf></Leaf>\n"
      "  <Group><items><Leaf><extra></extra></Leaf></items></Group>\n"
      "</items></Group>";
  event_log log;
  owned root = read_observed(text, log);
  ASSERT_NE(root, nullptr);
  const std::vector<std::string> expected = {
      // The parser's, with their places.
      k(kind::line_ends) + "0:0 ||\n",
      k(kind::unread_attribute) + "1:8 |x|Group",
      k(kind::unread_attribute) + "1:26 |ref|Group",
      k(kind::real_beyond_range) + "4:35 |position|1e309",
      k(kind::real_reads_as_zero) + "4:43 |position|1e-400",
      // The reader's, with the objects' paths, as each object's reading ends.
      k(kind::unread_values) + "0:0 items[0]|position|1",
      k(kind::unread_element) + "0:0 items|Unknown|",
      k(kind::unread_element) + "0:0 items|Leaf|",
      k(kind::unread_element) + "0:0 items[1].items[0]|extra|",
      k(kind::unread_element) + "0:0 |name|",
      k(kind::unread_element) + "0:0 |colour|",
  };
  EXPECT_EQ(log.told, expected);

  // An observer of some kinds is told of those alone, the reader looking for no others.
  event_log some(tavex::kind_bit(kind::unread_attribute) | tavex::kind_bit(kind::unread_values));
  owned again_observed = read_observed(text, some);
  const std::vector<std::string> expected_some = {expected[1], expected[2], expected[5]};
  EXPECT_EQ(some.told, expected_some);
  event_log none(tavex::kind_bit(kind::dropped_reference));
  owned quietly = read_observed(text, none);
  EXPECT_TRUE(none.told.empty());

  // Read again without an observer: the same objects, and nothing told.
  std::istringstream again(text);
  owned plain(reader_.read_document(again));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(as_group(plain)->items.size(), as_group(root)->items.size());
}

TEST_F(Reader, AReferenceACheckUndoesIsToldWithBothPaths) {
  // The check undoes the second of the two references, as a cycle check would.
  script_object::current = [](xml_reader& r, script_object* self) {
    r.select_list("target");
    if (r.has_more()) {
      r.read_reference(
          static_cast<tavex_base*>(self), [](void*, tavex_base*) {},
          [](std::span<void* const> targets, std::span<bool> undone) {
            if (targets.size() == 2) undone[1] = true;
          });
    }
    r.end_list();
  };
  const std::string text =
      "<Group><items>"
      "<Group ref = \"1\"><items><Script><target><Group ref = \"1\"></Group></target></Script>"
      "</items></Group>"
      "<Script><target><Group ref = \"1\"></Group><Leaf></Leaf></target></Script>"
      "</items></Group>";
  event_log log;
  owned root = read_observed(text, log);
  ASSERT_NE(root, nullptr);
  const std::vector<std::string> expected = {
      // What follows the one reference of a slot is passed over.
      "1 0:0 items[1].target|Leaf|",
      "6 0:0 items[1]|target|items[0]",
  };
  EXPECT_EQ(log.told, expected);
}
