// Trees a parse makes and objects made while a reading scope is open live in memory of their
// own, which goes back only when the last of them is deleted: parts taken out and kept,
// deleted after the rest, in any order, on other threads, stay whole until then.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/object_memory.hpp"
#include "support/test_objects.hpp"
#include "xml/block_arena.hpp"
#include "xml/parser.hpp"

namespace {

using namespace tavex_test;
using tavex::xml_compound_node;
using tavex::xml_node;
using tavex::xml_terminal_node;

std::string many_groups(int groups, int leaves) {
  std::string text = "<Group><name>\"root\"</name><items>";
  for (int g = 0; g < groups; ++g) {
    text += "<Group><name>\"g" + std::to_string(g) + "\"</name><items>";
    for (int l = 0; l < leaves; ++l) {
      text += "<Leaf ref = \"" + std::to_string(g * leaves + l + 1) + "\"><name>\"leaf\"</name>";
      text += "<position>" + std::to_string(l) + ",0.5,-2.25e-7</position></Leaf>";
    }
    text += "</items></Group>";
  }
  return text + "</items></Group>";
}

std::unique_ptr<xml_node> parse(const std::string& text) {
  std::istringstream in(text);
  return std::unique_ptr<xml_node>(tavex::parse_document(in));
}

TEST(TreeMemory, PartsTakenOutOutliveTheTreeOnAnyThread) {
  const std::string text = many_groups(40, 200);
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<xml_node> root = parse(text);
    ASSERT_NE(root, nullptr);
    // The groups' elements taken out of the tree, the tree deleted first.
    auto& items =
        static_cast<xml_compound_node&>(*static_cast<xml_compound_node&>(*root).children.at(1))
            .children;
    std::vector<xml_node*> taken(items.begin(), items.end());
    items.clear();
    root.reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = static_cast<std::size_t>(t); i < taken.size(); i += 4) {
          // Still whole: print it, then delete it.
          std::string printed;
          taken[i]->append_to(printed, 0, 2);
          EXPECT_NE(printed.find("-2.25e-07"), std::string::npos);
          delete taken[i];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
}

TEST(TreeMemory, ValuesMovedBetweenTreesAndTheHeapAreFreedOnce) {
  std::unique_ptr<xml_node> a = parse("<v>1,\"s\",2.5</v>");
  std::unique_ptr<xml_node> b = parse("<w>3</w>");
  ASSERT_TRUE(a && b);
  auto& from = static_cast<xml_terminal_node&>(*a).values;
  auto& to = static_cast<xml_terminal_node&>(*b).values;
  // A value of one parse into the other's tree, a heap value into a parsed tree, a parsed
  // value into a tree built by hand.
  to.push_back(from.back());
  from.pop_back();
  from.push_back(new tavex::xml_integer_data(7));
  xml_terminal_node built("x", 0);
  built.values.push_back(to.front());
  to.erase(to.begin());
  a.reset();
  std::string printed;
  b->append_to(printed, 0, 0);
  EXPECT_EQ(printed, "<w>2.5</w>\n");
  b.reset();
  printed.clear();
  built.append_to(printed, 0, 0);
  EXPECT_EQ(printed, "<x>3</x>\n");
}

struct releaser {
  void operator()(tavex_base* object) const { tavex_base::release(object); }
};
using owned = std::unique_ptr<tavex_base, releaser>;

// Large blocks are readied a part at a time as they fill: pieces that end a part, span
// two, or need more than one, and text written in place past a part's end, all keep what
// was written to them while the arena grows through several large blocks.
TEST(BlockArena, PiecesAcrossTheReadiedPartsOfLargeBlocksKeepTheirBytes) {
  tavex::block_arena arena;
  struct piece {
    unsigned char* at;
    std::size_t size;
  };
  std::vector<piece> pieces;
  const std::size_t sizes[] = {40, 3 << 20, 8, 1 << 20, 777, 5 << 20, 16};
  std::size_t total = 0;
  for (int i = 0; total < (std::size_t{40} << 20); ++i) {
    const std::size_t size = sizes[i % std::size(sizes)] + static_cast<std::size_t>(i % 5);
    unsigned char* at = nullptr;
    if (i % 3 == 0) {
      at = arena.room(size);
      std::memset(at, i & 0xff, size);
      arena.take(size);
    } else {
      at = static_cast<unsigned char*>(i % 2 ? arena.allocate(size) : arena.allocate_bytes(size));
      std::memset(at, i & 0xff, size);
    }
    pieces.push_back({at, size});
    total += size;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const piece& p = pieces[i];
    const auto byte = static_cast<unsigned char>(i & 0xff);
    ASSERT_EQ(p.at[0], byte) << "piece " << i;
    ASSERT_EQ(p.at[p.size / 2], byte) << "piece " << i;
    ASSERT_EQ(p.at[p.size - 1], byte) << "piece " << i;
  }
  EXPECT_GE(arena.reserved(), total);
}

TEST(ObjectMemory, ObjectsKeptFromAReadOutliveTheRestOnAnyThread) {
  const std::int64_t before = tavex::live_object_count();
  const std::string text = many_groups(30, 300);
  for (int round = 0; round < 3; ++round) {
    std::istringstream in(text);
    const tavex::object_reading_scope objects;
    xml_reader reader(test_registry());
    owned root(reader.read_document(in));
    ASSERT_NE(root, nullptr);
    // One leaf of every group kept, the model let go on another thread.
    std::vector<tavex_base*> kept;
    for (tavex_base* g : static_cast<group_object*>(root.get())->items) {
      kept.push_back(static_cast<group_object*>(g)->items.at(150)->retain());
    }
    std::thread([&] { root.reset(); }).join();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = static_cast<std::size_t>(t); i < kept.size(); i += 3) {
          const auto* leaf = static_cast<const leaf_object*>(kept[i]);
          EXPECT_EQ(leaf->name, "leaf");
          EXPECT_EQ(leaf->position[0], 150.0);
          tavex_base::release(kept[i]);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(tavex::live_object_count(), before);
}

}  // namespace
