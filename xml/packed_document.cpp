// The packed document: its name table and the building of its elements and values.
#include "xml/packed_document.hpp"

#include <algorithm>
#include <cstring>

#include "xml/module_error.hpp"
#include "xml/short_bytes.hpp"

namespace tavex {

namespace {

constexpr const char* empty_text = "";

}  // namespace

// The slot count starts at 64 and only ever doubles, so it stays a power of two. The probes rely
// on that: they wrap around with size - 1 as a bit mask.
packed_document::packed_document() : table_(64, 0) {}

packed_document::~packed_document() = default;

std::size_t packed_document::hash(std::string_view name) {
  return short_bytes::hash(name.data(), name.size());
}

// Probes slot by slot from the name's hash. An empty slot proves the name absent, since names are
// never removed and the table always keeps free slots.
std::uint32_t packed_document::find_name(std::string_view name) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
    const std::uint32_t entry = table_[i];
    if (entry == 0) return packed_element::no_name;
    if (is(entry - 1, name)) return entry - 1;
  }
}

std::uint32_t packed_document::intern(std::string_view name) {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash(name) & mask;
  for (;; i = (i + 1) & mask) {
    const std::uint32_t entry = table_[i];
    if (entry == 0) break;
    if (is(entry - 1, name)) return entry - 1;
  }
  const auto number = static_cast<std::uint32_t>(names_.size());
  // Numbers share a 32-bit word with the kind and the ref flag, and the largest 29-bit value is
  // reserved for no_name, so numbering stops short of it.
  if (number >= packed_element::no_name) {
    throw module_error(error_code::too_many_names, "too many element names in one document");
  }
  // The view must point at the arena copy, as the caller's text may be gone later. Slot i is still
  // the empty one where the probe ended; it takes number + 1 because 0 marks an empty slot, so
  // name 0 is stored as 1.
  names_.emplace_back(keep_text(name), name.size());
  table_[i] = number + 1;
  // At most half full, so that every probe ends soon.
  if (names_.size() * 2 > table_.size()) grow_table();
  return number;
}

// The 33rd name makes 66 > 64, so 64 slots become 128. Kept names are all distinct, so each goes
// into the first free slot without comparing. The old table stays whole until the swap.
void packed_document::grow_table() {
  std::vector<std::uint32_t> grown(table_.size() * 2, 0);
  const std::size_t mask = grown.size() - 1;
  for (std::uint32_t number = 0; number < names_.size(); ++number) {
    std::size_t i = hash(names_[number]) & mask;
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = number + 1;
  }
  table_.swap(grown);
}

