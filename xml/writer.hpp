// Writes model objects as document text, numbers shared objects, delivers the document.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_sink.hpp"
#include "xml/block_arena.hpp"
#include "xml/node.hpp"
#include "xml/short_bytes.hpp"

namespace tavex {

class tavex_base;

class xml_writer {
 public:
  xml_writer();
  xml_writer(const xml_writer&) = delete;
  xml_writer& operator=(const xml_writer&) = delete;
  ~xml_writer();

  // Element building, for the model objects' write operations. Misuse of the calling
  // order throws std::logic_error; a NaN value throws a module_error naming the element.
  void begin_leaf(std::string_view name);
  void add_value(xml_data* value);  // takes ownership, also when it throws
  // The same for a real or a string value, written without making a value object.
  void add_real(double value);
  void add_string(std::string_view text);
  void end_leaf();
  // A whole leaf at once, as begin_leaf, its values and end_leaf write it: reals, or one
  // string.
  void write_leaf(std::string_view name, std::span<const double> values);
  void write_leaf(std::string_view name, std::string_view text);
  void begin_element(std::string_view name);
  void end_element();
  // Writes the object's element. Called from an object's write, it writes the child at once
  // while few writes wait for theirs; further down, once that write has returned: objects
  // are then written in a loop rather than down the stack, so a tree of any depth costs a
  // bounded call stack. What the object writes after such a kept child is kept (values
  // copied) and written in its turn.
  void write_object(const tavex_base* object);
  void write_reference(const tavex_base* object);
  // How many objects the object writing now is nested below the first one written (0 for
  // that one, and when none writes).
  int object_depth() const { return objects_.empty() ? 0 : static_cast<int>(objects_.size()) - 1; }

  // Writes a document in two walks over the objects, so that it is handed out as it is made
  // without ever being held whole (a model may run to hundreds of megabytes).
  // number_document is the first walk: it numbers the shared objects and meets every failure
  // the document's values or nesting can cause before any text goes out; deepest_nesting and
  // parser_stack_need then tell of the document. Doctype parts may be null; parts that
  // doctype_problem refuses throw a module_error before anything is written.
  // stream_document is the second: it gives the text to `out` in parts of at most
  // `part_size` bytes, and throws std::logic_error when the objects no longer write what they
  // wrote the first time. A failure `out` gives stops the text: nothing more is handed out,
  // the rest of the walk is cut short, and that failure is given back (0 when there was
  // none). The objects and the doctype parts must stay as they are between the two walks;
  // after the second, or a failure of either, the writer is ready for a new document.
  void number_document(const tavex_base* root, int indent, const char* doctype_name,
                       const char* doctype_word, const char* doctype_literal);
  int stream_document(const text_sink& out, std::size_t part_size = std::size_t{1} << 20);

  // For the document last built: its deepest nesting of elements, and the most entries the
  // parser's stack takes reading it back (counted as parser.hpp's parser_stack tells).
  std::size_t deepest_nesting() const { return deepest_; }
  std::size_t parser_stack_need() const;

 private:
  class document_scope;
  struct open_element;
  struct ref_site;
  struct shared_use;

  // What becomes of the text: not made at all (the first walk, which only counts and notes:
  // what little text still goes through put lands in a small block written over and over),
  // or handed out block by block as it is made (the second).
  enum class text_mode : std::uint8_t { counted, streamed };

  // A call an object's write made after asking for a child, kept to be made in its turn.
  struct kept_call {
    enum class kind : std::uint8_t {
      begin_leaf,
      add_value,
      add_real,
      add_string,
      end_leaf,
      reals_leaf,
      text_leaf,
      begin_element,
      end_element,
      object,
      reference,
    };
    kind what;
    std::size_t name_at = 0;  // in kept_text_
    std::size_t name_size = 0;
    std::size_t data_at = 0;  // in kept_text_ or kept_reals_
    std::size_t data_size = 0;
    const void* pointer = nullptr;  // the object, or the value (owned)
    double real = 0;
  };
  // An object whose element is open: where its kept calls are, and the next to make.
  struct object_frame {
    const tavex_base* object;
    std::size_t depth;  // open elements with its own
    std::size_t serial;
    std::size_t calls_at;  // in kept_calls_, and where the kept data began
    std::size_t calls_end;
    std::size_t next;
    std::size_t text_at;
    std::size_t reals_at;
  };

