// Cuts document text into tokens for the parser: one loop between tokens, one matcher for
// each kind of token, and the values of numbers and strings made only when asked for.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

#include "xml/char_class.hpp"
#include "xml/short_bytes.hpp"
#include "xml/values.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Told of what a scan passes over that is more than bytes between tokens.
class skipped_markup_listener {
 public:
  // A piece of one-line markup skipped whole ("<!...>" or "<?...?>", to the last closing
  // mark on its line), where it starts; `text` is valid during the call only.
  virtual void skipped_markup(std::string_view text, std::int64_t line, std::int64_t column) = 0;
  // The text's first line end: CR LF or LF.
  virtual void first_line_end(bool crlf) = 0;

 protected:
  ~skipped_markup_listener() = default;
};

// One scan of one input stream. The scanner keeps no state outside the object, so several
// documents may be scanned at the same time.
class scanner {
 public:
  static constexpr std::size_t initial_capacity = 16384;
  static constexpr std::size_t chunk_size = 8192;
  // The buffer, end marks included, must stay expressible as an int.
  static constexpr std::size_t default_buffer_limit = INT_MAX;

  // A null stream yields end of input at once. The buffer starts with room for
  // initial_buffer bytes and never grows beyond buffer_limit bytes (end marks included); a
  // longer token is a fatal error.
  explicit scanner(std::istream* in, std::size_t buffer_limit = default_buffer_limit,
                   std::size_t initial_buffer = initial_capacity);
  ~scanner();
  scanner(const scanner&) = delete;
  scanner& operator=(const scanner&) = delete;

  // The next token's code; fatal errors return SCANNER_FAILED. No value is made: text()
  // holds the token, and until the next call make_value() makes the value of a VALUE or
  // STRING token (new, owned by the caller; throws std::bad_alloc when it cannot) and the
  // functions below give a number's parts, so that a caller makes only the values it keeps.
  inline int scan_token();
  xml_data* make_value() const;
  // For the last VALUE token: 8, 10 or 16 for an integer in that base, 0 for a real.
  int number_base() const { return number_base_; }
  // The number of the last VALUE token, as the value made of it holds it.
  inline double real_value() const;
  inline std::int32_t integer_value() const;
  // For a real that real_value() takes from its digits alone: the digits and the power of
  // ten they are scaled by, so that exact_decimal(digits, scale) is that value again.
  inline bool decimal_parts(std::uint64_t& digits, std::int32_t& scale) const;
  // For the last VALUE token: a decimal of at most six digits whose exponent keeps it far
  // from a double's limits. Its number is what it writes, and the writer's six significant
  // digits write it again as it is: the common case, told without converting.
  bool short_decimal() const {
    return (number_base_ == 0 || number_base_ == 10) && plain_count_ != 0 && plain_count_ <= 6 &&
           plain_exponent_ > -280 && plain_exponent_ < 280;
  }

  // The tokens NAME and '>' right after TAG_OPEN or END_TAG_OPEN, taken in one step when
  // they stand in the buffer in their plainest form: the name at once, the '>' right after
  // it. The scanner is then exactly where returning them one by one would have left it,
  // with the '>' as the last token; `name` views the name until the next call. Otherwise
  // nothing is consumed and the caller scans token by token.
  inline bool take_name_and_close(std::string_view& name);
  // The same for a name known beforehand (an end tag repeating its start tag's name).
  inline bool take_known_name_and_close(std::string_view name);

  // Tells `listener` (or no one, for null) of the markup skipped from here on and, when
  // it has not yet been read, of the first line end.
  void listen(skipped_markup_listener* listener) { listener_ = listener; }
  // Whether a '/' stands right before the last token, spaces and tabs apart: the scanner
  // passes over it, as in "<name/>". What lies between the token before it and it is
  // always still buffered.
  bool slash_before_token() const {
    const unsigned char* p = token_;
    while (p > buffer_ && (p[-1] == ' ' || p[-1] == '\t')) --p;
    return p > buffer_ && p[-1] == '/';
  }

  // The offset in the input of the last token's first byte.
  std::uint64_t offset() const { return offset_of(token_); }
  // Position of the last token's first byte (1-based; bytes, not characters).
  std::int64_t line() const { return token_line_; }
  std::int64_t column() const { return token_column_; }
  // The last token's matched text; valid until the next call of scan_token.
  std::string_view text() const { return {reinterpret_cast<const char*>(token_), length_}; }
  // The message of the fatal error that ended the scan, empty while there was none.
  const std::string& error_message() const { return error_; }

 private:
  // Remembers, for one kind of one-line markup, the part of a line where it cannot close.
  struct markup_cache {
    std::uint64_t none_from = UINT64_MAX;  // no closing mark at or after this offset ...
    std::uint64_t line_end = 0;            // ... before this one
  };

  // Returned by the matchers for text that is skipped.
  static constexpr int kSkipped = -2;
  struct fatal_error {};

