// The parser's builder of packed documents (parse_packed_document, what the reader reads):
// the same calls as tree_builder.hpp's, building small records instead of a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xml/module_error.hpp"
#include "xml/packed_document.hpp"
#include "xml/scanner.hpp"

namespace tavex {
// Only parser.cpp includes this: the builder is internal to the parser's one unit, where the
// compiler inlines its calls into the parser's states as it would the unit's own code (with
// external linkage it did not, and a tree parse took 4 % more instructions).
namespace {

// Builds a packed document: the same stacks, of small records; the texts of names and
// strings are kept in the document, numbers converted as they come.
class packed_builder {
 public:
  using result = std::unique_ptr<packed_document>;
  static constexpr std::size_t long_text = 256;

  packed_builder() : document_(std::make_unique<packed_document>()) {}

  // Keeps where each element stands, and the notes the parser adds: for a linter.
  void keep_places() { document_->keep_places(); }
  bool keeps_places() const { return document_->keeps_places(); }
  void line_mark(std::uint32_t line, std::uint64_t offset) {
    document_->add_line_mark(line, offset);
  }
  // The place of the element just opened, and its notes, where places are kept.
  void place(std::uint32_t line, std::uint32_t column) { tags_.back().place = {line, column}; }
  void note(text_note_kind kind, std::uint32_t line, std::uint32_t column, std::string_view text,
            double value = 0) {
    document_->add_note({tags_.back().place, {line, column}, kind, std::string(text), value});
  }

  void open(std::string_view name) {
    // Start tags come in the same order again and again (the children of every Frame, every
    // Body): the name that followed this one's predecessor last time is tried first.
    std::uint32_t number =
        previous_ < successor_.size() ? successor_[previous_] : packed_element::no_name;
    if (number == packed_element::no_name || !document_->is(number, name)) {
      number = document_->intern(name);
      if (previous_ != packed_element::no_name) {
        if (successor_.size() <= previous_)
          successor_.resize(previous_ + 1, packed_element::no_name);
        successor_[previous_] = number;
      }
    }
    previous_ = number;
    tags_.push_back({number, 0, children_.size(), {}});
  }
  std::string_view open_name() const { return document_->name(tags_.back().name); }
  void set_ref(std::int32_t ref) { tags_.back().ref_number = ref; }
  void add_value(const scanner& scan, bool negative) {
    if (value_count_++ == 0) document_->begin_values(tags_.back().ref_number);
    const int base = scan.number_base();
    if (base < 0) {
      // The text between the first and the last byte: for L"..." it keeps the opening quote.
      const std::string_view text = scan.text();
      const std::string_view inner = text.substr(1, text.size() - 2);
      if (inner.size() > long_text) {
        // Made into its value at once: the reader hands it out as it is, with no copy.
        document_->add_borrowed(document_->keep_string_value(inner));
      } else {
        document_->add_string(inner);
      }
    } else if (base > 0) {
      std::int32_t integer = scan.integer_value();
      // As xml_integer_data negates: the smallest value stays, without overflow.
      if (negative) integer = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(integer));
      document_->add_integer(integer);
    } else {
      std::uint64_t digits;
      std::int32_t scale;
      if (scan.decimal_parts(digits, scale)) {
        document_->add_decimal(digits, scale, negative);
      } else {
        document_->add_real(negative ? -scan.real_value() : scan.real_value());
      }
    }
  }
  void close_leaf() {
    const std::int32_t ref = tags_.back().ref_number;
    const element_place place = tags_.back().place;
    packed_element e = finish(node_kind::leaf, value_count_);
    if (value_count_ != 0) {
      e.items = document_->end_values();
    } else if (ref != 0) {
      e.keep_ref_in_place(ref);
    }
    value_count_ = 0;
    done(e, place);
  }
  void close_compound() {
    const std::size_t first = tags_.back().first_child;
    const std::int32_t ref = tags_.back().ref_number;
    const element_place place = tags_.back().place;
    packed_element e = finish(node_kind::compound, children_.size() - first);
    if (keeps_places()) {
      e.items =
          document_->keep_children(children_.data() + first, places_.data() + first, e.count, ref);
      places_.resize(first);
    } else {
      e.items = document_->keep_children(children_.data() + first, e.count, ref);
    }
    children_.resize(first);
    done(e, place);
  }
  result take_result() {
    if (keeps_places()) document_->sort_notes();
    return std::move(document_);
  }

 private:
  struct open_tag {
    std::uint32_t name;
    std::int32_t ref_number;
    std::size_t first_child;
    element_place place;  // where places are kept
  };

  packed_element finish(node_kind kind, std::size_t count) {
    if (count > UINT32_MAX) {
      throw module_error(error_code::too_many_items, "too many items in one element");
    }
    const open_tag& tag = tags_.back();
    packed_element e = packed_element::make(tag.name, kind, tag.ref_number != 0);
    e.count = static_cast<std::uint32_t>(count);
    tags_.pop_back();
    return e;
  }
  void done(const packed_element& e, element_place place) {
    if (tags_.empty()) {
      document_->set_root(e);
      document_->set_root_place(place);
    } else {
      children_.push_back(e);
      if (keeps_places()) places_.push_back(place);
    }
  }

  std::unique_ptr<packed_document> document_;
  std::uint32_t previous_ = packed_element::no_name;  // the name of the last start tag
  std::vector<std::uint32_t> successor_;              // by name: the one that followed it
  std::vector<open_tag> tags_;
  std::size_t value_count_ = 0;  // of the open value list
  std::vector<packed_element> children_;
  std::vector<element_place> places_;  // beside children_, where places are kept
};

}  // namespace
}  // namespace tavex
