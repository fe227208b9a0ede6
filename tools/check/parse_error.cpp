#include "tools/check/parse_error.hpp"

#include "xml/parser.hpp"

namespace tavex::tool {

std::optional<diagnostic> parse_text(std::string_view text, std::unique_ptr<xml_node>* tree) {
  text_stream in(text);
  parse_diagnostic why;
  std::unique_ptr<xml_node> parsed(parse_document(in, &why));
  if (parsed) {
    if (tree != nullptr) *tree = std::move(parsed);
    return std::nullopt;
  }
  diagnostic error;
  error.level = severity::error;
  if (why.self_closing_line > 0) {
    const std::string& name = why.self_closing_name;
    error.at = {static_cast<std::uint32_t>(why.self_closing_line),
                static_cast<std::uint32_t>(why.self_closing_column)};
    error.message = "<" + name +
                    "/> is read as a start tag, whose element is never closed: the format has "
                    "no self-closing tags";
    error.hint = "write <" + name + "></" + name + "> for an empty element";
    return error;
  }
  if (why.line > 0) {
    error.at = {static_cast<std::uint32_t>(why.line), static_cast<std::uint32_t>(why.column)};
  }
  error.message = why.message.empty() ? "not a document" : why.message;
  return error;
}

}  // namespace tavex::tool
