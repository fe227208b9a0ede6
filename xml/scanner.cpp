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
// Every token is matched in one left-to-right pass, by one matcher for each kind of token
// (inline, in scanner.hpp; the rare forms here). The buffer ends in a zero byte (the end
// mark) which no run of name, digit or string bytes accepts, so inner loops need no bounds
// check: a match that stops there reads more input and goes on from where it stood. A zero
// byte before the end mark is ordinary input (skipped, or kept in a string).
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

// At a zero byte between tokens: one of the input is skipped like any byte no rule names;
// at the end mark more input is read (into a buffer made on the first call). False at the
// end of input.
bool scanner::more_after(unsigned char*& p) {
  if (p < end_) {
    ++p;
    return true;
  }
  if (buffer_ == nullptr) {
    const std::size_t capacity = std::min(initial_, limit_ > 2 ? limit_ - 2 : 0);
    auto* made = capacity != 0 ? static_cast<unsigned char*>(std::malloc(capacity + 2)) : nullptr;
    if (made == nullptr) fatal("out of dynamic memory in yy_create_buffer()");
    buffer_ = made;
    capacity_ = capacity;
    p = end_ = buffer_;
    end_[0] = end_[1] = 0;
  }
  token_ = p;
  const bool more = refill();
  p = token_;  // the buffer's contents may have moved
  return more;
}

// The end of input at p: its position, and an empty buffer, so that a further call reads the
// stream afresh.
int scanner::end_of_input(unsigned char* p) {
  token_ = p;
  token_line_ = line_;
  token_column_ =
      buffer_ != nullptr ? static_cast<std::int64_t>(offset_of(token_) - line_start_) + 1 : 1;
  if (buffer_ != nullptr) restart();
  length_ = 0;
  return END_OF_INPUT;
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

std::size_t scanner::run(std::size_t i, std::uint8_t flags) {
  return run(i, flags, [](unsigned char) {});
}

unsigned char scanner::byte_after_more_input(std::size_t i) {
  while (token_ + i >= end_) {
    if (!refill()) return 0;
  }
  return token_[i];
}

// Rules 4 to 9 at a digit or at a full stop before one: the longest of the hexadecimal,
// octal, decimal and real forms. The digits of a decimal form are taken into one integer
// on the way (meaningful for up to 19 of them), the exponent's into another.
int scanner::match_number() {
  const unsigned char* table = cc::table.data();
  const bool leading_zero = *token_ == '0';
  if (leading_zero) {
    const unsigned char x = byte_at(1);
    if ((x == 'x' || x == 'X') && (table[byte_at(2)] & cc::hex_digit)) {
      length_ = run(run(3, cc::hex_digit), cc::int_suffix);
      number_base_ = 16;
      plain_count_ = 0;
      return VALUE;
    }
  }
  std::uint64_t digits = 0;
  auto take = [&digits](unsigned char d) { digits = digits * 10 + static_cast<unsigned>(d - '0'); };
  // A run ends at a byte that is there to be seen (the end mark only at the end of input),
  // so the byte after one is read as it stands.
  const std::size_t whole = run(0, cc::digit, take);
  std::size_t end = whole;
  unsigned char c = token_[end];
  bool real = false;
  std::uint32_t fraction = 0;
  if (c == '.') {
    real = true;
    end = run(end + 1, cc::digit, take);
    fraction = static_cast<std::uint32_t>(end - whole - 1);
    c = token_[end];
  }
  std::int32_t exponent = 0;
  if (c == 'e' || c == 'E') {
    // Only a complete exponent belongs to the number; "1e" is the number 1 and a name.
    std::size_t j = end + 1;
    const unsigned char sign = byte_at(j);
    if (sign == '-' || sign == '+') ++j;
    if (table[byte_at(j)] & cc::digit) {
      real = true;
      end = run(j, cc::digit, [&exponent](unsigned char d) {
        if (exponent < 100000) exponent = exponent * 10 + (d - '0');
      });
      if (sign == '-') exponent = -exponent;
      c = token_[end];
    }
  }
  if (real) {
    if (table[c] & cc::real_suffix) ++end;
    number_base_ = 0;
  } else {
    if (table[c] & cc::int_suffix) end = run(end, cc::int_suffix);
    number_base_ = leading_zero && whole >= 2 ? 8 : 10;
  }
  length_ = end;
  plain_digits_ = digits;
  plain_fraction_ = fraction;
  plain_count_ = static_cast<std::uint32_t>(whole) + fraction;
  plain_exponent_ = exponent;
  return VALUE;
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
        const unsigned char next = byte_at(i + 1);
        // Nothing follows the backslash: the input ended.
        const bool ended = token_ + i + 1 >= end_;
        if (ended || next == '\n') {
          dead_from_ = at;
          dead_until_ = ended ? UINT64_MAX : offset_of(token_ + i);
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
  if (listener_ != nullptr && !line_end_seen_ && got != 0) note_line_end(end_, got);
  end_ += got;
  end_[0] = end_[1] = 0;
  if (got == 0) {
    end_pending_ = true;
    return false;
  }
  return true;
}

// Looks for the first line feed in `size` bytes just read at `at`.
void scanner::note_line_end(const unsigned char* at, std::size_t size) {
  const void* feed = std::memchr(at, '\n', size);
  if (feed == nullptr) {
    last_read_cr_ = at[size - 1] == '\r';
    return;
  }
  line_end_seen_ = true;
  const auto* lf = static_cast<const unsigned char*>(feed);
  listener_->first_line_end(lf != at ? lf[-1] == '\r' : last_read_cr_);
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
