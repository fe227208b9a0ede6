// Writing model objects. The objects are walked twice. The ref numbers cannot be known
// until every object has written itself, so the first walk makes no text: it notes each
// element that may carry a number and which object it stands for, follows the parser's
// stack, and meets every failure the document can cause; then the objects both written in
// full and referred to are numbered in the order their full elements come in the text (a
// sort of the notes by address finds each object's elements).
// The second walk writes the text, in the form the element tree prints (so the bytes are
// those the tree would print) with the numbers in place, into one block of memory that is
// handed out each time it fills.
#include "xml/writer.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "base/tavex_base.hpp"
#include "xml/doctype_parts.hpp"
#include "xml/module_error.hpp"
#include "xml/parser.hpp"

namespace tavex {

namespace {

const char* element_name_of(const tavex_base* object) {
  const char* name = object->element_name();
  return name != nullptr ? name : "";
}

// ` ref = "N"`, at `out` (room for 24 bytes); its length.
std::size_t attribute_text(char* out, std::int32_t number) {
  constexpr std::string_view head = " ref = \"";
  std::memcpy(out, head.data(), head.size());
  char* end = std::to_chars(out + head.size(), out + 22, number).ptr;
  *end++ = '"';
  return static_cast<std::size_t>(end - out);
}

constexpr std::string_view spaces =
    "                                                                "
    "                                                                ";

}  // namespace

struct xml_writer::open_element {
  std::size_t name_at;  // in names_
  std::size_t name_size;
  std::size_t serial;
  std::size_t base;    // parser stack entries below its start tag
  std::uint32_t site;  // 1 + its index in sites_, or 0 when it can carry no number
  bool has_child;      // in the text: its line end after '>' is written
  bool counted_child;  // for the parser's stack: a child is complete
};

struct xml_writer::ref_site {
  std::int32_t number = 0;       // 0: no attribute
  std::uint32_t empty_base = 0;  // 1 + stack entries below it, for an element left empty
};

struct xml_writer::shared_use {
  const tavex_base* object;
  std::uint32_t site;
  bool definition;
};

// Starts every document clean; when one fails, nothing of it stays.
class xml_writer::document_scope {
 public:
  document_scope(xml_writer& writer, int indent) : writer_(writer) {
    writer_.start_document(indent);
  }
  document_scope(const document_scope&) = delete;
  document_scope& operator=(const document_scope&) = delete;
  ~document_scope() {
    if (!done_) writer_.reset();
  }
  void done() { done_ = true; }

