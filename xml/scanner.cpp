// The scanner: a hand-written longest-match automaton over a chunked input buffer.
//
// Rules, in order of precedence; at each position the longest match wins, and of matches of
// the same length the earlier rule:
//    1 <![^\n]*>                                  skipped (one-line markup, comments, DOCTYPE)
//    2 <\?[^\n]*\?>                               skipped (XML declaration, instructions)
//    3 [a-zA-Z_][a-zA-Z_0-9]*                     NAME
//    4 0[xX][a-fA-F0-9]+[uUlL]*                   VALUE, integer as strtol base 16
//    5 0[0-9]+[uUlL]*                             VALUE, integer as strtol base 8
//    6 [0-9]+[uUlL]*                              VALUE, integer as strtol base 10
//    7 [0-9]+[Ee][+-]?[0-9]+[fFlL]?               VALUE, real as atof
//    8 [0-9]*\.[0-9]+([Ee][+-]?[0-9]+)?[fFlL]?    VALUE, real
//    9 [0-9]+\.[0-9]*([Ee][+-]?[0-9]+)?[fFlL]?    VALUE, real
//   10 L?"(\\[^\n]|[^\\"])*"                      STRING, the text without first and last byte
//   11 <   TAG_OPEN        12 </  END_TAG_OPEN
//   13 >   14 =   15 ,   16 -   themselves
//   17 any other byte                             skipped
// Integers saturate at the 32-bit limits, as strtol does with a 32-bit long.
//
// Every token is matched in one left-to-right pass. The buffer ends in a zero byte (the end
// mark) which no run of name, digit or string bytes accepts, so inner loops need no bounds
// check; a zero byte before the end mark is ordinary input (skipped, or kept in a string).
#include "xml/scanner.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "xml/char_class.hpp"