  void write_objects(const tavex_base* root);
  void begin_object(const tavex_base* object);
  void end_object();
  void make_call(std::size_t index);
  void keep(kept_call::kind what, std::string_view name = {}, std::string_view text = {},
            std::span<const double> reals = {}, const void* pointer = nullptr, double real = 0);
  void drop_kept_calls(std::size_t from);
  void reset();
  void start_document(int indent);
  void start_walk(text_mode mode, std::size_t block_size);
  void write_document_body(const tavex_base* root, const char* doctype_name,
                           const char* doctype_word, const char* doctype_literal);
  void hand_out_block();
  void require_no_open_leaf(const char* operation) const {
    if (leaf_open_) refuse_open_leaf(operation);
  }
  [[noreturn]] void refuse_open_leaf(const char* operation) const;
  void open_compound(std::string_view name, bool shareable, const tavex_base* object,
                     bool definition);
  void close_compound();
  void child_begins();
  const shared_use* sorted_uses();
  void number_shared_objects();

  // The text written so far, in blocks.
  void put(const char* data, std::size_t size) {
    if (static_cast<std::size_t>(limit_ - cursor_) < size) {
      put_in_new_block(data, size);
      return;
    }
    short_bytes::copy(cursor_, data, size);
    cursor_ += size;
  }
  void put(std::string_view text) { put(text.data(), text.size()); }
  void put(char c) {
    if (cursor_ == limit_) {
      put_in_new_block(&c, 1);
      return;
    }
    *cursor_++ = c;
  }
  void put_indentation(std::size_t depth);
  void value_begins();
  void leaf_ends(bool has_values);
  char* leaf_in_place(std::string_view name, std::size_t values_size);
  void leaf_in_place_ends(char* at, std::string_view name);
  void put_leaf_start(std::string_view name);
  void put_leaf_end(std::string_view name);
  std::string_view leaf_name() const {
    return std::string_view(names_.data() + leaf_name_at_, names_.size() - leaf_name_at_);
  }
  void put_in_new_block(const char* data, std::size_t size);
  void hand_out(const char* data, std::size_t size);

  // The notes of a document and the one block the text is made in.
  std::unique_ptr<block_arena> text_memory_;
  char* block_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;

  int indent_ = 0;
  std::vector<open_element> open_;
  bool has_root_ = false;  // the document's one top-level element has begun
  bool leaf_open_ = false;
  std::size_t leaf_name_at_ = 0;  // in names_, up to its end
  std::size_t leaf_values_ = 0;
  std::size_t serial_ = 0;  // elements opened so far, to recognise them
  // The names of the open elements, one after the other (the text may be gone by the time
  // an end tag needs its name).
  std::string names_;

  text_mode mode_ = text_mode::counted;
  const text_sink* sink_ = nullptr;  // while streaming
  int sink_failure_ = 0;             // while streaming: what the sink gave when it failed
  std::size_t stream_site_ = 0;      // while streaming: sites passed so far
  // What number_document was given, for stream_document.
  struct numbered_document {
    const tavex_base* root = nullptr;
    int indent = 0;
    const char* doctype[3] = {nullptr, nullptr, nullptr};
  };
  numbered_document numbered_;

  // A list that grows in fixed chunks taken from the text's memory, so that growing never
  // copies what it holds and costs no page faults of its own.
  template <class T>
  class chunked_list {
   public:
    static constexpr std::size_t chunk = 16384;
    void push_back(block_arena& memory, const T& item) {
      if (size_ % chunk == 0) {
        chunks_.push_back(static_cast<T*>(memory.allocate(chunk * sizeof(T))));
      }
      ::new (chunks_.back() + size_++ % chunk) T(item);
    }
    T& operator[](std::size_t i) { return chunks_[i / chunk][i % chunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i / chunk][i % chunk]; }
    std::size_t size() const { return size_; }
    void clear() {
      chunks_.clear();
      size_ = 0;
    }
    // Calls f with each item in order.
    template <class F>
    void each(F&& f) const {
      for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const std::size_t n = std::min(chunk, size_ - c * chunk);
        for (std::size_t i = 0; i < n; ++i) f(chunks_[c][i]);
      }
    }

   private:
    std::vector<T*> chunks_;
    std::size_t size_ = 0;
  };

  // The objects being written, innermost last, and what their writes keep for later.
  std::vector<object_frame> objects_;
  bool in_write_ = false;  // an object's write is running
  bool keeping_ = false;   // and has asked for a child it keeps for later
  // Children written at once by the writes waiting for them, and how many may be.
  static constexpr int most_inline_children = 24;
  int inline_depth_ = 0;
  std::vector<kept_call> kept_calls_;
  std::string kept_text_;
  std::vector<double> kept_reals_;

  // Where a ref attribute may go, in text order, and what it stands for.
  chunked_list<ref_site> sites_;
  chunked_list<shared_use> uses_;

  // The parser's stack, followed as the elements are written.
  std::size_t entries_ = 1;
  std::size_t deepest_ = 0;
  std::size_t most_entries_ = 0;  // of elements whose start tag needs no number
  std::string scratch_;
};

}  // namespace tavex