const char* packed_document::keep_text(std::string_view text) {
  if (text.empty()) return empty_text;
  auto* copy = static_cast<char*>(arena_.allocate_bytes(text.size()));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

const xml_data* packed_document::keep_string_value(std::string_view text) {
  owned_.reserve(owned_.size() + 1);
  owned_.push_back(std::make_unique<xml_string_data>(std::string(text)));
  return owned_.back().get();
}

// Returns room without taking it: the caller writes its value, then takes just the bytes used. A
// value must be taken before the next call, or that one would overwrite it.
unsigned char* packed_document::value_room(std::size_t size) {
  const std::size_t need = size + packed_values::jump_size;
  if (values_begin_ == nullptr) {
    if (values_ref_ == 0) {
      values_begin_ = arena_.room(need);
    } else {
      // The ref number and the first value are asked for together so that they lie in one block:
      // ref_number() looks exactly four bytes before the values. The bytes may be unaligned, hence
      // memcpy.
      unsigned char* at = arena_.room(packed_element::leaf_ref_room + need);
      std::memcpy(at, &values_ref_, sizeof values_ref_);
      arena_.take(packed_element::leaf_ref_room);
      values_begin_ = at + packed_element::leaf_ref_room;
    }
    return values_begin_;
  }
  if (arena_.has_room(need)) return arena_.room(need);
  // The list goes on in a new block: the jump takes the room left after the last value.
  unsigned char* jump = arena_.room(packed_values::jump_size);
  // This fits in the current block because every earlier call asked for jump_size bytes beyond its
  // value. The jump's address is fetched before the next room, which lies elsewhere.
  arena_.take(packed_values::jump_size);
  unsigned char* next = arena_.room(need);
  jump[0] = packed_values::jump;
  std::memcpy(jump + 1, &next, sizeof next);
  return next;
}

namespace {

// Writes n as a variable-length number; returns the bytes written (at most ten).
std::size_t put_number(unsigned char* at, std::uint64_t n) {
  std::size_t size = 0;
  // Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
  // Zero still writes one byte.
  do {
    const auto byte = static_cast<unsigned char>(n & 0x7f);
    n >>= 7;
    at[size++] = n != 0 ? byte | 0x80 : byte;
  } while (n != 0);
  return size;
}

}  // namespace

void packed_document::add_integer(std::int32_t value) {
  // 0 to 239 fit in the code byte: 5 is stored as 21, 239 as 255.
  if (value >= 0 && value <= packed_values::most_small_integer) {
    *value_room(1) = static_cast<unsigned char>(packed_values::small_integer + value);
    arena_.take(1);
    return;
  }
  const auto bits = static_cast<std::uint32_t>(value);
  unsigned char* at = value_room(packed_values::most_number_size);
  at[0] = packed_values::integer;
  // Zigzag puts the sign in the lowest bit so that small negatives stay short: -1 becomes 1, -3
  // becomes 5, 240 becomes 480.
  arena_.take(1 + put_number(at + 1, (bits << 1) ^ (0u - (bits >> 31))));
}

void packed_document::add_real(double value) {
  unsigned char* at = value_room(1 + sizeof value);
  at[0] = packed_values::real;
  std::memcpy(at + 1, &value, sizeof value);
  arena_.take(1 + sizeof value);
}

// The sign lives in the code byte, so a negative zero survives. The scale must fit in a signed
// byte, which is how decode reads it back.
void packed_document::add_decimal(std::uint64_t digits, std::int32_t scale, bool negative) {
  unsigned char* at = value_room(packed_values::most_number_size);
  at[0] = negative ? packed_values::negative_decimal : packed_values::decimal;
  const std::size_t size = 1 + put_number(at + 1, digits);
  at[size] = static_cast<unsigned char>(static_cast<std::int8_t>(scale));
  arena_.take(size + 1);
}

void packed_document::add_string(std::string_view text) {
  // Ten bytes is the longest length prefix; a five-byte text takes only 1 + 1 + 5.
  unsigned char* at = value_room(1 + 10 + text.size());
  at[0] = packed_values::string;
  const std::size_t size = 1 + put_number(at + 1, text.size());
  if (!text.empty()) std::memcpy(at + size, text.data(), text.size());
  arena_.take(size + text.size());
}

// Stores the address alone, so the object must live as long as the values are read; one from
// keep_string_value does, being held in owned_.
void packed_document::add_borrowed(const xml_data* value) {
  unsigned char* at = value_room(1 + sizeof value);
  at[0] = packed_values::borrowed;
  std::memcpy(at + 1, &value, sizeof value);
  arena_.take(1 + sizeof value);
}

const packed_element* packed_document::keep_children(const packed_element* children,
                                                     std::size_t count, std::int32_t ref) {
  if (ref == 0) return keep_array(children, count);
  // Eight bytes go in front for a four-byte ref number, which keeps the records aligned. With a
  // count of 0 the room is still made, so ref_number() finds it.
  char* at = static_cast<char*>(
      arena_.allocate(packed_element::compound_ref_room + count * sizeof(packed_element)));
  std::memcpy(at, &ref, sizeof ref);
  auto* copy = reinterpret_cast<packed_element*>(at + packed_element::compound_ref_room);
  for (std::size_t i = 0; i < count; ++i) copy[i] = children[i];
  return copy;
}

const packed_element* packed_document::keep_children(const packed_element* children,
                                                     const element_place* places, std::size_t count,
                                                     std::int32_t ref) {
  if (count == 0) return nullptr;
  const std::size_t room = ref == 0 ? 0 : packed_element::compound_ref_room;
  char* at = static_cast<char*>(
      arena_.allocate(room + count * (sizeof(packed_element) + sizeof(element_place))));
  if (ref != 0) std::memcpy(at, &ref, sizeof ref);
  auto* copy = reinterpret_cast<packed_element*>(at + room);
  std::memcpy(static_cast<void*>(copy), children, count * sizeof(packed_element));
  // Places follow the last record, where place_of looks for them: with three 16-byte records,
  // child i's place is at byte 48 + 8 * i.
  std::memcpy(static_cast<void*>(copy + count), places, count * sizeof(element_place));
  return copy;
}

void packed_document::sort_notes() {
  // A parent's note can come after its children's, as for an end tag. The stable sort by start tag
  // position moves it ahead and leaves one element's notes in their order.
  std::stable_sort(notes_.begin(), notes_.end(),
                   [](const text_note& a, const text_note& b) { return a.element < b.element; });
}

void packed_document::set_root(const packed_element& root) {
  root_ = keep_array(&root, 1);
}

}  // namespace tavex
