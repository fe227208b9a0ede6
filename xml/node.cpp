// The element tree: ownership and the text form.
#include "xml/node.hpp"

#include <ostream>

namespace tavex {

namespace {

// Depth 2 with indent 4 adds 8 spaces. Zero or negative arguments add nothing, which also keeps
// the casts from wrapping to huge counts.
void append_indentation(std::string& out, int depth, int indent) {
  if (depth > 0 && indent > 0) {
    out.append(static_cast<std::size_t>(depth) * static_cast<std::size_t>(indent), ' ');
  }
}

// "<name" and, when the element has a ref number, ` ref = "N"`.
void append_open(std::string& out, const xml_node& node) {
  out.push_back('<');
  out.append(node.name);
  if (node.ref_number != 0) {
    out.append(" ref = \"");
    xml_integer_data(node.ref_number).append_to(out);
    out.push_back('"');
  }
  out.push_back('>');
}

// The line end belongs to the closing tag, so siblings need no separator between them.
void append_close(std::string& out, const xml_node& node) {
  out.append("</");
  out.append(node.name);
  out.append(">\n");
}

}  // namespace

std::int32_t ref_number_of(std::string_view text) {
  return parse_integer(text, 10);
}

// The virtual append_to builds the text of the whole subtree in memory first; the stream then gets
// it in one write.
std::ostream& xml_node::print(int depth, std::ostream& out, int indent) const {
  std::string text;
  append_to(text, depth, indent);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return out.flush();
}

xml_terminal_node::~xml_terminal_node() {
  for (xml_data* v : values) delete v;
}

void xml_terminal_node::append_to(std::string& out, int depth, int indent) const {
  append_indentation(out, depth, indent);
  append_open(out, *this);
  bool first = true;
  for (const xml_data* v : values) {
    if (!first) out.push_back(',');
    first = false;
    // A null value still keeps its comma, so 1, null, 3 comes out as 1,,3 and later values hold
    // their positions.
    if (v) v->append_to(out);
  }
  append_close(out, *this);
}

xml_compound_node::~xml_compound_node() {
  // Each child deletes its own children in turn, so a child kept elsewhere must be taken out of
  // the vector first.
  for (xml_node* child : children) delete child;
}

void xml_compound_node::append_to(std::string& out, int depth, int indent) const {
  append_indentation(out, depth, indent);
  append_open(out, *this);
  // Without children both tags share one line. Null children are skipped, but a list of nothing
  // else still breaks the line.
  if (!children.empty()) {
    out.push_back('\n');
    for (const xml_node* child : children) {
      if (child) child->append_to(out, depth + 1, indent);
    }
    append_indentation(out, depth, indent);
  }
  append_close(out, *this);
}

}  // namespace tavex
