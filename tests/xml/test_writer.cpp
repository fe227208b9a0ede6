// Writing objects: the text of a document, numbering of shared objects, the DOCTYPE line,
// and failures (NaN, misuse of the calling order) that must write nothing and leak nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/object_memory.hpp"
#include "support/document_text.hpp"
#include "support/ref_renumber.hpp"
#include "support/test_objects.hpp"
#include "xml/module_error.hpp"
#include "xml/parser.hpp"
#include "xml/writer.hpp"

namespace {

using namespace tavex_test;
using tavex::error_code;
using tavex::module_error;

constexpr const char* declaration = "<?xml version=\"1.0\"?>\n";

// Runs the test's own steps as its write operation, to drive the writer directly.
class scripted_writer : public tavex_base {
 public:
  using steps = std::function<void(xml_writer&)>;
  explicit scripted_writer(steps s) : tavex_base(nullptr), steps_(std::move(s)) {}
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Script"; }
  KDClass* host_class() const override { return nullptr; }
  void write(xml_writer& writer) const override { steps_(writer); }

 private:
  steps steps_;
};

class Writer : public ::testing::Test {
 protected:
  void SetUp() override { objects_before_ = tavex::live_object_count(); }
  void TearDown() override { EXPECT_EQ(tavex::live_object_count(), objects_before_); }

  std::string text(const tavex_base& root, const char* name = nullptr, const char* word = nullptr,
                   const char* literal = nullptr) {
    return document_text(writer_, &root, 2, name, word, literal);
  }

  xml_writer writer_;