 private:
  xml_writer& writer_;
  bool done_ = false;
};

xml_writer::xml_writer() {
  reset();
}

xml_writer::~xml_writer() {
  drop_kept_calls(0);
}

void xml_writer::reset() {
  objects_.clear();
  in_write_ = false;
  keeping_ = false;
  inline_depth_ = 0;
  drop_kept_calls(0);
  kept_text_.clear();
  kept_reals_.clear();
  text_memory_ = std::make_unique<block_arena>();
  block_ = cursor_ = limit_ = nullptr;
  indent_ = 0;
  open_.clear();
  has_root_ = false;
  leaf_open_ = false;
  leaf_name_at_ = 0;
  leaf_values_ = 0;
  serial_ = 0;
  names_.clear();
  mode_ = text_mode::counted;
  sink_ = nullptr;
  sink_failure_ = 0;
  stream_site_ = 0;
  numbered_ = {};
  sites_.clear();
  uses_.clear();
  entries_ = 1;
  deepest_ = 0;
  most_entries_ = 0;
}

void xml_writer::start_document(int indent) {
  reset();
  indent_ = indent;
}

void xml_writer::put_in_new_block(const char* data, std::size_t size) {
  if (mode_ == text_mode::counted) {
    // Nothing of the text is wanted: the one block is written over again.
    cursor_ = block_;
    if (size <= static_cast<std::size_t>(limit_ - block_)) {
      std::memcpy(cursor_, data, size);
      cursor_ += size;
    }
    return;
  }
  hand_out_block();
  const auto room = static_cast<std::size_t>(limit_ - block_);
  for (; size > room; data += room, size -= room) hand_out(data, room);
  std::memcpy(cursor_, data, size);
  cursor_ += size;
}

void xml_writer::put_indentation(std::size_t depth) {
  if (depth == 0 || indent_ <= 0) return;
  std::size_t n = depth * static_cast<std::size_t>(indent_);
  // Sixteen spaces at a time, the last store running past the indentation into room that
  // the text after it overwrites.
  if (static_cast<std::size_t>(limit_ - cursor_) >= n + 16) {
    char* end = cursor_ + n;
    for (char* p = cursor_; p < end; p += 16) std::memcpy(p, spaces.data(), 16);
    cursor_ = end;
    return;
  }
  while (n > 0) {
    const std::size_t part = std::min(n, spaces.size());
    put(spaces.data(), part);
    n -= part;
  }
}

void xml_writer::refuse_open_leaf(const char* operation) const {
  throw std::logic_error(std::string(operation) + " while the leaf " + quoted(leaf_name()) +
                         " is open");
}

// The element about to begin is a child of the innermost open one: that one's line end.
inline void xml_writer::child_begins() {
  if (open_.empty()) return;
  open_element& parent = open_.back();
  if (!parent.has_child) {
    parent.has_child = true;
    put('\n');
  }
}

// ---------------------------------------------------------------------------------------------

void xml_writer::begin_leaf(std::string_view name) {
  if (keeping_) return keep(kept_call::kind::begin_leaf, name);
  require_no_open_leaf("begin_leaf");
  if (mode_ != text_mode::counted) {
    child_begins();
    put_leaf_start(name);
  }
  leaf_name_at_ = names_.size();
  names_.append(name);
  leaf_open_ = true;
  leaf_values_ = 0;
}

void xml_writer::value_begins() {
  if (!leaf_open_) throw std::logic_error("add_value with no open leaf");
  if (leaf_values_++ != 0 && mode_ != text_mode::counted) put(',');
}

void xml_writer::add_value(xml_data* value) {
  std::unique_ptr<xml_data> owned(value);
  if (keeping_) {
    keep(kept_call::kind::add_value, {}, {}, {}, value);
    owned.release();
    return;
  }
  if (!leaf_open_) throw std::logic_error("add_value with no open leaf");
  if (value == nullptr) {
    // The value helpers give null only when memory ran out; a document missing the value
    // would be reported as written.
    throw std::bad_alloc();
  }
  if (value->kind() == value_kind::real) {
    // A NaN has no text form that reads back.
    const auto* real = dynamic_cast<const xml_real_data*>(value);
    if (real != nullptr) {
      add_real(real->value);
      return;
    }
  }
  value_begins();
  scratch_.clear();
  value->append_to(scratch_);
  put(scratch_);
}

void xml_writer::add_real(double value) {
  if (keeping_) return keep(kept_call::kind::add_real, {}, {}, {}, nullptr, value);
  if (!leaf_open_) throw std::logic_error("add_value with no open leaf");
  // A NaN has no text form that reads back.
  if (std::isnan(value))
    throw module_error(error_code::nan_value, "cannot write NaN in element " + quoted(leaf_name()));
  value_begins();
  if (mode_ == text_mode::counted) return;
  char text[32];
  put(text, static_cast<std::size_t>(format_real(text, value) - text));
}

void xml_writer::add_string(std::string_view text) {
  if (keeping_) return keep(kept_call::kind::add_string, {}, text);
  value_begins();
  if (mode_ == text_mode::counted) return;
  if (reads_back_plain(text)) {
    put('"');
    put(text);
    put('"');
    return;
  }
  scratch_.clear();
  append_quoted(scratch_, text);
  put(scratch_);
}

void xml_writer::end_leaf() {
  if (keeping_) return keep(kept_call::kind::end_leaf);
  if (!leaf_open_) throw std::logic_error("end_leaf with no open leaf");
  const std::string_view name = leaf_name();
  if (open_.empty()) {
    throw std::logic_error("end_leaf of " + quoted(name) + " with no open compound element");
  }
  if (mode_ != text_mode::counted) put_leaf_end(name);
  names_.resize(leaf_name_at_);
  if (mode_ == text_mode::counted) leaf_ends(leaf_values_ != 0);
  leaf_open_ = false;
}

// For the parser's stack: the leaf's start tag entry, and its value list when it has one.
// Only in the first walk: the second, which writes the text, has nothing more to learn.
void xml_writer::leaf_ends(bool has_values) {
  deepest_ = std::max(deepest_, open_.size() + 1);
  most_entries_ =
      std::max(most_entries_, entries_ + parser_stack::element_tags + (has_values ? 1 : 0));
  open_element& parent = open_.back();
  if (!parent.counted_child) {
    parent.counted_child = true;
    ++entries_;
  }
}

// Room at the cursor for a whole leaf whose values take at most `values_size` bytes: its
// indentation and start tag written there (the indentation sixteen spaces at a time), and
// where its values go; null when the block has no such room.
inline char* xml_writer::leaf_in_place(std::string_view name, std::size_t values_size) {
  const std::size_t indentation =
      indent_ > 0 ? open_.size() * static_cast<std::size_t>(indent_) : 0;
  const std::size_t most = indentation + 16 + 2 * name.size() + 5 + values_size;
  if (static_cast<std::size_t>(limit_ - cursor_) < most) return nullptr;
  char* at = cursor_;
  for (std::size_t i = 0; i < indentation; i += 16) std::memcpy(at + i, spaces.data(), 16);
  at += indentation;
  *at++ = '<';
  short_bytes::copy(at, name.data(), name.size());
  at += name.size();
  *at++ = '>';
  return at;
}

// The end tag of a leaf written in place, its values ending at `at`.
inline void xml_writer::leaf_in_place_ends(char* at, std::string_view name) {
  *at++ = '<';
  *at++ = '/';
  short_bytes::copy(at, name.data(), name.size());
  at += name.size();
  *at++ = '>';
  *at++ = '\n';
  cursor_ = at;
}

void xml_writer::put_leaf_start(std::string_view name) {
  put_indentation(open_.size());
  put('<');
  put(name);
  put('>');
}

void xml_writer::put_leaf_end(std::string_view name) {
  put("</");
  put(name);
  put(">\n");
}

void xml_writer::write_leaf(std::string_view name, std::span<const double> values) {
  if (keeping_) return keep(kept_call::kind::reals_leaf, name, {}, values);
  require_no_open_leaf("begin_leaf");
  for (const double value : values) {
    if (std::isnan(value)) {
      throw module_error(error_code::nan_value, "cannot write NaN in element " + quoted(name));
    }
  }
  if (open_.empty()) {
    throw std::logic_error("end_leaf of " + quoted(name) + " with no open compound element");
  }
  if (mode_ != text_mode::counted) {
    child_begins();
    // A real takes at most 32 bytes, and its comma.
    if (char* at = leaf_in_place(name, 33 * values.size())) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) *at++ = ',';
        at = format_real(at, values[i]);
      }
      leaf_in_place_ends(at, name);
    } else {
      put_leaf_start(name);
      char text[32];
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) put(',');
        put(text, static_cast<std::size_t>(format_real(text, values[i]) - text));
      }
      put_leaf_end(name);
    }
  }
  if (mode_ == text_mode::counted) leaf_ends(!values.empty());
}

