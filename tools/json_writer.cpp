/*
 * Builds indented JSON text in a buffer as the caller announces containers, keys and values. A
 * stack with one flag per open container decides where commas, line breaks and indentation go, and
 * every value passes through before_value for them. The text is handed on when a container closes
 * with a large buffer, and at finish. Each begin needs its matching end, and each key must be
 * followed by one value.
 */
#include "tools/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "tools/display_text.hpp"
#include "tools/output.hpp"

namespace tavex::tool {

namespace {

void append_escape(std::string& out, unsigned code) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[(code >> 4) & 15];
  out += hex[code & 15];
}

}  // namespace

// A value after a key stays on the key's line. Otherwise it starts a new line, two spaces per open
// container, after a comma if the container already has a member; at the top level nothing is
// added.
void json_writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;
  if (has_members_.back()) buffer_ += ',';
  has_members_.back() = true;
  buffer_ += '\n';
  buffer_.append(2 * has_members_.size(), ' ');
}

void json_writer::open(char bracket) {
  // Must precede the push, so that the separator is the parent's.
  before_value();
  buffer_ += bracket;
  has_members_.push_back(false);
}

void json_writer::close(char bracket) {
  const bool members = has_members_.back();
  // Popped before indenting, so the bracket lines up with the parent's members; an empty container
  // stays closed up as [] or {}.
  has_members_.pop_back();
  if (members) {
    buffer_ += '\n';
    buffer_.append(2 * has_members_.size(), ' ');
  }
  buffer_ += bracket;
  flush_if_large();
}

void json_writer::begin_object() {
  open('{');
}
void json_writer::end_object() {
  close('}');
}
void json_writer::begin_array() {
  open('[');
}
void json_writer::end_array() {
  close(']');
}

void json_writer::key(std::string_view name) {
  // The name takes the comma and indentation as a string value does; the flag set afterwards makes
  // the value skip them.
  string(name);
  buffer_ += ": ";
  after_key_ = true;
}

void json_writer::string(std::string_view text) {
  before_value();
  buffer_ += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      buffer_ += '\\';
      buffer_ += static_cast<char>(c);
    } else if (c == '\n') {
      buffer_ += "\\n";
    } else if (c == '\t') {
      buffer_ += "\\t";
    } else if (c == '\r') {
      buffer_ += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      append_escape(buffer_, c);
    } else if (c >= 0x80) {
      const std::size_t length = utf8_length(text, i);
      if (length == 0) {
        // Latin-1: the byte's value is its code point.
        append_escape(buffer_, c);
      } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
        // The C1 controls, which terminals act on as they do on escape sequences.
        append_escape(buffer_, static_cast<unsigned char>(text[i + 1]));
        i += length;
        continue;
      } else {
        buffer_.append(text.substr(i, length));
        i += length;
        continue;
      }
    } else {
      buffer_ += static_cast<char>(c);
    }
    ++i;
  }
  buffer_ += '"';
  // The key of a member is followed by its value on the same line.
}

namespace {

void append_number(std::string& out, double value) {
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[64];
  // Gives the shortest digits that read back as the same double, whatever the locale, with no
  // terminating zero.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void json_writer::number(double value) {
  before_value();
  append_number(buffer_, value);
}

void json_writer::numbers(const std::vector<double>& values) {
  // Called once for the whole list, which stays on one line, as in [1, 2.5].
  before_value();
  buffer_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) buffer_ += ", ";
    append_number(buffer_, values[i]);
  }
  buffer_ += ']';
}

void json_writer::null() {
  before_value();
  buffer_ += "null";
}

void json_writer::boolean(bool value) {
  before_value();
  buffer_ += value ? "true" : "false";
}

void json_writer::finish() {
  buffer_ += '\n';
  hand_on();
}

void json_writer::flush_if_large() {
  if (buffer_.size() >= (std::size_t{1} << 20)) hand_on();
}

void json_writer::hand_on() {
  if (into_ != nullptr) {
    *into_ += buffer_;
  } else {
    write_output(buffer_);
  }
  // Emptied so that no text is handed on twice.
  buffer_.clear();
}

}  // namespace tavex::tool
