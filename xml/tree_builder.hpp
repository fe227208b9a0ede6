// The parser's builder of element trees (parse_document). A builder is what the parser
// hands its reductions to: open(name) for a start tag, set_ref for its ref number,
// add_value for each value of a leaf, close_leaf or close_compound for its end tag, and
// take_result once the document is complete; packed_builder.hpp is the other one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "xml/node.hpp"
#include "xml/packed_document.hpp"
#include "xml/scanner.hpp"

namespace tavex {
// Only parser.cpp includes this: the builder is internal to the parser's one unit, where the
// compiler inlines its calls into the parser's states as it would the unit's own code (with
// external linkage it did not, and a tree parse took 4 % more instructions).
namespace {

// Builds an element tree: the open start tags (name and ref number), the values of the one
// value list that can be open at a time, and the children of all open element lists, each
// list marked by where it begins. An element takes its values or children in one allocation
// of the right size. Whatever is left when a parse fails is freed.
class tree_builder {
 public:
  using result = xml_node*;

  tree_builder() = default;
  tree_builder(const tree_builder&) = delete;
  tree_builder& operator=(const tree_builder&) = delete;
  ~tree_builder() {
    for (xml_data* v : values_) delete v;
    for (xml_node* n : children_) delete n;
    delete root_;
  }

  void open(std::string_view name) { tags_.push_back({std::string(name), 0, children_.size()}); }
  std::string_view open_name() const { return tags_.back().name; }
  void set_ref(std::int32_t ref) { tags_.back().ref_number = ref; }
  // An element tree keeps no places.
  void keep_places() {}
  bool keeps_places() const { return false; }
  void place(std::uint32_t, std::uint32_t) {}
  void line_mark(std::uint32_t, std::uint64_t) {}
  void note(text_note_kind, std::uint32_t, std::uint32_t, std::string_view, double = 0) {}
  void add_value(const scanner& scan, bool negative) {
    std::unique_ptr<xml_data> made(scan.make_value());
    if (negative) made->negate();
    values_.push_back(made.get());
    made.release();
  }
  void close_leaf() { done(finish<xml_terminal_node>(values_, 0)); }
  void close_compound() { done(finish<xml_compound_node>(children_, tags_.back().first_child)); }
  xml_node* take_result() { return std::exchange(root_, nullptr); }

 private:
  struct open_tag {
    std::string name;
    std::int32_t ref_number;
    std::size_t first_child;  // where its children begin in children_
  };

  // The innermost open element, made from its start tag and the items from `first` on.
  template <class Node, class Item>
  Node* finish(std::vector<Item*>& items, std::size_t first) {
    using difference = typename std::vector<Item*>::difference_type;
    std::vector<Item*> taken(items.begin() + static_cast<difference>(first), items.end());
    open_tag& tag = tags_.back();
    auto* node = new Node(std::move(tag.name), tag.ref_number);
    if constexpr (std::is_same_v<Node, xml_terminal_node>) {
      node->values.swap(taken);
    } else {
      node->children.swap(taken);
    }
    items.resize(first);
    tags_.pop_back();
    return node;
  }
  void done(xml_node* element) {
    std::unique_ptr<xml_node> owned(element);
    if (tags_.empty()) {
      root_ = owned.release();
    } else {
      children_.push_back(element);
      owned.release();
    }
  }

  std::vector<open_tag> tags_;
  std::vector<xml_data*> values_;    // of the open value list
  std::vector<xml_node*> children_;  // of all open element lists, innermost last
  xml_node* root_ = nullptr;
};

}  // namespace
}  // namespace tavex
