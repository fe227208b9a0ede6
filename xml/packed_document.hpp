// A document packed for the reader: the same elements, names and values as an element tree,
// in a fraction of its memory. Element names are stored once each and numbered, so the
// reader compares numbers where it looks children up by name; values are small records,
// made into value objects only when a reading constructor asks for them; every element's
// children, and every leaf's values, lie side by side in one arena that goes with the
// document in one sweep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/block_arena.hpp"
#include "xml/node.hpp"
#include "xml/short_bytes.hpp"
#include "xml/values.hpp"

namespace tavex {

// One value of a leaf as the reader takes it.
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
    const xml_data* borrowed;  // a value object kept whole (a long string; may be null)
  };
};

// A leaf's values lie one after another as bytes, in a few bytes each, however many a leaf
// holds: a code byte, then what its kind needs. Small integers are the code byte alone;
// other integers follow it as a variable-length number; a real that the scanner took from
// its decimal digits alone is kept as those digits and the power of ten (so it is the very
// same double when read), any other as its eight bytes; a short string's text follows its
// length. A value list that does not fit in what is left of an arena block goes on in
// another, to which a jump leads.
namespace packed_values {

enum code : std::uint8_t {
  jump = 0,              // the address where the values go on
  integer = 1,           // zigzag variable-length number
  real = 2,              // eight bytes
  decimal = 3,           // digits (variable length), then the power of ten as one byte
  negative_decimal = 4,  // the same, negated
  string = 5,            // length (variable length), then the bytes
  borrowed = 6,          // the address of a value object
  small_integer = 16,    // and up: the integer (code - small_integer)
};
constexpr int most_small_integer = 255 - small_integer;
// Bytes a jump takes, and the most a value other than a string takes.
constexpr std::size_t jump_size = 1 + sizeof(void*);
constexpr std::size_t most_number_size = 1 + 10 + 1;

inline const unsigned char* read_number(const unsigned char* at, std::uint64_t& n) {
  n = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = *at++;
    n |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return at;
  }
}

// The value at `at` (after any jump); returns where the next one begins.
inline const unsigned char* decode(const unsigned char* at, packed_value& v) {
  for (;;) {
    const unsigned char c = *at++;
    if (c >= small_integer) {
      v.kind = packed_value::integer_value;
      v.integer = c - small_integer;
      return at;
    }
    std::uint64_t n;
    switch (c) {
      case jump: {
        const unsigned char* next;
        std::memcpy(&next, at, sizeof next);
        at = next;
        continue;
      }
      case integer:
        at = read_number(at, n);
        v.kind = packed_value::integer_value;
        v.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(n >> 1) ^
                                              (0u - static_cast<std::uint32_t>(n & 1)));
        return at;
      case real:
        v.kind = packed_value::real_value;
        std::memcpy(&v.real, at, sizeof v.real);
        return at + sizeof v.real;
      case decimal:
      case negative_decimal: {
        at = read_number(at, n);
        const auto scale = static_cast<std::int8_t>(*at++);
        const double real = exact_decimal(n, scale);
        v.kind = packed_value::real_value;
        v.real = c == negative_decimal ? -real : real;
        return at;
      }
      case string:
        at = read_number(at, n);
        v.kind = packed_value::string_value;
        v.length = static_cast<std::uint32_t>(n);
        v.text = reinterpret_cast<const char*>(at);
        return at + n;
      default:
        v.kind = packed_value::borrowed_value;
        std::memcpy(&v.borrowed, at, sizeof v.borrowed);
        return at + sizeof v.borrowed;
    }
  }
}

}  // namespace packed_values

// An element in sixteen bytes: where its children or values are, how many, its name's
// number and kind. Few elements carry a ref number; one that does keeps it in front of its
// children or values, or in place of the address where it has none.
struct packed_element {
  // The children (compound), side by side, or the first byte of the values (leaf).
  const void* items;
  std::uint32_t count;
  std::uint32_t bits;  // the name's number, the kind and whether a ref number is kept

  // `no_name` stands for no name: one no element of the document has.
  static constexpr std::uint32_t no_name = (std::uint32_t{1} << 29) - 1;
  static constexpr std::uint32_t has_ref = std::uint32_t{1} << 31;
  // Bytes in front of the children of a compound element that carries a ref number, and in
  // front of the values of a leaf.
  static constexpr std::size_t compound_ref_room = 8, leaf_ref_room = 4;

  static packed_element make(std::uint32_t name, node_kind kind, bool with_ref) {
    packed_element e{};
    e.bits = (name & no_name) | static_cast<std::uint32_t>(kind) << 29 | (with_ref ? has_ref : 0);
    return e;
  }