 private:
  std::int64_t objects_before_ = 0;
};

TEST_F(Writer, ADocumentIsTheDeclarationAndTheIndentedTree) {
  group_object root(nullptr, "root");
  root.add<leaf_object>("a")->position[1] = 0.5;
  root.add<group_object>("empty");

  const std::string expected = std::string(declaration) +
                               "<Group>\n"
                               "  <name>\"root\"</name>\n"
                               "  <items>\n"
                               "    <Leaf>\n"
                               "      <name>\"a\"</name>\n"
                               "      <position>0,0.5,0</position>\n"
                               "    </Leaf>\n"
                               "    <Group>\n"
                               "      <name>\"empty\"</name>\n"
                               "      <items></items>\n"
                               "    </Group>\n"
                               "  </items>\n"
                               "</Group>\n";
  EXPECT_EQ(text(root), expected);
  // A writer writes one document after another.
  EXPECT_EQ(text(root), expected);
  // Other widths indent by their own number of spaces; none indents nothing.
  std::string flat = document_text(writer_, &root, 0);
  EXPECT_EQ(flat.find("\n "), std::string::npos);
  EXPECT_EQ(document_text(writer_, &root, -3), flat);
  EXPECT_NE(document_text(writer_, &root, 4).find("\n            <name>\"a\""), std::string::npos);
}

TEST_F(Writer, TheDoctypeLineHoldsThePartsGiven) {
  leaf_object root(nullptr, "x");
  struct row {
    const char *name, *word, *literal;
    const char* line;  // null: no DOCTYPE line
  };
  const row rows[] = {
      {"N", "W", "L", "<!DOCTYPE N W \"L\" >\n"},   {"N", nullptr, nullptr, "<!DOCTYPE N >\n"},
      {"N", nullptr, "L", "<!DOCTYPE N \"L\" >\n"}, {"N", "W", nullptr, "<!DOCTYPE N W >\n"},
      {"", "", "", "<!DOCTYPE   \"\" >\n"},         {nullptr, "W", "L", nullptr},
  };
  const std::string body = text(root).substr(std::string(declaration).size());
  for (const row& r : rows) {
    SCOPED_TRACE(r.line ? r.line : "none");
    std::string expected = std::string(declaration) + (r.line ? r.line : "") + body;
    EXPECT_EQ(text(root, r.name, r.word, r.literal), expected);
  }
}

// One rule decides what the parts may hold, for every way a document is written: a part is
// refused where the line would not read back as one DOCTYPE line.
TEST_F(Writer, DoctypePartsThatWouldNotReadBackAreRefused) {
  leaf_object root(nullptr, "x");
  const struct {
    const char *name, *word, *literal;
    const char* refusal;  // null: written
  } rows[] = {
      {"a\nb", "W", "L", "the DOCTYPE name holds a line end"},
      {"N", "\n", "L", "the DOCTYPE word holds a line end"},
      {"N", nullptr, "x\ny", "the DOCTYPE literal holds a line end"},
      {"N", "W", "say \"hi\"", "the DOCTYPE literal holds a double quote"},
      {"N", "W\n", "a\"b", "the DOCTYPE word holds a line end"},
      // A double quote is harmless in the name and the word: a public identifier is a word
      // of its own quotes.
      {"N\"", "PUBLIC \"-//T//DTD K//EN\"", "k.dtd", nullptr},
      {"", "", "", nullptr},
      // Without a name no line is written, so the other parts do not matter.
      {nullptr, "a\nb", "\"\n", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.refusal ? r.refusal : "written");
    if (r.refusal != nullptr) {
      try {
        writer_.number_document(&root, 2, r.name, r.word, r.literal);
        ADD_FAILURE() << "written";
      } catch (const module_error& e) {
        EXPECT_EQ(e.code(), error_code::bad_doctype);
        EXPECT_STREQ(e.what(), r.refusal);
      }
    } else {
      const std::string written = text(root, r.name, r.word, r.literal);
      std::istringstream in(written);
      EXPECT_NE(node_ptr(tavex::parse_document(in)), nullptr) << written;
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST_F(Writer, OnlyObjectsWrittenInFullAndReferredToAreNumbered) {
  leaf_object outside(nullptr, "outside");  // referred to, never written in full
  group_object root(nullptr, "root");
  auto* shared = root.add<leaf_object>("shared");
  auto* before = new link_object(&root, "before");  // refers before the definition
  root.items.insert(root.items.begin(), before);
  before->point_at(shared);
  root.add<link_object>("after")->point_at(shared);
  root.add<link_object>("out")->point_at(&outside);
  root.add<link_object>("null");
  // Written in full and held twice, but never referred to.
  auto* unreferred = root.add<leaf_object>("unreferred");
  unreferred->retain();

  const std::string expected = std::string(declaration) +
                               "<Group>\n"
                               "  <name>\"root\"</name>\n"
                               "  <items>\n"
                               "    <Link>\n"
                               "      <name>\"before\"</name>\n"
                               "      <target>\n"
                               "        <Leaf ref = \"1\"></Leaf>\n"
                               "      </target>\n"
                               "    </Link>\n"
                               "    <Leaf ref = \"1\">\n"
                               "      <name>\"shared\"</name>\n"
                               "      <position>0,0,0</position>\n"
                               "    </Leaf>\n"
                               "    <Link>\n"
                               "      <name>\"after\"</name>\n"
                               "      <target>\n"
                               "        <Leaf ref = \"1\"></Leaf>\n"
                               "      </target>\n"
                               "    </Link>\n"
                               "    <Link>\n"
                               "      <name>\"out\"</name>\n"
                               "      <target>\n"
                               "        <Leaf></Leaf>\n"
                               "      </target>\n"
                               "    </Link>\n"
                               "    <Link>\n"
                               "      <name>\"null\"</name>\n"
                               "      <target>\n"
                               "        <tavex_base></tavex_base>\n"
                               "      </target>\n"
                               "    </Link>\n"
                               "    <Leaf>\n"
                               "      <name>\"unreferred\"</name>\n"
                               "      <position>0,0,0</position>\n"
                               "    </Leaf>\n"
                               "  </items>\n"
                               "</Group>\n";
  EXPECT_EQ(text(root), expected);
  tavex_base::release(unreferred);
}

TEST_F(Writer, AnObjectHeldOnceGetsNoNumberEvenWhenReferredTo) {
  // The reference is made by the object's own write: the count stays 1.
  leaf_object target(nullptr, "t");
  scripted_writer root([&](xml_writer& w) {
    w.write_object(&target);
    w.begin_element("target");
    w.write_reference(&target);
    w.end_element();
  });
  EXPECT_EQ(text(root).find("ref"), std::string::npos);
}

TEST_F(Writer, AnObjectWrittenTwiceIsNumberedOnlyAtItsFirstFullElement) {
  auto* shared = new leaf_object(nullptr, "twice");
  group_object first(nullptr, "first"), second(nullptr, "second");
  first.items.push_back(shared);
  second.items.push_back(shared->retain());
  link_object link(nullptr, "l");
  link.point_at(shared);
  scripted_writer root([&](xml_writer& w) {
    w.write_object(&first);
    w.write_object(&second);
    w.write_object(&link);
  });
  const std::string written = text(root);
  const std::size_t first_full = written.find("<Leaf ref = \"1\">\n");
  ASSERT_NE(first_full, std::string::npos);
  EXPECT_LT(first_full, written.find("\"second\""));
  EXPECT_NE(written.find("<Leaf>\n", first_full), std::string::npos);  // the second, bare
  EXPECT_NE(written.find("<Leaf ref = \"1\"></Leaf>"), std::string::npos);
}

// Shared objects are numbered in the order their full elements come in the document,
// whatever their addresses: here the objects lie at falling addresses against the order
// they are written in (made in one reading scope, last first), and are referred to in
// another order again.
TEST_F(Writer, SharedObjectsAreNumberedInDocumentOrderNotByAddress) {
  group_object root(nullptr, "root");
  std::vector<leaf_object*> shared;
  {
    const tavex::object_reading_scope rising;
    for (const char* name : {"r", "q", "p"}) shared.push_back(new leaf_object(&root, name));
  }
  std::reverse(shared.begin(), shared.end());  // p, q, r: the document's order
  ASSERT_GT(shared[0], shared[2]);
  for (leaf_object* leaf : shared) root.items.push_back(leaf);
  for (leaf_object* target : {shared[1], shared[2], shared[0]}) {
    root.add<link_object>("l")->point_at(target);
  }
  const std::string written = text(root);
  for (int n = 0; n < 3; ++n) {
    const std::string definition =
        "<Leaf ref = \"" + std::to_string(n + 1) + "\">\n      <name>\"" + shared[n]->name;
    EXPECT_NE(written.find(definition), std::string::npos) << definition << "\n" << written;
  }
  EXPECT_EQ(written.find("ref = \"4\""), std::string::npos);
}

// Many shared objects, referred to in long ordered runs or in no order at all, made at
// rising addresses (as a reader makes them) or in no order of address: each gets the rank
// of its full element in the document among the numbered objects, and its references the
// same number.
TEST_F(Writer, ManySharedObjectsAreNumberedInDocumentOrder) {
  for (const bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "references and addresses in no order"
                          : "references in ordered runs, rising addresses");
    std::optional<tavex::object_reading_scope> rising(std::in_place);
    group_object root(nullptr, "root");
    std::vector<leaf_object*> shared;
    std::vector<tavex_base*> written_order;
    for (int i = 0; i < 3000; ++i) {
      shared.push_back(new leaf_object(&root, std::string("s").append(std::to_string(i))));
      written_order.push_back(shared.back());
      if (i % 10 == 0)
        written_order.push_back(new leaf_object(&root, "alone"));  // never referred to
    }
    if (shuffled) {
      // The objects keep their addresses, but are written in another order.
      std::mt19937 random(7);
      std::shuffle(written_order.begin(), written_order.end(), random);
    }
    for (tavex_base* item : written_order) root.items.push_back(item);
    std::vector<leaf_object*> by_place;  // the referred objects in the order they are written
    for (tavex_base* item : written_order) {
      auto* leaf = static_cast<leaf_object*>(item);
      if (leaf->name != "alone") by_place.push_back(leaf);
    }
    std::vector<leaf_object*> targets;
    for (int copy = 0; copy < 2; ++copy) {
      for (std::size_t i = copy; i < shared.size(); i += 1 + copy) targets.push_back(shared[i]);
    }
    if (shuffled) std::shuffle(targets.begin(), targets.end(), std::mt19937(4));
    for (leaf_object* t : targets) root.add<link_object>("l")->point_at(t);
    // Some are written in full a second time, after their first full element.
    auto* again = root.add<group_object>("again");
    for (std::size_t i = 0; i < shared.size(); i += 100)
      again->items.push_back(shared[i]->retain());
    rising.reset();

    const std::string written = text(root);
    std::map<std::string, std::size_t> number_of;
    for (std::size_t rank = 0; rank < by_place.size(); ++rank) {
      std::string definition = "<Leaf ref = \"";
      definition.append(std::to_string(rank + 1)).append("\">\n      <name>\"");
      definition.append(by_place[rank]->name).push_back('"');
      ASSERT_NE(written.find(definition), std::string::npos) << definition;
      number_of[by_place[rank]->name] = rank + 1;
    }
    // The second full elements carry no number.
    for (std::size_t i = 0; i < shared.size(); i += 100) {
      std::string bare = "<Leaf>\n          <name>\"";
      bare.append(shared[i]->name).push_back('"');
      EXPECT_NE(written.find(bare), std::string::npos) << bare;
    }
    std::string beyond = "ref = \"";
    beyond.append(std::to_string(shared.size() + 1)).push_back('"');
    EXPECT_EQ(written.find(beyond), std::string::npos);
    // Each reference, in the order written, carries the number of the object it is for.
    std::size_t references = 0;
    for (std::size_t at = written.find("<Link>"); at != std::string::npos;
         at = written.find("<Link>", at + 1)) {
      const std::size_t number_at = written.find("ref = \"", at);
      ASSERT_NE(number_at, std::string::npos);
      ASSERT_LT(references, targets.size());
      EXPECT_EQ(std::stoul(written.substr(number_at + 7, 8)), number_of[targets[references]->name])
          << references;
      ++references;
    }
    EXPECT_EQ(references, targets.size());
  }
}

// ---------------------------------------------------------------------------------------------

// A large document written in one pass is the element tree's text form: read back into a
// tree, the tree prints to a stream the same bytes, and the stream form of the writer gives
// them too. The values cover every form a real prints in, and strings that need escapes.
TEST_F(Writer, ALargeDocumentIsTheTextTheTreePrintsToAStream) {
  group_object root(nullptr, "root");
  std::mt19937_64 random(9);
  const double specials[] = {0.0,
                             -0.0,
                             1e-310,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e100,
                             123456.5,
                             2.5e-7,
                             1e6,
                             999999.5};
  std::vector<leaf_object*> leaves;
  for (int i = 0; i < 20000; ++i) {
    auto* leaf = root.add<leaf_object>(i % 7 == 0 ? "q\"uo\\te" : "leaf" + std::to_string(i));
    for (double& v : leaf->position) {
      const std::uint64_t bits = random();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      v = bits % 5 == 0   ? specials[bits % std::size(specials)]
          : bits % 5 == 1 ? std::ldexp(static_cast<double>(bits % 1000000), -8)
          : std::isnan(d) ? 1.5
                          : d;
    }
    leaves.push_back(leaf);
  }
  // Shared objects, referred to before and after their definitions.
  for (int i = 0; i < 3000; ++i) root.add<link_object>("l")->point_at(leaves[(i * 7919) % 20000]);

  const std::string text = document_text(writer_, &root, 2, "N", "W", "L");

  std::istringstream in(text);
  std::unique_ptr<tavex::xml_node> tree(tavex::parse_document(in));
  ASSERT_NE(tree, nullptr);
  std::ostringstream printed;
  printed << declaration << "<!DOCTYPE N W \"L\" >\n";
  tree->print(0, printed, 2);
  EXPECT_TRUE(printed.str() == text);
}

// ---------------------------------------------------------------------------------------------
// Streaming: the objects walked twice, the text handed out as it is made.

struct streamed_text {
  std::string text;
  std::size_t largest_part = 0;
  bool empty_part = false;
};

streamed_text stream(xml_writer& writer, const tavex_base& root, std::size_t part_size,
                     const char* name = nullptr, const char* word = nullptr,
                     const char* literal = nullptr) {
  writer.number_document(&root, 2, name, word, literal);
  streamed_text out;
  writer.stream_document(
      [&](std::string_view part) {
        out.text.append(part);
        out.largest_part = std::max(out.largest_part, part.size());
        out.empty_part = out.empty_part || part.empty();
        return 0;
      },
      part_size);
  return out;
}

// Every kind of numbering (references before and after the definition, to objects outside
// the document, null, an object written in full twice), a DOCTYPE, names and strings longer
// than a part, deep nesting: streamed in parts of any size, the text is the same, and the
// first walk tells the same nesting and stack need each time.
TEST_F(Writer, AStreamedDocumentIsTheSameTextInPartsOfAtMostTheSizeAsked) {
  leaf_object outside(nullptr, "outside");
  group_object root(nullptr, "root");
  auto* shared = root.add<leaf_object>("shared");
  auto* before = new link_object(&root, "before");
  root.items.insert(root.items.begin(), before);
  before->point_at(shared);
  root.add<link_object>("out")->point_at(&outside);
  root.add<link_object>("null");
  auto* again = root.add<group_object>(std::string(5000, 'g'));
  again->items.push_back(shared->retain());
  std::vector<leaf_object*> leaves;
  for (int i = 0; i < 3000; ++i) {
    leaves.push_back(root.add<leaf_object>(i % 5 == 0 ? "q\"uo\\te" : "l" + std::to_string(i)));
    leaves.back()->position[i % 3] = i * 0.25 - 7e-9;
  }
  for (int i = 0; i < 500; ++i) root.add<link_object>("l")->point_at(leaves[(i * 7919) % 3000]);
  group_object* inner = &root;
  for (int depth = 0; depth < 200; ++depth) inner = inner->add<group_object>("deep");
  inner->add<link_object>("deepest")->point_at(shared);

  writer_.number_document(&root, 2, "N", "W", "L");
  const std::size_t deepest = writer_.deepest_nesting(), need = writer_.parser_stack_need();
  const std::string whole = stream(writer_, root, std::size_t{1} << 24, "N", "W", "L").text;
  for (const std::size_t part_size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(part_size);
    writer_.number_document(&root, 2, "N", "W", "L");
    EXPECT_EQ(writer_.deepest_nesting(), deepest);
    EXPECT_EQ(writer_.parser_stack_need(), need);
    const streamed_text out = stream(writer_, root, part_size, "N", "W", "L");
    EXPECT_TRUE(out.text == whole);
    EXPECT_LE(out.largest_part, part_size);
    EXPECT_FALSE(out.empty_part);
  }
}

// Every failure the document can cause comes in the first walk, before any text goes out.
TEST_F(Writer, AStreamedDocumentFailsBeforeItsFirstByte) {
  group_object root(nullptr, "root");
  root.add<leaf_object>("fine");
  root.add<leaf_object>("bad")->position[1] = std::nan("");
  EXPECT_THROW(writer_.number_document(&root, 2, nullptr, nullptr, nullptr), module_error);
  bool handed_out = false;
  EXPECT_THROW(writer_.stream_document([&](std::string_view) {
    handed_out = true;
    return 0;
  }),
               std::logic_error);
  EXPECT_FALSE(handed_out);
  EXPECT_THROW(writer_.number_document(nullptr, 2, nullptr, nullptr, nullptr),
               std::invalid_argument);
  // The writer goes on with the next document.
  group_object good(nullptr, "good");
  EXPECT_EQ(stream(writer_, good, 64).text, text(good));
}

// Objects that write another document the second time (a shared object met where another
// was, more or fewer of them) stop the stream with a logic error; the writer goes on.
TEST_F(Writer, ObjectsWritingDifferentlyTheSecondTimeStopTheStream) {
  leaf_object a(nullptr, "a"), b(nullptr, "b");
  a.retain();
  b.retain();
  for (const int change : {0, 1, 2}) {
    SCOPED_TRACE(change);
    int walks = 0;
    scripted_writer root([&](xml_writer& w) {
      const bool second = walks++ != 0;
      w.write_object(&a);
      if (!second || change != 2) w.write_reference(second && change == 0 ? &b : &a);
      if (second && change == 1) w.write_reference(&a);
    });
    EXPECT_THROW(stream(writer_, root, 16), std::logic_error);
    EXPECT_EQ(stream(writer_, a, 16).text, text(a));
  }
  tavex_base::release(&a);
  tavex_base::release(&b);
}

TEST_F(Writer, ANaNValueFailsTheWholeDocumentAndWritesNothing) {
  group_object root(nullptr, "root");
  root.add<leaf_object>("fine")->position[0] = std::numeric_limits<double>::infinity();
  root.add<leaf_object>("bad")->position[2] = std::nan("");
  for (int i = 0; i < 50; ++i) {
    try {
      writer_.number_document(&root, 2, "N", nullptr, nullptr);
      FAIL() << "no exception";
    } catch (const module_error& e) {
      EXPECT_EQ(e.code(), error_code::nan_value);
      EXPECT_STREQ(e.what(), "cannot write NaN in element \"position\"");
    }
  }
  // The writer is usable again.
  static_cast<leaf_object*>(root.items[1])->position[2] = 1;
  EXPECT_NE(text(root).find("<position>1e999,0,0</position>"), std::string::npos);
}

TEST_F(Writer, MisuseOfTheCallingOrderIsALogicError) {
  using steps = scripted_writer::steps;
  auto real = [] { return tavex::new_real_value(1); };
  struct row {
    const char* what;
    steps script;
    bool out_of_memory = false;  // a null value stands for memory that ran out
  };
  leaf_object some(nullptr, "some");
  const row rows[] = {{"value with no open leaf", [&](xml_writer& w) { w.add_value(real()); }},
                      {"end_leaf with none open", [](xml_writer& w) { w.end_leaf(); }},
                      {"end_element closing the object's own element",
                       [](xml_writer& w) {
                         w.end_element();
                         w.begin_element("x");
                       }},
                      {"leaf begun while one is open",
                       [&](xml_writer& w) {
                         w.begin_leaf("a");
                         w.add_value(real());
                         w.begin_leaf("b");
                       }},
                      {"element begun while a leaf is open",
                       [](xml_writer& w) {
                         w.begin_leaf("a");
                         w.begin_element("b");
                       }},
                      {"object written while a leaf is open",
                       [&](xml_writer& w) {
                         w.begin_leaf("a");
                         w.write_object(&some);
                       }},
                      {"leaf left open", [](xml_writer& w) { w.begin_leaf("a"); }},
                      {"element left open", [](xml_writer& w) { w.begin_element("a"); }},
                      {"null object", [](xml_writer& w) { w.write_object(nullptr); }},
                      {"null value",
                       [](xml_writer& w) {
                         w.begin_leaf("a");
                         w.add_value(nullptr);
                       },
                       true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scripted_writer root(r.script);
    for (int i = 0; i < 10; ++i) {
      if (r.out_of_memory) {
        EXPECT_THROW(writer_.number_document(&root, 2, nullptr, nullptr, nullptr), std::bad_alloc);
      } else {
        EXPECT_THROW(writer_.number_document(&root, 2, nullptr, nullptr, nullptr),
                     std::logic_error);
      }
    }
  }

  // Used outside a document, the same checks hold, and nothing is left behind.
  xml_writer loose;
  EXPECT_THROW(loose.add_value(real()), std::logic_error);
  EXPECT_THROW(loose.end_leaf(), std::logic_error);
  EXPECT_THROW(loose.end_element(), std::logic_error);
  loose.begin_leaf("a");
  EXPECT_THROW(loose.end_leaf(), std::logic_error);  // no compound element open
  EXPECT_THROW(loose.begin_leaf("b"), std::logic_error);
}

TEST_F(Writer, AWriteThatThrowsLeavesNothingBehind) {
  group_object root(nullptr, "root");
  root.add<leaf_object>("a");
  scripted_writer thrower([](xml_writer& w) {
    w.begin_element("half");
    w.begin_leaf("open");
    w.add_value(tavex::new_real_value(2));
    throw std::runtime_error("write failed");
  });
  root.items.push_back(&thrower);
  for (int i = 0; i < 20; ++i) {
    EXPECT_THROW(writer_.number_document(&root, 2, nullptr, nullptr, nullptr), std::runtime_error);
  }
  root.items.pop_back();
}

// A chain of objects, each writing a leaf before its child and one after it, deeper than the
// writer writes children at once: what each write asks for after its child comes after the
// child's whole element, near the top and far down alike, and a sink failing far down stops
// the text there and leaves the writer able to write the next document.
TEST_F(Writer, WhatAWriteAsksForAfterItsChildFollowsTheChildAtAnyDepth) {
  constexpr int levels = 60;
  std::vector<std::unique_ptr<scripted_writer>> chain(levels);
  for (int i = levels - 1; i >= 0; --i) {
    const tavex_base* child = i + 1 < levels ? chain[i + 1].get() : nullptr;
    chain[i] = std::make_unique<scripted_writer>([i, child](xml_writer& w) {
      w.write_leaf("before", std::to_string(i));
      if (child != nullptr) w.write_object(child);
      w.write_leaf("after", std::to_string(i));
    });
  }
  std::string expected = declaration;
  for (int i = 0; i < levels; ++i) {
    const std::string in(2 * i, ' ');
    expected += in + "<Script>\n" + in + "  <before>\"" + std::to_string(i) + "\"</before>\n";
  }
  for (int i = levels - 1; i >= 0; --i) {
    const std::string in(2 * i, ' ');
    expected += in + "  <after>\"" + std::to_string(i) + "\"</after>\n" + in + "</Script>\n";
  }
  EXPECT_EQ(text(*chain[0]), expected);

  writer_.number_document(chain[0].get(), 2, nullptr, nullptr, nullptr);
  std::string out;
  const int failure = writer_.stream_document(
      [&](std::string_view part) {
        if (out.size() > expected.size() / 2) return ENOSPC;
        out.append(part);
        return 0;
      },
      64);
  EXPECT_EQ(failure, ENOSPC);
  EXPECT_LT(out.size(), expected.size());
  EXPECT_EQ(out, expected.substr(0, out.size()));
  EXPECT_EQ(text(*chain[0]), expected);
}

// A sink that fails stops the text where it failed: nothing more is handed out, the rest of
// the objects are not walked, and the failure comes back. The writer goes on afterwards.
TEST_F(Writer, ASinkThatFailsStopsTheStream) {
  int walked = 0;
  struct counted_leaf : leaf_object {
    counted_leaf(tavex_base* parent, int& walked) : leaf_object(parent, "l"), walked_(walked) {}
    void write(xml_writer& w) const override {
      ++walked_;
      leaf_object::write(w);
    }
    int& walked_;
  };
  group_object root(nullptr, "root");
  for (int i = 0; i < 1000; ++i) root.items.push_back(new counted_leaf(&root, walked));
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(fail_at);
    writer_.number_document(&root, 2, nullptr, nullptr, nullptr);
    walked = 0;
    std::size_t parts = 0;
    const int failure = writer_.stream_document(
        [&](std::string_view) { return parts++ == fail_at ? ENOSPC : 0; }, 64);
    EXPECT_EQ(failure, ENOSPC);
    EXPECT_EQ(parts, fail_at + 1);
    EXPECT_LT(walked, 50);
    EXPECT_EQ(text(root), document_text(&root));
  }
}

}  // namespace
