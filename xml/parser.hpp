// Parses one document from a text stream: into an element tree, the dialect's public form,
// or into a packed document, the form the reader reads.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include "xml/node.hpp"
#include "xml/packed_document.hpp"

namespace tavex {

class read_observer;

// Where and why a parse failed; filled only when a parse fails.
struct parse_diagnostic {
  int line = 0;    // 1-based line of the offending token, 0 when unknown
  int column = 0;  // 1-based column of its first byte
  std::string message;
  // The first start tag before the failure written "<name/>": the format reads it as a start
  // tag whose element goes on, often why the text fails. Line 0 when there is none.
  int self_closing_line = 0;
  int self_closing_column = 0;
  std::string self_closing_name;
};

// The root element of the document, owned by the caller, or null when the text is not
// accepted. Reentrant: every call has its own scanner and parser state.
xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic = nullptr);

// The document a text stream holds, packed; null when the text is not accepted (as
// parse_document decides). A document with more items in one element, or more distinct
// element names, than a packed document counts throws a module_error. An observer is told
// of the attributes the document does not keep and of the real literals their numbers do
// not hold, with their lines and columns, as they are met (also in a text that then fails
// to parse).
// With keep_places, the document also keeps where each element stands and the notes on
// the text a linter reports (packed_document::keeps_places).
std::unique_ptr<packed_document> parse_packed_document(std::istream& in,
                                                       read_observer* observer = nullptr,
                                                       bool keep_places = false);

// The parser's shift-reduce stack, as far as what may be written depends on it: it holds
// at most `entries` entries (the shift that would fill it to one more ends the parse), and
// an element's tags take `element_tags` entries above those below its start tag, one more
// with content or an attribute, two more with several attributes.
struct parser_stack {
  static constexpr std::size_t entries = 9999;
  static constexpr std::size_t element_tags = 4;
};

// Buffer sizes of one parse. The defaults are the file format's; tests use small ones to
// reach buffer growth and the too-long-token failure with small inputs.
struct parse_limits {
  std::size_t token_buffer = 2147483647;  // bytes the scanner's buffer may grow to
  std::size_t initial_buffer = 16384;     // bytes it starts with
};
xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic,
                         const parse_limits& limits);

}  // namespace tavex