void xml_writer::write_leaf(std::string_view name, std::string_view text) {
  if (keeping_) return keep(kept_call::kind::text_leaf, name, text);
  require_no_open_leaf("begin_leaf");
  if (open_.empty()) {
    throw std::logic_error("end_leaf of " + quoted(name) + " with no open compound element");
  }
  if (mode_ != text_mode::counted) {
    child_begins();
    const bool plain = reads_back_plain(text);
    if (char* at = plain ? leaf_in_place(name, text.size() + 2) : nullptr) {
      *at++ = '"';
      short_bytes::copy(at, text.data(), text.size());
      at += text.size();
      *at++ = '"';
      leaf_in_place_ends(at, name);
    } else {
      put_leaf_start(name);
      if (plain) {
        put('"');
        put(text);
        put('"');
      } else {
        scratch_.clear();
        append_quoted(scratch_, text);
        put(scratch_);
      }
      put_leaf_end(name);
    }
  }
  if (mode_ == text_mode::counted) leaf_ends(true);
}

void xml_writer::begin_element(std::string_view name) {
  if (keeping_) return keep(kept_call::kind::begin_element, name);
  require_no_open_leaf("begin_element");
  open_compound(name, false, nullptr, false);
}

void xml_writer::end_element() {
  if (keeping_) return keep(kept_call::kind::end_element);
  require_no_open_leaf("end_element");
  if (open_.empty()) throw std::logic_error("end_element with no open element");
  close_compound();
}

