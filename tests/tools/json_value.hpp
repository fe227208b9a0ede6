// A strict JSON reader for the tests: it accepts exactly RFC 8259 texts, so that a test
// both checks the tool's JSON is well formed and looks values up in it.
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tool_test {

// Declared ahead because arrays and objects contain json values themselves. The variant holds them
// through shared_ptr, whose size is known while json is still incomplete.
struct json;
using json_array = std::vector<json>;
using json_object = std::map<std::string, json>;

// One JSON value; the alternative held tells its kind. Copies share the same array or object.
// Asking for the wrong kind throws std::bad_variant_access, and a missing key or index throws
// std::out_of_range, so a wrong lookup fails the test instead of giving a default. Members are
// sorted by key, not kept in text order.
struct json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<json_array>,
               std::shared_ptr<json_object>>
      value;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  const json_array& array() const { return *std::get<std::shared_ptr<json_array>>(value); }
  const json_object& object() const { return *std::get<std::shared_ptr<json_object>>(value); }
  const json& operator[](const std::string& key) const { return object().at(key); }
  const json& operator[](std::size_t i) const { return array().at(i); }
};

// Recursive descent over the text with one shared position: value() picks the production, and
// array() and object() call it again for what they contain. Any error throws, so no partial result
// is returned.
class json_reader {
 public:
  // Only a reference is kept, so the text must outlive the reader.
  explicit json_reader(const std::string& text) : text_(text) {}

  // Exactly one value may stand in the text, with white space around it. For "1 2" the value ends
  // at offset 1, space() moves to 2, and the remaining character makes it fail there.
  json document() {
    json result = value();
    space();
    if (pos_ != text_.size()) fail("text after the value");
    return result;
  }

 private:
  // The offset is where reading stood at the failure. In a string that can be one past the
  // offending character, which has been consumed already.
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("JSON: " + why + " at offset " + std::to_string(pos_));
  }
  void space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\t' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  // White space is skipped even when the character does not match. This is therefore used only
  // between tokens, not inside strings or numbers.
  bool take(char c) {
    space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  // Moves on only after a full match. What follows is not looked at: in "nullx" the word matches,
  // and the x is then refused by whoever reads next.
  bool word(const char* w) {
    const std::string s = w;
    if (text_.compare(pos_, s.size(), s) != 0) return false;
    pos_ += s.size();
    return true;
  }

  json value() {
    space();
    if (pos_ == text_.size()) fail("no value");
    const char c = text_[pos_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return json{string()};
    if (word("null")) return json{nullptr};
    if (word("true")) return json{true};
    if (word("false")) return json{false};
    // Anything unrecognised ends up here too, and number() reports it as "expected a value" when
    // it finds no digit.
    return json{number()};
  }

  json object() {
    expect('{');
    auto members = std::make_shared<json_object>();
    // The empty object is settled first. After a comma a key is required, so a trailing comma as
    // in {"a":1,} fails at the closing brace.
    if (!take('}')) {
      do {
        // string() does not skip white space itself, so it must be done before each key.
        space();
        std::string key = string();
        expect(':');
        // emplace keeps the first member and reports the second, so a repeated key is an error
        // rather than silently replacing or dropping a value.
        if (!members->emplace(key, value()).second) fail("key given twice: " + key);
      } while (take(','));
      expect('}');
    }
    return json{members};
  }

  json array() {
    expect('[');
    auto elements = std::make_shared<json_array>();
    // As with objects, only a bracket straight after the opening one ends the array without a
    // value; [1,] fails because value() finds no value at the bracket.
    if (!take(']')) {
      do {
        elements->push_back(value());
      } while (take(','));
      expect(']');
    }
    return json{elements};
  }

  std::string string() {
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a string");
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      // Unsigned matters for the control character test below: as a signed char, byte 0xC3 would
      // be -61 and be refused as less than 0x20. Bytes of multi-byte characters are copied
      // unchanged.
      const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (pos_ + 4 > text_.size()) fail("short \\u escape");
          auto [stop, error] =
              std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16);
          // All four characters must be hex digits. from_chars stops quietly at the first that is
          // not, so the end position is checked as well: "12g4" stops after two.
          if (error != std::errc() || stop != text_.data() + pos_ + 4) fail("bad \\u escape");
          pos_ += 4;
          // Code points below 0x800 are all the tests need; as UTF-8.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
          } else {
            fail("\\u escape beyond what the tests read");
          }
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  // The grammar is checked by hand first, because from_chars also takes forms JSON forbids, such
  // as "1.", ".5" or "inf".
  double number() {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    const std::size_t int_start = pos_;
    if (digits() == 0) fail("expected a value");
    // int_start lies after the minus sign, so "-01" is refused like "01", while "0" and "0.5"
    // pass.
    if (text_[int_start] == '0' && pos_ - int_start > 1) fail("leading zero");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) fail("digits after '.'");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) fail("digits in the exponent");
    }
    double v = 0;
    // Converts just the characters checked above. from_chars does not depend on the locale, so the
    // decimal point is read the same everywhere.
    std::from_chars(text_.data() + start, text_.data() + pos_, v);
    return v;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

inline json parse_json(const std::string& text) {
  return json_reader(text).document();
}

}  // namespace tool_test
