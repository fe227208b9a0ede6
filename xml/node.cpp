// The element tree: ownership and the text form.
#include "xml/node.hpp"

#include <ostream>
#include <vector>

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
  // The children of each compound child are taken over before it is deleted, so that a tree
  // of any depth is destroyed without a call per level.
  std::vector<xml_node*> pending;
  pending.swap(children);
  while (!pending.empty()) {
    xml_node* node = pending.back();
    pending.pop_back();
    if (node != nullptr && node->kind() == node_kind::compound) {
      auto& inner = static_cast<xml_compound_node*>(node)->children;
      try {
        pending.insert(pending.end(), inner.begin(), inner.end());
        inner.clear();
      } catch (...) {
        // No memory to take them over: they go with their parent, one level deeper.
      }
    }
    delete node;
  }
}

void xml_compound_node::append_to(std::string& out, int depth, int indent) const {
  // By a stack of its own: an entry with `closing` set ends its element.
  struct entry {
    const xml_node* node;
    int depth;
    bool closing;
  };
  std::vector<entry> pending{{this, depth, false}};
  while (!pending.empty()) {
    const entry next = pending.back();
    pending.pop_back();
    if (next.node->kind() != node_kind::compound) {
      next.node->append_to(out, next.depth, indent);
      continue;
    }
    const auto& element = static_cast<const xml_compound_node&>(*next.node);
    if (next.closing) {
      if (!element.children.empty()) append_indentation(out, next.depth, indent);
      append_close(out, element);
      continue;
    }
    append_indentation(out, next.depth, indent);
    append_open(out, element);
    if (!element.children.empty()) out.push_back('\n');
    pending.push_back({&element, next.depth, true});
    for (auto it = element.children.rbegin(); it != element.children.rend(); ++it) {
      if (*it != nullptr) pending.push_back({*it, next.depth + 1, false});
    }
  }
}

}  // namespace tavex
