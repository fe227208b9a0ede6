// Writes JSON to standard output as it is produced, indented by two spaces per level, or
// into a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavex::tool {

class json_writer {
 public:
  json_writer() = default;
  // Writes into `text` instead, appending.
  explicit json_writer(std::string* text) : into_(text) {}
  json_writer(const json_writer&) = delete;
  json_writer& operator=(const json_writer&) = delete;

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the open object.
  void key(std::string_view name);
  // Bytes that are not UTF-8 are taken as Latin-1, the usual encoding of older model files.
  void string(std::string_view text);
  // Numbers that JSON cannot hold (infinities, NaN) are written as null.
  void number(double value);
  void null();
  void boolean(bool value);
  // An array of numbers, on one line.
  void numbers(const std::vector<double>& values);
  // Ends the document with a line end and hands what is left to standard output (or the
  // text).
  void finish();

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void flush_if_large();

  void hand_on();

  std::string* into_ = nullptr;
  std::string buffer_;
  std::vector<bool> has_members_;  // one entry per open object or array
  bool after_key_ = false;
};

}  // namespace tavex::tool
