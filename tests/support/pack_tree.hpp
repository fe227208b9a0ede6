// An element tree packed as it stands, its values borrowed from it (the tree must outlive
// the packed document; a null tree gives a document without root): the element-tree
// builder's result in the packed builder's form, so that the two can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "xml/node.hpp"
#include "xml/packed_document.hpp"

namespace tavex::testing {

inline std::unique_ptr<packed_document> pack_tree(const xml_node* root) {
  auto document = std::make_unique<packed_document>();
  if (root == nullptr) return document;
  // Depth first without recursion, however deep the tree: an element is packed once all
  // its children are, which then stand at the top of `done`.
  struct open {
    const xml_compound_node* node;
    std::size_t next;   // child to pack next
    std::size_t first;  // where its packed children begin in `done`
  };
  std::vector<open> stack;
  std::vector<packed_element> done;
  auto leaf_or_none = [&](const xml_node* node) {
    if (node == nullptr) {
      return packed_element::make(packed_element::no_name, node_kind::none, false);
    }
    const std::uint32_t name = document->intern(node->name);
    const std::int32_t ref = node->ref_number;
    // An element of neither kind is found by its name but read as neither.
    packed_element e = packed_element::make(
        name, node->kind() == node_kind::leaf ? node_kind::leaf : node_kind::none, ref != 0);
    const auto* values = node->kind() == node_kind::leaf
                             ? &static_cast<const xml_terminal_node*>(node)->values
                             : nullptr;
    if (values != nullptr && !values->empty()) {
      document->begin_values(ref);
      for (const xml_data* v : *values) document->add_borrowed(v);
      e.items = document->end_values();
      e.count = static_cast<std::uint32_t>(values->size());
    } else if (ref != 0) {
      e.keep_ref_in_place(ref);
    }
    return e;
  };
  auto visit = [&](const xml_node* node) {
    if (node != nullptr && node->kind() == node_kind::compound) {
      stack.push_back({static_cast<const xml_compound_node*>(node), 0, done.size()});
    } else {
      done.push_back(leaf_or_none(node));
    }
  };
  visit(root);
  while (!stack.empty()) {
    open& top = stack.back();
    if (top.next < top.node->children.size()) {
      const xml_node* child = top.node->children[top.next++];
      visit(child);
      continue;
    }
    const std::int32_t ref = top.node->ref_number;
    packed_element e =
        packed_element::make(document->intern(top.node->name), node_kind::compound, ref != 0);
    e.count = static_cast<std::uint32_t>(done.size() - top.first);
    e.items = document->keep_children(done.data() + top.first, e.count, ref);
    done.resize(top.first);
    done.push_back(e);
    stack.pop_back();
  }
  document->set_root(done.back());
  return document;
}

}  // namespace tavex::testing
