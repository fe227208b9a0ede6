// A document packed for the reader: the same elements, names and values as an element tree,
// in a fraction of its memory. Element names are stored once each and numbered, so the
// reader compares numbers where it looks children up by name; values are small records,
// made into value objects only when a reading constructor asks for them; every element's
// children, and every leaf's values, lie side by side in one arena that goes with the
// document in one sweep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "xml/block_arena.hpp"
#include "xml/node.hpp"
#include "xml/short_bytes.hpp"

namespace tavex {

struct packed_value {
  enum kind_code : std::uint8_t {
    string_value = 0,
    integer_value = 1,
    real_value = 2,
    borrowed_value = 3
  };
  kind_code kind;
  std::uint32_t length;  // of a string's text
  union {
    const char* text;          // string
    std::int32_t integer;      // integer
    double real;               // real
    const xml_data* borrowed;  // a value of an element tree read in place (may be null)
  };
};

struct packed_element {
  enum kind_code : std::uint8_t { none = 0, leaf = 1, compound = 2 };
  // The children (compound) or the values (leaf), side by side.
  const void* items;
  std::uint32_t count;
  std::int32_t ref_number;
  std::uint32_t name;  // number of the name in the document; `no_name` for a null child
  kind_code kind;      // `none` stands for a null child of an element tree

  static constexpr std::uint32_t no_name = UINT32_MAX;

  const packed_element* children() const { return static_cast<const packed_element*>(items); }
  const packed_value* values() const { return static_cast<const packed_value*>(items); }
};

class packed_document {
 public:
  packed_document();
  ~packed_document();
  packed_document(const packed_document&) = delete;
  packed_document& operator=(const packed_document&) = delete;

  // The root element; null when there is none.
  const packed_element* root() const { return root_; }
  // The number of a name, or no_name when no element of the document has it.
  std::uint32_t find_name(std::string_view name) const;
  std::string_view name(std::uint32_t number) const { return names_[number]; }
  // Whether the name numbered so is `name`.
  bool is(std::uint32_t number, std::string_view name) const {
    const std::string_view kept = names_[number];
    return kept.size() == name.size() && short_bytes::equal(kept.data(), name.data(), name.size());
  }
  std::size_t name_count() const { return names_.size(); }

  // Building (the parser, or packing an element tree).
  std::uint32_t intern(std::string_view name);
  const char* keep_text(std::string_view text);
  // A value object the document owns, for texts long enough that one copy fewer counts.
  const xml_data* keep_string_value(std::string_view text);
  template <class T>
  T* keep_array(const T* items, std::size_t count) {
    if (count == 0) return nullptr;
    auto* copy = static_cast<T*>(arena_.allocate(count * sizeof(T)));
    for (std::size_t i = 0; i < count; ++i) copy[i] = items[i];
    return copy;
  }
  void set_root(const packed_element& root);

 private:
  static std::size_t hash(std::string_view name);
  void grow_table();

  block_arena arena_;
  std::vector<std::string_view> names_;  // texts kept in the arena
  std::vector<std::uint32_t> table_;     // open addressing: name number + 1, 0 for empty
  std::vector<std::unique_ptr<xml_data>> owned_;
  const packed_element* root_ = nullptr;
};

// The document a text stream holds, packed; null when the text is not accepted (as
// parse_document decides).
std::unique_ptr<packed_document> parse_packed_document(std::istream& in);
// An element tree packed as it stands, its values borrowed from it; the tree must outlive
// the packed document. A null tree gives a document without root.
std::unique_ptr<packed_document> pack_tree(const xml_node* root);

}  // namespace tavex