namespace tavex {

namespace {

namespace cc = char_class;

// Returned by the matchers for text that is skipped.
constexpr int kSkipped = -2;

struct fatal_error {};

constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL;

std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

scanner::scanner(std::istream* in, std::size_t buffer_limit, std::size_t initial_buffer)
    : in_(in),
      limit_(std::min(buffer_limit, default_buffer_limit)),
      initial_(std::max<std::size_t>(initial_buffer, 1)) {}

scanner::~scanner() {
  std::free(buffer_);
}

void scanner::fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  error_ = message;
  throw fatal_error{};
}

xml_data* scanner::make_value() const {
  const std::string_view matched = text();
  if (matched.empty()) return nullptr;
  if (number_base_ < 0) {
    // The text between the first and the last byte: for L"..." it keeps the opening quote.
    return new xml_string_data(std::string(matched.substr(1, matched.size() - 2)));
  }
  if (number_base_) return new xml_integer_data(integer_value());
  return new xml_real_data(real_value());
}

int scanner::scan_more() {
  // A VALUE matched here is converted from its text.
  plain_count_ = 0;
  try {
    if (!buffer_) {
      capacity_ = std::min(initial_, limit_ > 2 ? limit_ - 2 : 0);
      buffer_ = static_cast<unsigned char*>(std::malloc(capacity_ + 2));
      if (!buffer_ || capacity_ == 0) fatal("out of dynamic memory in yy_create_buffer()");
      token_ = end_ = buffer_;
      end_[0] = end_[1] = 0;
    }
    const unsigned char* table = cc::table.data();
    unsigned char* p = token_ + length_;
    length_ = 0;
    for (;;) {
      // Rule 17 for runs of plain bytes; line ends are counted on the way.
      for (;;) {
        const unsigned char c = *p;
        if (table[c] & cc::skip) {
          ++p;
          // Indentation comes in long runs of spaces: eight at a time.
          if (c == ' ') {
            while (end_ - p >= 8 && load_word(p) == kEightSpaces) p += 8;
          }
        } else if (c == '\n') {
          ++line_;
          line_start_ = offset_of(p) + 1;
          ++p;
        } else if (c != 0) {
          break;
        } else if (p < end_) {
          ++p;
        } else {
          token_ = p;
          if (!refill()) {
            token_line_ = line_;
            token_column_ = static_cast<std::int64_t>(offset_of(token_) - line_start_) + 1;
            restart();
            return END_OF_INPUT;
          }
          p = token_;
        }
      }
      token_ = p;
      token_line_ = line_;
      token_column_ = static_cast<std::int64_t>(offset_of(p) - line_start_) + 1;
      if (const int code = quick_token(p); code != kNotQuick) return code;
      const int code = match_token();
      if (code != kSkipped) return code;
      p = token_ + length_;
      length_ = 0;
    }
  } catch (const fatal_error&) {
    length_ = 0;
    return SCANNER_FAILED;
  }
}

int scanner::match_token() {
  const unsigned char c = *token_;
  switch (c) {
    case '<':
      return match_open();
    case '>':
    case '=':
    case ',':
    case '-':
      length_ = 1;
      return c;
    case '"': {
      const std::size_t end = string_end(0);
      if (end) return matched_string(end);
      length_ = 1;
      return kSkipped;
    }
    case '.': {
      const int next = peek(1);
      if (next >= 0 && cc::is(static_cast<unsigned char>(next), cc::digit)) {
        return match_fraction(0);
      }
      length_ = 1;
      return kSkipped;
    }
    default:
      break;
  }
  if (cc::is(c, cc::digit)) return match_number();
  if (cc::is(c, cc::name_start)) return match_name();
  fatal("fatal flex scanner internal error--no action found");
}

// "<", "</", or one-line markup that is skipped whole.
int scanner::match_open() {
  const int next = peek(1);
  if (next == '/') {
    length_ = 2;
    return END_TAG_OPEN;
  }
  if (next == '!' || next == '?') {
    const std::size_t end = markup_end(next);
    if (end) {
      length_ = end;
      return kSkipped;
    }
  }
  length_ = 1;
  return TAG_OPEN;
}

// Rules 4 to 9 at a digit: the longest of hexadecimal, octal, decimal and real forms.
int scanner::match_number() {
  if (*token_ == '0') {
    const int x = peek(1);
    if (x == 'x' || x == 'X') {
      const int h = peek(2);
      if (h >= 0 && cc::is(static_cast<unsigned char>(h), cc::hex_digit)) {
        const std::size_t end = run(run(3, cc::hex_digit), cc::int_suffix);
        return matched_integer(end, 16);
      }
    }
  }
  const std::size_t digits = run(1, cc::digit);
  const int base = (*token_ == '0' && digits >= 2) ? 8 : 10;
  const int next = peek(digits);
  if (next == '.') return match_fraction(digits);
  if (next == 'e' || next == 'E') {
    std::size_t end = exponent_end(digits);
    if (end) {
      const int s = peek(end);
      if (s >= 0 && cc::is(static_cast<unsigned char>(s), cc::real_suffix)) ++end;
      return matched_real(end);
    }
  }
  if (next >= 0 && cc::is(static_cast<unsigned char>(next), cc::int_suffix)) {
    return matched_integer(run(digits, cc::int_suffix), base);
  }
  return matched_integer(digits, base);
}

// Rules 8 and 9 from the full stop at index i: fraction digits, exponent, suffix letter.
int scanner::match_fraction(std::size_t i) {
  std::size_t end = run(i + 1, cc::digit);
  const int e = peek(end);
  if (e == 'e' || e == 'E') {
    if (const std::size_t exp = exponent_end(end)) end = exp;
  }
  const int s = peek(end);
  if (s >= 0 && cc::is(static_cast<unsigned char>(s), cc::real_suffix)) ++end;
  return matched_real(end);
}

// A name, or a string written with a leading L.
int scanner::match_name() {
  if (*token_ == 'L' && peek(1) == '"') {
    if (const std::size_t end = string_end(1)) return matched_string(end);
  }
  length_ = run(1, cc::name);
  return NAME;
}

int scanner::matched_string(std::size_t end) {
  length_ = end;
  number_base_ = -1;
  if (string_newlines_) {
    line_ += string_newlines_;
    line_start_ = string_last_newline_ + 1;
  }
  return STRING;
}

int scanner::matched_integer(std::size_t length, int base) {
  length_ = length;
  number_base_ = base;
  return VALUE;
}

int scanner::matched_real(std::size_t length) {
  length_ = length;
  number_base_ = 0;
  return VALUE;
}

// The index after the run of bytes of the given classes that starts at index i.
std::size_t scanner::run(std::size_t i, std::uint8_t flags) {
  const unsigned char* table = cc::table.data();
  for (;;) {
    const unsigned char* p = token_ + i;
    while (table[*p] & flags) ++p;
    i = static_cast<std::size_t>(p - token_);
    if (p < end_ || !refill()) return i;
  }
}

// The byte at index i of the token, or -1 when the input ends before it.
int scanner::peek(std::size_t i) {
  while (token_ + i >= end_) {
    if (!refill()) return -1;
  }
  return token_[i];
}

// For an 'e' or 'E' at index i: the index after [Ee][+-]?[0-9]+, or 0 when it is incomplete.
std::size_t scanner::exponent_end(std::size_t i) {
  std::size_t j = i + 1;
  int c = peek(j);
  if (c == '+' || c == '-') c = peek(++j);
  if (c < 0 || !cc::is(static_cast<unsigned char>(c), cc::digit)) return 0;
  return run(j + 1, cc::digit);
}

// For the double quote at index `quote`: the index after the closing quote, or 0 when no
// string starts there (it runs into a backslash before a line end, or into the end of input).
std::size_t scanner::string_end(std::size_t quote) {
  const std::uint64_t at = offset_of(token_ + quote);
  if (at > dead_from_ && at < dead_until_) return 0;
  const unsigned char* table = cc::table.data();
  string_newlines_ = 0;
  std::size_t i = quote + 1;
  for (;;) {
    const unsigned char* p = token_ + i;
    while (!(table[*p] & cc::string_stop)) ++p;
    i = static_cast<std::size_t>(p - token_);
    switch (*p) {
      case '"':
        return i + 1;
      case '\n':
        ++string_newlines_;
        string_last_newline_ = offset_of(p);
        ++i;
        break;
      case '\\': {
        const int next = peek(i + 1);
        if (next < 0 || next == '\n') {
          dead_from_ = at;
          dead_until_ = next < 0 ? UINT64_MAX : offset_of(token_ + i);
          string_newlines_ = 0;
          return 0;
        }
        i += 2;
        break;
      }
      default:  // a zero byte: input, or the end mark
        if (p < end_) {
          ++i;
        } else if (!refill()) {
          dead_from_ = at;
          dead_until_ = UINT64_MAX;
          string_newlines_ = 0;
          return 0;
        }
        break;
    }
  }
}

// For "<!" (kind '!') or "<?" (kind '?') at the token start: the index after the last ">"
// (or "?>") on the same line that closes it, or 0 when none does.
std::size_t scanner::markup_end(int kind) {
  markup_cache& cache = kind == '!' ? bang_ : query_;
  const std::uint64_t start = offset_of(token_);
  if (start + 2 >= cache.none_from && start < cache.line_end) return 0;
  std::size_t i = 2;
  for (;;) {
    const unsigned char* p = token_ + i;
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p));
    if (newline) {
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(newline) - token_);
      break;
    }
    i = static_cast<std::size_t>(end_ - token_);
    if (!refill()) break;
  }
  // [2, i) is the rest of the line; the longest match ends at its last closing mark.
  std::size_t end = 0;
  if (kind == '!') {
    for (std::size_t j = i; j > 2; --j) {
      if (token_[j - 1] == '>') {
        end = j;
        break;
      }
    }
    cache.none_from = end ? start + end : start + 2;
  } else {
    for (std::size_t j = i; j > 3; --j) {
      if (token_[j - 1] == '>' && token_[j - 2] == '?') {
        end = j;
        break;
      }
    }
    cache.none_from = end ? start + end - 1 : start + 2;
  }
  cache.line_end = offset_of(token_ + i);
  return end;
}

