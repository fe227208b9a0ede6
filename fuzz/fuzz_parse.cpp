// Arbitrary bytes through the parse path: no crash, leak or undefined behaviour, and the
// same outcome whatever the scanner's buffer size; an accepted tree prints as text that
// reads back and prints the same from then on; the packed builder accepts and refuses what
// the element-tree builder does, and builds the same elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "support/builder_compare.hpp"
#include "xml/parser.hpp"

namespace {

struct outcome {
  std::unique_ptr<tavex::xml_node> root;
  tavex::parse_diagnostic diagnostic;
  std::string text;  // the printed tree, or the diagnostic
};

outcome parse(const std::string& input, const tavex::parse_limits& limits) {
  std::istringstream in(input);
  outcome o;
  o.root.reset(tavex::parse_document(in, &o.diagnostic, limits));
  if (o.root) {
    o.root->append_to(o.text, 0, 2);
  } else {
    o.text = std::to_string(o.diagnostic.line) + ":" + std::to_string(o.diagnostic.column) + " " +
             o.diagnostic.message;
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const outcome whole = parse(input, {});
  // A buffer of a few bytes refills and grows inside nearly every token.
  tavex::parse_limits tiny;
  tiny.initial_buffer = 1 + size % 13;
  if (parse(input, tiny).text != whole.text) std::abort();
  if (!tavex::testing::builders_agree(input)) std::abort();
  if (whole.root) {
    // Reals print with six digits and a negative zero reads back as an integer, so the
    // first reprint may differ; after that the text is fixed.
    const outcome again = parse(whole.text, {});
    if (!again.root) std::abort();
    const outcome third = parse(again.text, {});
    if (!third.root || third.text != again.text) std::abort();
  }
  return 0;
}
