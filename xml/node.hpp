// The element tree: leaf elements hold values, compound elements hold child elements.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "xml/values.hpp"

namespace tavex {

// What an element holds: values (a leaf) or child elements (a compound). `none` stands
// where there is no element at all, as for a null child of an element tree.
enum class node_kind : std::uint8_t { none = 0, leaf = 1, compound = 2 };

class xml_node {
 public:
  TAVEX_NODE_MEMORY_OPERATORS
  xml_node(std::string name, std::int32_t ref) : name(std::move(name)), ref_number(ref) {}
  virtual ~xml_node() = default;
  xml_node(const xml_node&) = delete;
  xml_node& operator=(const xml_node&) = delete;

  virtual node_kind kind() const = 0;
  // Writes the element and everything below it at the given depth.
  virtual std::ostream& print(int depth, std::ostream& out, int indent) const;
  // Appends the same text to a string.
  virtual void append_to(std::string& out, int depth, int indent) const = 0;

  std::string name;
  std::int32_t ref_number;
};

class xml_terminal_node final : public xml_node {
 public:
  xml_terminal_node(std::string name, std::int32_t ref) : xml_node(std::move(name), ref) {}
  ~xml_terminal_node() override;
  node_kind kind() const override { return node_kind::leaf; }
  void append_to(std::string& out, int depth, int indent) const override;

  std::vector<xml_data*> values;  // owned
};

class xml_compound_node final : public xml_node {
 public:
  xml_compound_node(std::string name, std::int32_t ref) : xml_node(std::move(name), ref) {}
  ~xml_compound_node() override;
  node_kind kind() const override { return node_kind::compound; }
  void append_to(std::string& out, int depth, int indent) const override;

  std::vector<xml_node*> children;  // owned
};

// The leading decimal integer of a "ref" attribute text, saturated to 32 bits; 0 when none.
std::int32_t ref_number_of(std::string_view text);

}  // namespace tavex