// Makes more input available behind the token being matched, moving the token to the front
// of the buffer and growing the buffer when the token fills it. False at end of input.
bool scanner::refill() {
  if (end_pending_) return false;
  if (token_ > end_) fatal("fatal flex scanner internal error--end of buffer missed");
  const std::size_t keep = static_cast<std::size_t>(end_ - token_);
  if (token_ != buffer_) {
    std::memmove(buffer_, token_, keep);
    base_ += static_cast<std::uint64_t>(token_ - buffer_);
    token_ = buffer_;
    end_ = buffer_ + keep;
  }
  if (keep == capacity_) grow();
  const std::size_t got = read_chunk(end_, std::min(capacity_ - keep, chunk_size));
  end_ += got;
  end_[0] = end_[1] = 0;
  if (got == 0) {
    end_pending_ = true;
    return false;
  }
  return true;
}

// Doubles the buffer, or grows it by an eighth where doubling would pass the limit.
void scanner::grow() {
  const std::size_t most = limit_ - 2;
  std::size_t next = capacity_ <= most / 2 ? capacity_ * 2 : capacity_ + capacity_ / 8;
  if (next > most) next = most;
  if (next <= capacity_) fatal("fatal error - scanner input buffer overflow");
  void* grown = std::realloc(buffer_, next + 2);
  if (!grown) fatal("fatal error - scanner input buffer overflow");
  const std::size_t keep = static_cast<std::size_t>(end_ - buffer_);
  buffer_ = static_cast<unsigned char*>(grown);
  capacity_ = next;
  token_ = buffer_;
  end_ = buffer_ + keep;
}

std::size_t scanner::read_chunk(unsigned char* into, std::size_t want) {
  if (!in_ || want == 0 || in_->fail() || in_->eof()) return 0;
  try {
    in_->read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(want));
  } catch (const std::ios_base::failure&) {
    // A stream that throws on its end still reports what it delivered.
  }
  const std::streamsize got = in_->gcount();
  return got > 0 ? std::min(static_cast<std::size_t>(got), want) : 0;
}

// After the end of input: an empty buffer, so that a further call reads the stream afresh.
void scanner::restart() {
  base_ += static_cast<std::uint64_t>(end_ - buffer_);
  token_ = end_ = buffer_;
  end_[0] = end_[1] = 0;
  length_ = 0;
  end_pending_ = false;
}

}  // namespace tavex
