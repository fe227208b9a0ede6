// Cuts document text into tokens for the parser, creating the values of names, numbers and
// strings as it recognises them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "xml/values.hpp"

namespace tavex {

// Token codes; the single-byte tokens '>', '=', ',' and '-' are their own byte.
enum token_code : int {
  END_OF_INPUT = 0,
  TAG_OPEN = 258,      // <
  END_TAG_OPEN = 259,  // </
  NAME = 260,
  VALUE = 261,
  STRING = 262,
  SCANNER_FAILED = -1,  // a fatal error ended the scan; see error_message()
};

// One scan of one input stream. The scanner keeps no state outside the object, so several
// documents may be scanned at the same time.
class scanner {
 public:
  static constexpr std::size_t initial_capacity = 16384;
  static constexpr std::size_t chunk_size = 8192;
  // The buffer, end marks included, must stay expressible as an int.
  static constexpr std::size_t default_buffer_limit = INT_MAX;

  // The value of the last NAME (name) or VALUE / STRING (data) token. It belongs to whoever
  // consumes the token; the scanner never frees it. Tokens without a value clear both.
  struct value_slot {
    std::string* name = nullptr;
    xml_data* data = nullptr;
  };

  // A null stream yields end of input at once. The buffer starts with room for
  // initial_buffer bytes and never grows beyond buffer_limit bytes (end marks included); a
  // longer token is a fatal error.
  explicit scanner(std::istream* in, std::size_t buffer_limit = default_buffer_limit,
                   std::size_t initial_buffer = initial_capacity);
  ~scanner();
  scanner(const scanner&) = delete;
  scanner& operator=(const scanner&) = delete;

  // The next token's code, its value in token_value. Throws std::bad_alloc when a value
  // cannot be allocated; fatal errors return SCANNER_FAILED instead.
  int next_token();
  // The same without creating the value: text() holds the token, make_value() creates the
  // value of a VALUE or STRING token until the next call. Callers that need only some
  // values (the parser) save the others' allocations.
  int scan_token();
  xml_data* make_value() const;

  value_slot token_value;

  // Position of the last token's first byte (1-based; bytes, not characters).
  std::int64_t line() const { return token_line_; }
  std::int64_t column() const { return token_column_; }
  // The last token's matched text; valid until the next call of next_token.
  std::string_view text() const;
  // The message of the fatal error that ended the scan, empty while there was none.
  const std::string& error_message() const { return error_; }

 private:
  // Remembers, for one kind of one-line markup, the part of a line where it cannot close.
  struct markup_cache {
    std::uint64_t none_from = UINT64_MAX;  // no closing mark at or after this offset ...
    std::uint64_t line_end = 0;            // ... before this one
  };

  int match_token();
  int match_open();
  int match_number();
  int match_fraction(std::size_t i);
  int match_name();
  int matched_string(std::size_t end);
  int matched_integer(std::size_t length, int base);
  int matched_real(std::size_t length);

  std::size_t run(std::size_t i, std::uint8_t flags);
  int peek(std::size_t i);
  std::size_t exponent_end(std::size_t i);
  std::size_t string_end(std::size_t quote);
  std::size_t markup_end(int kind);

  bool refill();
  void grow();
  std::size_t read_chunk(unsigned char* into, std::size_t want);
  void restart();
  [[noreturn]] void fatal(const char* message);
  std::uint64_t offset_of(const unsigned char* p) const {
    return base_ + static_cast<std::uint64_t>(p - buffer_);
  }

  std::istream* in_;
  std::size_t limit_;
  std::size_t initial_;
  unsigned char* buffer_ = nullptr;
  std::size_t capacity_ = 0;        // bytes for input, not counting the two end marks
  unsigned char* token_ = nullptr;  // first byte of the token being matched
  unsigned char* end_ = nullptr;    // one past the buffered input; holds an end mark
  std::size_t length_ = 0;          // matched length of the last token
  int number_base_ = 0;             // last VALUE: 8, 10, 16, or 0 for a real; -1 for a STRING
  std::uint64_t base_ = 0;          // input offset of buffer_[0]
  bool end_pending_ = false;        // the stream has delivered its last byte
  std::int64_t line_ = 1;
  std::uint64_t line_start_ = 0;  // input offset of the current line's first byte
  std::int64_t token_line_ = 1;
  std::int64_t token_column_ = 1;
  std::int64_t string_newlines_ = 0;
  std::uint64_t string_last_newline_ = 0;
  // A quote in (dead_from_, dead_until_) opens no string: the scan from the quote at
  // dead_from_ ran through it in step and failed at dead_until_.
  std::uint64_t dead_from_ = UINT64_MAX;
  std::uint64_t dead_until_ = 0;
  markup_cache bang_;   // "<!...>"
  markup_cache query_;  // "<?...?>"
  std::string error_;
};

}  // namespace tavex