  bool more_after(unsigned char*& p);
  int end_of_input(unsigned char* p);
  inline unsigned char byte_at(std::size_t i);
  unsigned char byte_after_more_input(std::size_t i);
  template <class Each>
  inline std::size_t run(std::size_t i, std::uint8_t flags, Each&& each);
  std::size_t run(std::size_t i, std::uint8_t flags);
  inline unsigned char* name_end(unsigned char* p) const;
  inline unsigned char* plain_string_end(unsigned char* p) const;
  inline void took_close(unsigned char* close);
  inline int match_token();
  inline int match_open();
  int match_number();
  inline int match_name();
  inline int match_string();
  int matched_string(std::size_t end);
  std::size_t string_end(std::size_t quote);
  std::size_t markup_end(int kind);

  bool refill();
  void note_line_end(const unsigned char* at, std::size_t size);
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
  std::size_t capacity_ = 0;  // bytes for input, not counting the two end marks
  // Before the first scan both stand at an end mark of no buffer, where the scan makes one
  // (it is only ever read, so scanners may share it).
  static inline unsigned char no_input_[2] = {0, 0};
  unsigned char* token_ = no_input_;  // first byte of the token being matched
  unsigned char* end_ = no_input_;    // one past the buffered input; holds an end mark
  std::size_t length_ = 0;            // matched length of the last token
  int number_base_ = 0;               // last VALUE: 8, 10, 16, or 0 for a real; -1 for a STRING
  // A decimal VALUE: its digits as one integer, how many digits there are (0 for a
  // hexadecimal VALUE), how many of them follow the full stop, and the exponent (kept below
  // 100000 in size, which is beyond any exact conversion).
  std::uint64_t plain_digits_ = 0;
  std::uint32_t plain_count_ = 0;
  std::uint32_t plain_fraction_ = 0;
  std::int32_t plain_exponent_ = 0;
  std::uint64_t base_ = 0;    // input offset of buffer_[0]
  bool end_pending_ = false;  // the stream has delivered its last byte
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
  skipped_markup_listener* listener_ = nullptr;
  bool line_end_seen_ = false;  // the first line feed has been read
  bool last_read_cr_ = false;   // the last byte read so far is a CR
  markup_cache bang_;           // "<!...>"
  markup_cache query_;          // "<?...?>"
  std::string error_;
};

// One loop over the bytes between tokens, one matcher for each kind of token: the common
// tokens are matched inline in the parser's loop. A match that reaches the end of the
// buffered input reads more and goes on from where it stood, so every rule is applied in
// this one place, whatever the chunks of input.
inline int scanner::scan_token() {
  namespace cc = char_class;
  const unsigned char* table = cc::table.data();
  unsigned char* p = token_ + length_;
  try {
    for (;;) {
      const unsigned char c = *p;
      if (c == ' ') {
        // Indentation comes in long runs of spaces.
#if defined(__SSE2__)
        const __m128i spaces = _mm_set1_epi8(' ');
        while (end_ - p >= 16) {
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          const unsigned others =
              ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces))) & 0xFFFFu;
          if (others != 0) {
            p += __builtin_ctz(others);
            break;
          }
          p += 16;
        }
#endif
        while (*p == ' ') ++p;  // the end mark stops the run
      } else if (c == '\n') {
        ++line_;
        line_start_ = offset_of(p) + 1;
        ++p;
      } else if (table[c] & cc::skip) {
        ++p;
      } else if (c == 0) {
        // A zero byte of the input is skipped; at the end mark more input is read.
        if (!more_after(p)) return end_of_input(p);
      } else {
        token_ = p;
        token_line_ = line_;
        token_column_ = static_cast<std::int64_t>(offset_of(p) - line_start_) + 1;
        const int code = match_token();
        if (code != kSkipped) return code;
        p = token_ + length_;
      }
    }
  } catch (const fatal_error&) {
    length_ = 0;
    return SCANNER_FAILED;
  }
}

// The byte at index i of the token, more input read when it lies beyond the buffered input;
// 0 (the end mark) at the end of input.
inline unsigned char scanner::byte_at(std::size_t i) {
  if (token_ + i < end_) return token_[i];
  return byte_after_more_input(i);
}

// The index after the run of bytes of the given classes that starts at index i, more input
// read as the run reaches the end of the buffered input; `each` sees every byte of the run.
template <class Each>
inline std::size_t scanner::run(std::size_t i, std::uint8_t flags, Each&& each) {
  const unsigned char* table = char_class::table.data();
  for (;;) {
    unsigned char c;
    while (table[c = token_[i]] & flags) {
      each(c);
      ++i;
    }
    // The end mark stops every run; a zero byte of the input ends it.
    if (c != 0 || token_ + i < end_ || !refill()) return i;
  }
}

