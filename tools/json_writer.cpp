#include "json_writer.hpp"

#include <charconv>
#include <cmath>

#include "output.hpp"

namespace tavex::tool {

namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned long code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

void append_escape(std::string& out, unsigned code) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[(code >> 4) & 15];
  out += hex[code & 15];
}

}  // namespace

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
  before_value();
  buffer_ += bracket;
  has_members_.push_back(false);
}

void json_writer::close(char bracket) {
  const bool members = has_members_.back();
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
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void json_writer::number(double value) {
  before_value();
  append_number(buffer_, value);
}

void json_writer::numbers(const std::vector<double>& values) {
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
  write_output(buffer_);
  buffer_.clear();
}

void json_writer::flush_if_large() {
  if (buffer_.size() < (std::size_t{1} << 20)) return;
  write_output(buffer_);
  buffer_.clear();
}

}  // namespace tavex::tool