void xml_writer::open_compound(std::string_view name, bool shareable, const tavex_base* object,
                               bool definition) {
  if (open_.empty()) {
    // The one element without a parent, the document's root. A second one would have no
    // place in the document.
    if (has_root_) throw std::logic_error("a second top-level element " + quoted(name));
    has_root_ = true;
  } else if (mode_ != text_mode::counted) {
    child_begins();
  }
  if (mode_ != text_mode::counted) {
    put_indentation(open_.size());
    put('<');
    put(name);
  }
  const std::size_t name_at = names_.size();
  names_.append(name);
  std::uint32_t site = 0;
  if (shareable && mode_ == text_mode::streamed) {
    // The first walk numbered this place; it must stand for the same object again.
    if (stream_site_ >= uses_.size() || uses_[stream_site_].object != object ||
        uses_[stream_site_].definition != definition) {
      throw std::logic_error("the objects wrote a different document the second time, at " +
                             quoted(name));
    }
    site = static_cast<std::uint32_t>(++stream_site_);
    if (const std::int32_t number = sites_[site - 1].number; number != 0) {
      char attribute[24];
      put(attribute, attribute_text(attribute, number));
    }
  } else if (shareable) {
    sites_.push_back(*text_memory_, {});
    site = static_cast<std::uint32_t>(sites_.size());
    uses_.push_back(*text_memory_, {object, site - 1, definition});
  }
  open_.push_back({name_at, name.size(), serial_++, entries_, site, false, false});
  if (mode_ != text_mode::counted) {
    put('>');
    return;
  }
  ++entries_;
  deepest_ = std::max(deepest_, open_.size());
}

void xml_writer::close_compound() {
  const open_element e = open_.back();
  if (mode_ != text_mode::counted) {
    // The text only: the first walk has followed the parser's stack.
    if (e.has_child) put_indentation(open_.size() - 1);
    put("</");
    put(names_.data() + e.name_at, e.name_size);
    put(">\n");
    names_.resize(e.name_at);
    open_.pop_back();
    return;
  }
  names_.resize(e.name_at);
  // For the parser's stack: an element with a child takes five entries for its tags, an
  // empty one four, or five when its start tag carries a number, which is known only once
  // the document is numbered.
  if (e.counted_child) {
    most_entries_ = std::max(most_entries_, e.base + parser_stack::element_tags + 1);
  } else if (e.site != 0) {
    // Held short, and saturated above the parser's bound: what it cannot hold is too deep.
    static_assert(parser_stack::entries + 1 < std::uint32_t(-1));
    sites_[e.site - 1].empty_base =
        static_cast<std::uint32_t>(std::min<std::size_t>(e.base + 1, parser_stack::entries + 1));
  } else {
    most_entries_ = std::max(most_entries_, e.base + parser_stack::element_tags);
  }
  entries_ -= e.counted_child ? 2 : 1;
  open_.pop_back();
  if (!open_.empty() && !open_.back().counted_child) {
    open_.back().counted_child = true;
    ++entries_;
  }
}

void xml_writer::write_object(const tavex_base* object) {
  if (object == nullptr) throw std::logic_error("write_object of a null object");
  // Once the text is not wanted any more, what remains of the walk is cut short here.
  if (sink_failure_ != 0) return;
  if (in_write_ && !keeping_ && inline_depth_ < most_inline_children) {
    // A child of a write not far from the first: written at once, the running write
    // waiting for it, which spares keeping what that write asks for after it. The depth
    // is bounded, so the call stack is too.
    require_no_open_leaf("write_object");
    struct nesting {
      int& depth;
      explicit nesting(int& d) : depth(++d) {}
      nesting(const nesting&) = delete;
      nesting& operator=(const nesting&) = delete;
      ~nesting() { --depth; }
    } inline_child(inline_depth_);
    write_objects(object);
    in_write_ = true;
    keeping_ = false;
    return;
  }
  if (in_write_) {
    // A child further down: written once the running write has returned, and with it
    // whatever that write asks for after it.
    keep(kept_call::kind::object, {}, {}, {}, object);
    keeping_ = true;
    return;
  }
  require_no_open_leaf("write_object");
  write_objects(object);
}

void xml_writer::write_reference(const tavex_base* object) {
  if (keeping_) return keep(kept_call::kind::reference, {}, {}, {}, object);
  require_no_open_leaf("write_reference");
  if (sink_failure_ != 0) return;
  // A null reference is written as the base class's element, which no factory reads.
  open_compound(object != nullptr ? element_name_of(object) : "tavex_base", object != nullptr,
                object, false);
  end_element();
}

