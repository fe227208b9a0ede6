// What `tavex check` reports: errors and named warnings about a place in a document, printed
// as compilers print them (FILE:LINE:COLUMN, the source line and a caret under the column)
// or as JSON records for editors and CI.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/source_lines.hpp"
#include "tools/json_writer.hpp"

namespace tavex::tool {

enum class severity { error, warning };

struct diagnostic {
  severity level = severity::warning;
  std::string name;  // a warning's short name (-Wno-NAME turns it off); empty for errors
  text_position at;  // unknown (0, 0) when the finding is about the document as a whole
  std::string path;  // the object path concerned, as 'tavex get' takes it; may be empty
  std::string message;
  std::string hint;  // how to mend it; may be empty
};

// A kind of warning: its short name and what it is about, for the help text.
struct warning_kind {
  const char* name;
  const char* about;
};

// The short names, one per kind of warning.
namespace warning {
inline constexpr const char* unread = "unread";
inline constexpr const char* end_tag = "end-tag";
inline constexpr const char* attribute = "attribute";
inline constexpr const char* self_closing = "self-closing";
inline constexpr const char* octal = "octal";
inline constexpr const char* rounding = "rounding";
inline constexpr const char* range = "range";
inline constexpr const char* duplicate_name = "duplicate-name";
inline constexpr const char* unconnected = "unconnected";
inline constexpr const char* negative = "negative";
inline constexpr const char* inertia = "inertia";
inline constexpr const char* orientation = "orientation";
inline constexpr const char* duplicate_ref = "duplicate-ref";
inline constexpr const char* undefined_ref = "undefined-ref";
inline constexpr const char* nul_in_text = "nul-in-text";
inline constexpr const char* massless = "missing-mass";
inline constexpr const char* no_inertia = "missing-inertia";
inline constexpr const char* inertia_triangle = "inertia-triangle";
inline constexpr const char* zero_axis = "zero-axis";
inline constexpr const char* self_joint = "self-joint";
inline constexpr const char* unknown_unit = "unknown-unit";
inline constexpr const char* unit_dimension = "unit-dimension";
inline constexpr const char* mixed_units = "mixed-units";
}  // namespace warning

// Every kind of warning, in the order the help lists them.
std::span<const warning_kind> warning_kinds();
// True when a kind of that name exists.
bool is_warning_name(std::string_view name);
// The names of every kind, in the same order.
std::vector<std::string> warning_names();

// Prints the diagnostics of one file on standard error, each with its source line.
class diagnostic_printer {
 public:
  // lines: the file's, for the source lines; colour: ANSI colours for a terminal.
  diagnostic_printer(std::string file, line_source& lines, bool colour)
      : file_(std::move(file)), lines_(lines), colour_(colour) {}
  diagnostic_printer(const diagnostic_printer&) = delete;
  diagnostic_printer& operator=(const diagnostic_printer&) = delete;
  // What is printed goes out in blocks, the last as the printer goes: standard error writes
  // at once what it is given, and a file's thousands of findings would each be a write.
  ~diagnostic_printer() { flush(); }
  void print(const diagnostic& d);
  void flush();

 private:
  std::string file_;
  line_source& lines_;
  bool colour_;
  std::string pending_;
};

// One diagnostic as a JSON object: file, line, column (null when unknown), severity, name,
// path, message, hint.
void write_json(json_writer& out, const std::string& file, const diagnostic& d);

}  // namespace tavex::tool