// The matcher of the token that begins at token_, tried in the order of how often each kind
// of token comes.
inline int scanner::match_token() {
  namespace cc = char_class;
  const unsigned char c = *token_;
  if (c == '<') return match_open();
  if (cc::is(c, cc::name_start)) return match_name();
  if (c == '>' || c == ',' || c == '=' || c == '-') {
    length_ = 1;
    return c;
  }
  if (c == '"') return match_string();
  if (cc::is(c, cc::digit)) return match_number();
  if (c == '.') {
    if (cc::is(byte_at(1), cc::digit)) return match_number();
    length_ = 1;
    return kSkipped;
  }
  fatal("fatal flex scanner internal error--no action found");
}

// "<", "</", or one-line markup that is skipped whole.
inline int scanner::match_open() {
  const unsigned char next = byte_at(1);
  if (next == '/') {
    length_ = 2;
    return END_TAG_OPEN;
  }
  if (next == '!' || next == '?') {
    if (const std::size_t end = markup_end(next)) {
      length_ = end;
      if (listener_ != nullptr) listener_->skipped_markup(text(), token_line_, token_column_);
      return kSkipped;
    }
  }
  length_ = 1;
  return TAG_OPEN;
}

// A name, or a string written with a leading L.
inline int scanner::match_name() {
  if (*token_ == 'L' && byte_at(1) == '"') {
    if (const std::size_t end = string_end(1)) return matched_string(end);
  }
  auto i = static_cast<std::size_t>(name_end(token_ + 1) - token_);
  // A name that runs into the end of the buffered input may go on in the next chunk.
  if (token_ + i >= end_) i = run(i, char_class::name);
  length_ = i;
  return NAME;
}

// A string; a double quote that opens none (the text runs into a backslash before a line
// end, or into the end of input) is skipped.
inline int scanner::match_string() {
  // Most strings stand on one line without backslashes.
  const unsigned char* q = plain_string_end(token_ + 1);
  if (*q == '"') {
    length_ = static_cast<std::size_t>(q + 1 - token_);
    number_base_ = -1;
    return STRING;
  }
  if (const std::size_t end = string_end(0)) return matched_string(end);
  length_ = 1;
  return kSkipped;
}

inline bool scanner::decimal_parts(std::uint64_t& digits, std::int32_t& scale) const {
  scale = plain_exponent_ - static_cast<std::int32_t>(plain_fraction_);
  digits = plain_digits_;
  return plain_count_ != 0 && exact_decimal_fits(plain_digits_, plain_count_, scale);
}

inline double scanner::real_value() const {
  std::uint64_t digits;
  std::int32_t scale;
  if (decimal_parts(digits, scale)) return exact_decimal(digits, scale);
  return parse_real(text());
}

inline std::int32_t scanner::integer_value() const {
  // Up to nine decimal digits stay within the range.
  if (number_base_ == 10 && plain_count_ != 0 && plain_count_ <= 9) {
    return static_cast<std::int32_t>(plain_digits_);
  }
  return parse_integer(text(), number_base_);
}

// The first byte at or after p that cannot be part of a name ([a-zA-Z_0-9]); the end mark
// at end_ stops the run.
inline unsigned char* scanner::name_end(unsigned char* p) const {
#if defined(__SSE2__)
  while (end_ - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Letters of both cases meet at the lower case ones; signed compares leave out the
    // bytes from 128 up, which are negative here.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    const unsigned in_name = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore)));
    if (in_name != 0xFFFFu) return p + __builtin_ctz(~in_name);
    p += 16;
  }
#endif
  while (char_class::table[*p] & char_class::name) ++p;
  return p;
}

// The first byte at or after p that ends a run of plain string bytes: a double quote, a
// backslash, a line end or a zero byte (the end mark among them).
inline unsigned char* scanner::plain_string_end(unsigned char* p) const {
#if defined(__SSE2__)
  while (end_ - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                   _mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (stops != 0) return p + __builtin_ctz(stops);
    p += 16;
  }
#endif
  while (!(char_class::table[*p] & char_class::string_stop)) ++p;
  return p;
}

// The '>' at `close`, on the line of the token before it, becomes the last token.
inline void scanner::took_close(unsigned char* close) {
  token_column_ += close - token_;
  token_ = close;
  length_ = 1;
}

inline bool scanner::take_name_and_close(std::string_view& name) {
  unsigned char* p = token_ + length_;
  if (buffer_ == nullptr || !(char_class::table[*p] & char_class::name_start)) return false;
  // A name that starts with L is never a string here: it would need a double quote where
  // the '>' must stand.
  unsigned char* close = name_end(p + 1);
  if (*close != '>' || close >= end_) return false;
  name = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(close - p));
  took_close(close);
  return true;
}

inline bool scanner::take_known_name_and_close(std::string_view name) {
  unsigned char* p = token_ + length_;
  // The name, then '>': as '>' is no name byte, the NAME token ends right before it.
  if (buffer_ == nullptr || name.empty() || static_cast<std::size_t>(end_ - p) <= name.size() ||
      p[name.size()] != '>' ||
      !short_bytes::equal(reinterpret_cast<const char*>(p), name.data(), name.size()) ||
      !(char_class::table[*p] & char_class::name_start)) {
    return false;
  }
  took_close(p + name.size());
  return true;
}

}  // namespace tavex
