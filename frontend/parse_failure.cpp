/*
 * Parses a text held in memory once and turns the outcome into nothing or one failure with its
 * place. The text goes to the parser through a stream over its own characters. An accepted text
 * can still have its root element checked against the package, while a refused one has its
 * diagnostic reduced to a single message.
 */
#include "parse_failure.hpp"

#include <istream>
#include <memory>
#include <streambuf>

#include "parse_reason.hpp"
#include "xml/parser.hpp"

namespace tavex::frontend {

namespace {

// A text held in memory, read as a stream without a copy.
class text_stream : private std::streambuf, public std::istream {
 public:
  explicit text_stream(std::string_view text) : std::istream(this) {
    // setg wants a plain char*, but just a read area is set up, so the characters are not written
    // to; the text must outlive the stream.
    char* first = const_cast<char*>(text.data());
    setg(first, first, first + text.size());
  }
};

}  // namespace

std::optional<parse_failure> parse_failure_of(std::string_view text, const KDApplication* package,
                                              std::optional<std::string>* root_problem) {
  text_stream in(text);
  parse_diagnostic why;
  std::unique_ptr<xml_node> parsed(parse_document(in, &why));
  if (parsed) {
    if (root_problem != nullptr) *root_problem = frontend::root_problem(*parsed, package);
    return std::nullopt;
  }
  parse_failure failure;
  // Tested before the parser's own error: the element left open makes reading fail further on,
  // away from the tag that caused it.
  if (why.self_closing_line > 0) {
    const std::string& name = why.self_closing_name;
    failure.line = static_cast<std::uint32_t>(why.self_closing_line);
    failure.column = static_cast<std::uint32_t>(why.self_closing_column);
    failure.message = "<" + name +
                      "/> is read as a start tag, whose element is never closed: the format "
                      "has no self-closing tags";
    failure.hint = "write <" + name + "></" + name + "> for an empty element";
    return failure;
  }
  if (why.line > 0) {
    failure.line = static_cast<std::uint32_t>(why.line);
    failure.column = static_cast<std::uint32_t>(why.column);
  }
  failure.message = why.message.empty() ? "not a document" : why.message;
  return failure;
}

}  // namespace tavex::frontend
