// Whether the element-tree builder and the packed builder agree on a text: both accept it
// or both refuse it, and an accepted document has the same elements in both, names, kinds,
// child and value counts and ref numbers alike.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "support/pack_tree.hpp"
#include "xml/node.hpp"
#include "xml/packed_document.hpp"
#include "xml/parser.hpp"

namespace tavex::testing {

inline bool same_packed(const packed_document& a, const packed_element* x, const packed_document& b,
                        const packed_element* y) {
  if (x == nullptr || y == nullptr) return x == y;
  const auto name = [](const packed_document& d, const packed_element& e) {
    return e.name() == packed_element::no_name ? std::string_view("\0", 1) : d.name(e.name());
  };
  if (name(a, *x) != name(b, *y) || x->kind() != y->kind() || x->count != y->count ||
      x->ref_number() != y->ref_number()) {
    return false;
  }
  if (x->kind() == node_kind::compound) {
    for (std::uint32_t i = 0; i < x->count; ++i) {
      if (!same_packed(a, x->children() + i, b, y->children() + i)) return false;
    }
  }
  return true;
}

inline bool builders_agree(const std::string& text) {
  std::istringstream tree_in(text), packed_in(text);
  const std::unique_ptr<xml_node> tree(parse_document(tree_in));
  const std::unique_ptr<packed_document> packed = parse_packed_document(packed_in);
  if ((tree != nullptr) != (packed != nullptr)) return false;
  if (!tree) return true;
  const std::unique_ptr<packed_document> from_tree = pack_tree(tree.get());
  return same_packed(*packed, packed->root(), *from_tree, from_tree->root());
}

}  // namespace tavex::testing