  std::uint32_t name() const { return bits & no_name; }
  node_kind kind() const { return static_cast<node_kind>(bits >> 29 & 3); }
  std::int32_t ref_number() const {
    if ((bits & has_ref) == 0) return 0;
    std::int32_t ref;
    if (kind() == node_kind::compound) {
      std::memcpy(&ref, static_cast<const char*>(items) - compound_ref_room, sizeof ref);
    } else if (count == 0) {
      ref = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(items)));
    } else {
      std::memcpy(&ref, static_cast<const char*>(items) - leaf_ref_room, sizeof ref);
    }
    return ref;
  }
  // For an element without children or values: the ref number in place of the address.
  void keep_ref_in_place(std::int32_t ref) {
    items =
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(ref)));
  }

  const packed_element* children() const { return static_cast<const packed_element*>(items); }
  const unsigned char* values() const { return static_cast<const unsigned char*>(items); }
};
static_assert(sizeof(packed_element) == 16 || sizeof(void*) != 8);

// Where an element's start tag ("<") stands in the text: 1-based line and byte column. No
// two elements share one, so it also names the element.
struct element_place {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const element_place&, const element_place&) = default;
  friend auto operator<=>(const element_place&, const element_place&) = default;
};

// What the text of an element shows that its packed form does not keep, for a linter.
enum class text_note_kind : std::uint8_t {
  end_tag_differs,  // text: the end tag's name (the element's own name differs)
  attribute,        // text: the attribute's name, one other than "ref"
  second_ref,       // a second "ref" attribute
  octal,            // text: the number as written; value: what it reads as
  rounded,          // text: the number as written; value: what it reads as
  self_closing,     // the start tag is written "<name/>"
};
struct text_note {
  element_place element;  // the element it is about
  element_place at;       // where in the text
  text_note_kind kind;
  std::string text;
  double value = 0;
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

  // Kept only in a document parsed for a linter (keeps_places): where each element stands,
  // eight bytes an element beside its siblings, and the notes on the text, by element in
  // the order of the text.
  bool keeps_places() const { return keeps_places_; }
  element_place root_place() const { return root_place_; }
  element_place place_of(const packed_element& parent, std::size_t child) const {
    return reinterpret_cast<const element_place*>(parent.children() + parent.count)[child];
  }
  const std::vector<text_note>& notes() const { return notes_; }
  // Where some lines start in the text, in rising order, a few hundred lines apart: enough to
  // find any line again by reading a little of the text, not all of it before the line.
  struct line_mark {
    std::uint32_t line;
    std::uint64_t offset;  // of the line's first byte
  };
  const std::vector<line_mark>& line_marks() const { return line_marks_; }
  void add_line_mark(std::uint32_t line, std::uint64_t offset) {
    line_marks_.push_back({line, offset});
  }

  // Building (the parser, or packing an element tree).
  std::uint32_t intern(std::string_view name);
  const char* keep_text(std::string_view text);
  // A value object the document owns, for texts long enough that one copy fewer counts.
  const xml_data* keep_string_value(std::string_view text);
  // A leaf's values, added one by one between begin_values and end_values; nothing else
  // may be kept in the document meanwhile. end_values gives where they begin (null when
  // there are none); a ref number other than 0 is kept in front of them.
  void begin_values(std::int32_t ref = 0) {
    values_begin_ = nullptr;
    values_ref_ = ref;
  }
  void add_integer(std::int32_t value);
  void add_real(double value);
  void add_decimal(std::uint64_t digits, std::int32_t scale, bool negative);
  void add_string(std::string_view text);
  void add_borrowed(const xml_data* value);
  const void* end_values() { return values_begin_; }
  template <class T>
  T* keep_array(const T* items, std::size_t count) {
    if (count == 0) return nullptr;
    auto* copy = static_cast<T*>(arena_.allocate(count * sizeof(T)));
    for (std::size_t i = 0; i < count; ++i) copy[i] = items[i];
    return copy;
  }
  // An element's children, with its ref number (other than 0) in front of them.
  const packed_element* keep_children(const packed_element* children, std::size_t count,
                                      std::int32_t ref);
  // The same with the children's places behind them, in a document that keeps places.
  const packed_element* keep_children(const packed_element* children, const element_place* places,
                                      std::size_t count, std::int32_t ref);
  void set_root(const packed_element& root);
  void keep_places() { keeps_places_ = true; }
  void set_root_place(element_place place) { root_place_ = place; }
  void add_note(text_note note) { notes_.push_back(std::move(note)); }
  // Puts the notes in the order of their elements, each element's in the order they came.
  void sort_notes();

 private:
  static std::size_t hash(std::string_view name);
  void grow_table();
  // Room for a value of `size` bytes, a jump after it always left free.
  unsigned char* value_room(std::size_t size);
  unsigned char* values_begin_ = nullptr;
  std::int32_t values_ref_ = 0;

  block_arena arena_;
  std::vector<std::string_view> names_;  // texts kept in the arena
  std::vector<std::uint32_t> table_;     // open addressing: name number + 1, 0 for empty
  std::vector<std::unique_ptr<xml_data>> owned_;
  const packed_element* root_ = nullptr;
  bool keeps_places_ = false;
  element_place root_place_;
  std::vector<text_note> notes_;
  std::vector<line_mark> line_marks_;
};

}  // namespace tavex
