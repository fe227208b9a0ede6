/*
 * Parses a refused file again just to word the refusal: the file does not open, the parser failed
 * at some place, or the XML is sound and its root element is to blame.
 */
#include "parse_reason.hpp"

#include <fstream>
#include <memory>

#include "xml/parser.hpp"

namespace tavex_python {

std::string reason_not_a_model(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "it does not read as a model document";
  tavex::parse_diagnostic diagnostic;
  const std::unique_ptr<tavex::xml_node> tree(tavex::parse_document(in, &diagnostic));
  if (tree != nullptr) {
    return "not a model document: its root element <" + tree->name +
           "> is no model class, or holds no values of one";
  }
  // Positions count from 1 here; a line of 0 leaves the place out of the message.
  const std::string place = diagnostic.line > 0
                                ? "line " + std::to_string(diagnostic.line) + ", column " +
                                      std::to_string(diagnostic.column) + ": "
                                : "";
  return "not a model document: " + place + diagnostic.message;
}

}  // namespace tavex_python