// The object and everything below it: each object's write runs once its element is open,
// then the calls it kept are made in order, a child's element opening where it was asked for.
// The objects being written when it is called (a write waiting for its child) stay.
void xml_writer::write_objects(const tavex_base* root) {
  const std::size_t below = objects_.size();
  try {
    begin_object(root);
    while (objects_.size() > below) {
      if (sink_failure_ != 0) {
        // The text is not wanted any more: the rest of the walk is cut short.
        drop_kept_calls(objects_[below].calls_at);
        objects_.resize(below);
        return;
      }
      object_frame& frame = objects_.back();
      if (frame.next == frame.calls_end) {
        end_object();
      } else {
        make_call(frame.next++);
      }
    }
  } catch (...) {
    objects_.clear();
    in_write_ = keeping_ = false;
    drop_kept_calls(0);
    throw;
  }
}

void xml_writer::begin_object(const tavex_base* object) {
  require_no_open_leaf("write_object");
  // Only an object held more than once can be referred to as well.
  open_compound(element_name_of(object), object->refcount > 1, object, true);
  objects_.push_back({object, open_.size(), open_.back().serial, kept_calls_.size(), 0, 0,
                      kept_text_.size(), kept_reals_.size()});
  in_write_ = true;
  keeping_ = false;
  object->write(*this);
  in_write_ = keeping_ = false;
  object_frame& frame = objects_.back();
  frame.calls_end = kept_calls_.size();
  frame.next = frame.calls_at;
}

void xml_writer::end_object() {
  const object_frame frame = objects_.back();
  if (open_.size() != frame.depth || open_.back().serial != frame.serial) {
    throw std::logic_error("the elements written by " + quoted(element_name_of(frame.object)) +
                           " do not nest");
  }
  end_element();
  drop_kept_calls(frame.calls_at);
  kept_text_.resize(frame.text_at);
  kept_reals_.resize(frame.reals_at);
  objects_.pop_back();
}

void xml_writer::keep(kept_call::kind what, std::string_view name, std::string_view text,
                      std::span<const double> reals, const void* pointer, double real) {
  kept_call call{what};
  call.name_at = kept_text_.size();
  call.name_size = name.size();
  kept_text_.append(name);
  if (!reals.empty()) {
    call.data_at = kept_reals_.size();
    call.data_size = reals.size();
    kept_reals_.insert(kept_reals_.end(), reals.begin(), reals.end());
  } else {
    call.data_at = kept_text_.size();
    call.data_size = text.size();
    kept_text_.append(text);
  }
  call.pointer = pointer;
  call.real = real;
  kept_calls_.push_back(call);
}

void xml_writer::make_call(std::size_t index) {
  const kept_call call = kept_calls_[index];
  const std::string_view name(kept_text_.data() + call.name_at, call.name_size);
  const std::string_view text(kept_text_.data() + call.data_at, call.data_size);
  switch (call.what) {
    using enum kept_call::kind;
    case begin_leaf:
      return xml_writer::begin_leaf(name);
    case add_value:
      // The value is handed on, and with it its ownership.
      kept_calls_[index].pointer = nullptr;
      return xml_writer::add_value(static_cast<xml_data*>(const_cast<void*>(call.pointer)));
    case add_real:
      return xml_writer::add_real(call.real);
    case add_string:
      return xml_writer::add_string(text);
    case end_leaf:
      return xml_writer::end_leaf();
    case reals_leaf:
      return write_leaf(name,
                        std::span<const double>(kept_reals_.data() + call.data_at, call.data_size));
    case text_leaf:
      return write_leaf(name, text);
    case begin_element:
      return xml_writer::begin_element(name);
    case end_element:
      return xml_writer::end_element();
    case object:
      return begin_object(static_cast<const tavex_base*>(call.pointer));
    case reference:
      return write_reference(static_cast<const tavex_base*>(call.pointer));
  }
}

void xml_writer::drop_kept_calls(std::size_t from) {
  if (from >= kept_calls_.size()) return;  // as after every object that kept nothing
  for (std::size_t i = from; i < kept_calls_.size(); ++i) {
    if (kept_calls_[i].what == kept_call::kind::add_value) {
      delete static_cast<xml_data*>(const_cast<void*>(kept_calls_[i].pointer));
    }
  }
  kept_calls_.resize(from);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::uintptr_t address_of(const void* object) {
  return reinterpret_cast<std::uintptr_t>(object);
}

}  // namespace

