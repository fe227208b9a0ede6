// Parsing is reentrant: documents read on several threads at once come out exactly as
// read one after another. Run under ThreadSanitizer in CI, where a shared scanner buffer,
// parser stack or result slot would show as a data race.
#include <atomic>
#include <thread>

#include "reliability_support.hpp"
#include "support/document_compare.hpp"
#include "xml/parser.hpp"

namespace {

using namespace reliability;

// What one read gives: the written document (ref numbers renumbered in order of first
// appearance) and the element tree's text, or the parser's diagnostic.
struct outcome {
  std::string document;
  std::string tree;
  bool operator==(const outcome&) const = default;
};

outcome read_both(const std::string& text) {
  outcome o;
  if (const object_ptr root = read_text(text)) {
    o.document = tavex_test::comparable(write_text(root.get()));
  }
  std::istringstream in(text);
  tavex::parse_diagnostic diagnostic;
  const std::unique_ptr<tavex::xml_node> tree(tavex::parse_document(in, &diagnostic));
  if (tree) {
    tree->append_to(o.tree, 0, 2);
  } else {
    o.tree = std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) + " " +
             diagnostic.message;
  }
  return o;
}

// The examples, and variants that differ in what the reader and parser must do: cut short,
// a long string that grows the scanner's buffer, a scanner error, a syntax error.
std::vector<std::string> documents() {
  std::vector<std::string> texts;
  for (const fs::path& path : examples()) texts.push_back(read_file(path));
  const std::string first = texts.front();
  texts.push_back(first.substr(0, first.size() / 2));
  texts.push_back("<KinovarXMLFile><modelName>\"" + std::string(100000, 'm') +
                  "\"</modelName></KinovarXMLFile>");
  texts.push_back("<KinovarXMLFile><modelName>\"a\"</modelName>\n  </Other>");
  texts.push_back("<Frame ref = \"1\"><name>\"x\"</name></Frame><Frame></Frame>");
  return texts;
}

TEST(Threads, DocumentsParsedAtOnceComeOutAsParsedOneAfterAnother) {
  const std::vector<std::string> texts = documents();
  std::vector<outcome> expected;
  for (const std::string& text : texts) expected.push_back(read_both(text));
  ASSERT_FALSE(expected.front().document.empty());

  constexpr int thread_count = 8;
  constexpr int rounds = sanitized ? 4 : 25;
  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // Each thread starts at another document, so different documents overlap.
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          const std::size_t k = (i + static_cast<std::size_t>(t)) % texts.size();
          if (!(read_both(texts[k]) == expected[k])) ++mismatches;
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