// The notes in the order of the objects' addresses, and in text order among the notes of one
// object, by a radix sort eleven bits at a time from the lowest, over the bits in which the
// addresses differ: a few passes over the notes, however many there are.
const xml_writer::shared_use* xml_writer::sorted_uses() {
  const std::size_t n = uses_.size();
  auto* sorted = static_cast<shared_use*>(text_memory_->allocate(n * sizeof(shared_use) + 1));
  auto* other = static_cast<shared_use*>(text_memory_->allocate(n * sizeof(shared_use) + 1));
  std::uintptr_t all_or = 0, all_and = ~std::uintptr_t{0};
  std::size_t i = 0;
  uses_.each([&](const shared_use& use) {
    all_or |= address_of(use.object);
    all_and &= address_of(use.object);
    ::new (sorted + i++) shared_use(use);
  });
  constexpr int bits = 11, digits = (64 + bits - 1) / bits;
  constexpr std::size_t buckets = std::size_t{1} << bits;
  const std::uintptr_t varying = all_or ^ all_and;
  std::vector<std::size_t> count(buckets);
  for (int digit = 0; digit < digits; ++digit) {
    const int shift = digit * bits;
    if (((varying >> shift) & (buckets - 1)) == 0) continue;
    auto bucket = [shift](const shared_use& use) {
      return (address_of(use.object) >> shift) & (buckets - 1);
    };
    std::fill(count.begin(), count.end(), 0);
    for (std::size_t k = 0; k < n; ++k) ++count[bucket(sorted[k])];
    std::size_t start = 0;
    for (std::size_t& c : count) start += std::exchange(c, start);
    for (std::size_t k = 0; k < n; ++k) other[count[bucket(sorted[k])]++] = sorted[k];
    std::swap(sorted, other);
  }
  return sorted;
}

void xml_writer::number_shared_objects() {
  // The notes are taken by object, in the order of their addresses, and for each object in
  // text order: that finds, for each object, its first full element (the one that carries
  // the number) and the elements that refer to it. An object both written in full and
  // referred to is numbered by the place of that full element in the text, never by its
  // address: addresses follow how the objects happen to lie in memory, which differs
  // between systems and between a model read and one made in the host.
  constexpr std::int32_t to_number = -1;  // a definition waiting for its number
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // (referrer, definition)
  const tavex_base* object = nullptr;
  std::size_t definition = SIZE_MAX;
  std::size_t first_referrer = 0;
  auto finish_object = [&] {
    if (definition != SIZE_MAX && links.size() > first_referrer) {
      sites_[definition].number = to_number;
      for (std::size_t k = first_referrer; k < links.size(); ++k) {
        links[k].second = static_cast<std::uint32_t>(definition);
      }
    } else {
      links.resize(first_referrer);
    }
    definition = SIZE_MAX;
    first_referrer = links.size();
  };
  auto take = [&](const shared_use& use) {
    if (use.object != object) {
      finish_object();
      object = use.object;
    }
    if (!use.definition) {
      links.emplace_back(use.site, 0);
    } else if (definition == SIZE_MAX) {
      definition = use.site;
    }
  };

  // Notes mostly come in a few long runs already in address order (objects written in full
  // in the order they were made, the references to them in the same order): then the runs
  // are merged as they are read, with nothing copied. Otherwise they are sorted.
  const std::size_t n = uses_.size();
  std::vector<std::size_t> runs{0};
  std::uintptr_t last = 0;
  std::size_t i = 0;
  uses_.each([&](const shared_use& use) {
    if (i != 0 && address_of(use.object) < last && runs.size() <= 8) runs.push_back(i);
    last = address_of(use.object);
    ++i;
  });
  if (n != 0 && runs.size() <= 8) {
    std::vector<std::size_t> next = runs, end(runs.begin() + 1, runs.end());
    end.push_back(n);
    for (std::size_t taken = 0; taken < n; ++taken) {
      // The run whose next note has the lowest address; on a tie the earlier run.
      std::size_t best = SIZE_MAX;
      std::uintptr_t lowest = 0;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        if (next[r] == end[r]) continue;
        const std::uintptr_t key = address_of(uses_[next[r]].object);
        if (best == SIZE_MAX || key < lowest) {
          best = r;
          lowest = key;
        }
      }
      take(uses_[next[best]++]);
    }
  } else if (n != 0) {
    const shared_use* sorted = sorted_uses();
    for (std::size_t k = 0; k < n; ++k) take(sorted[k]);
  }
  finish_object();

  // Numbers 1, 2, 3, ... in the order the full elements come in the text; then each
  // reference takes the number of its object's full element.
  std::int32_t counter = 0;
  for (std::size_t site = 0; site < sites_.size(); ++site) {
    if (sites_[site].number == to_number) sites_[site].number = ++counter;
  }
  for (const auto& [referrer, full] : links) sites_[referrer].number = sites_[full].number;
}

std::size_t xml_writer::parser_stack_need() const {
  std::size_t need = most_entries_;
  sites_.each([&](const ref_site& site) {
    if (site.empty_base != 0) {
      need = std::max<std::size_t>(
          need, site.empty_base - 1 + parser_stack::element_tags + (site.number != 0 ? 1 : 0));
    }
  });
  return need;
}

namespace {

void check_arguments(const tavex_base* root, const char* doctype_name, const char* doctype_word,
                     const char* doctype_literal) {
  if (root == nullptr) throw std::invalid_argument("no root object to write");
  if (const char* problem = doctype_problem(doctype_name, doctype_word, doctype_literal)) {
    throw module_error(error_code::bad_doctype, problem);
  }
}

}  // namespace

void xml_writer::write_document_body(const tavex_base* root, const char* doctype_name,
                                     const char* doctype_word, const char* doctype_literal) {
  put("<?xml version=\"1.0\"?>\n");
  if (doctype_name != nullptr) {
    put("<!DOCTYPE ");
    put(doctype_name);
    put(' ');
    if (doctype_word != nullptr) {
      put(doctype_word);
      put(' ');
    }
    if (doctype_literal != nullptr) {
      put('"');
      put(doctype_literal);
      put("\" ");
    }
    put(">\n");
  }
  write_object(root);
  if (sink_failure_ == 0 && (!has_root_ || !open_.empty() || leaf_open_)) {
    throw std::logic_error("the document's elements do not nest");
  }
}

// A walk over the objects begins: the elements' state as for a new document, the text going
// where `mode` says, into one block of `block_size` bytes.
void xml_writer::start_walk(text_mode mode, std::size_t block_size) {
  open_.clear();
  has_root_ = false;
  leaf_open_ = false;
  leaf_values_ = 0;
  serial_ = 0;
  names_.clear();
  entries_ = 1;
  deepest_ = 0;
  most_entries_ = 0;
  mode_ = mode;
  block_ = cursor_ = static_cast<char*>(text_memory_->allocate_bytes(block_size));
  limit_ = block_ + block_size;
}

void xml_writer::hand_out(const char* data, std::size_t size) {
  if (sink_failure_ == 0) sink_failure_ = (*sink_)(std::string_view(data, size));
}

// The block's text goes out, and the block is free again.
void xml_writer::hand_out_block() {
  if (cursor_ != block_) hand_out(block_, static_cast<std::size_t>(cursor_ - block_));
  cursor_ = block_;
}

void xml_writer::number_document(const tavex_base* root, int indent, const char* doctype_name,
                                 const char* doctype_word, const char* doctype_literal) {
  check_arguments(root, doctype_name, doctype_word, doctype_literal);
  document_scope scope(*this, indent);
  start_walk(text_mode::counted, std::size_t{16} << 10);
  write_document_body(root, doctype_name, doctype_word, doctype_literal);
  number_shared_objects();
  numbered_ = {root, indent, {doctype_name, doctype_word, doctype_literal}};
  scope.done();
}

int xml_writer::stream_document(const text_sink& out, std::size_t part_size) {
  if (numbered_.root == nullptr) throw std::logic_error("stream_document before number_document");
  int failure = 0;
  try {
    indent_ = numbered_.indent;
    start_walk(text_mode::streamed, std::max<std::size_t>(part_size, 1));
    sink_ = &out;
    write_document_body(numbered_.root, numbered_.doctype[0], numbered_.doctype[1],
                        numbered_.doctype[2]);
    // A walk cut short by the sink has passed fewer sites, as it should.
    if (sink_failure_ == 0 && stream_site_ != uses_.size()) {
      throw std::logic_error("the objects wrote a different document the second time");
    }
    hand_out_block();
    failure = sink_failure_;
  } catch (...) {
    reset();
    throw;
  }
  reset();
  return failure;
}

}  // namespace tavex
