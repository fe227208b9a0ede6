/*
 * Turns findings about a document into output, either as compiler-style text on standard error or
 * as JSON records, and holds the table of warning names that the help and name checks draw on. For
 * text, the printer looks up the finding's source line, makes it fit for a terminal together with
 * a caret offset, and joins it with the escaped place, path, message and hint. The result collects
 * in a buffer that goes out in blocks. JSON records bypass both the buffer and the terminal
 * escaping.
 */
#include "tools/check/diagnostic.hpp"

#include <algorithm>
#include <cstdio>

#include "tools/display_text.hpp"

namespace tavex::tool {

namespace {

// The order here is the order callers see. Nothing ties the table to the name constants: a
// constant without an entry here is unknown to is_warning_name and absent from warning_names.
constexpr warning_kind kinds[] = {
    {warning::unread, "content reading passes over or reads otherwise than written"},
    {warning::end_tag, "an end tag whose name differs from its start tag's"},
    {warning::attribute, "an attribute other than \"ref\", or a second \"ref\""},
    {warning::self_closing, "a start tag written self-closing (<x/>), which reads as <x>"},
    {warning::octal, "an integer with a leading zero, read as octal"},
    {warning::rounding, "a real that the file's six significant digits write otherwise"},
    {warning::range, "a real beyond a double's range (read as infinite) or read as 0"},
    {warning::duplicate_name, "two elements of one list with the same name"},
    {warning::unconnected, "a joint side connected to nothing"},
    {warning::negative, "a negative mass, volume or surface area"},
    {warning::inertia, "an inertia that is not symmetric or not positive semi-definite"},
    {warning::inertia_triangle, "an inertia whose principal moments break the triangle inequality"},
    {warning::massless, "a body with no mass, or a mass of 0"},
    {warning::no_inertia, "a body with no inertia, or an inertia all zero"},
    {warning::orientation, "an orientation that is given but is not a rotation matrix"},
    {warning::duplicate_ref, "a ref number carried by more than one object"},
    {warning::undefined_ref,
     "a reference read as none: to a ref number no object carries, or closing a cycle"},
    {warning::nul_in_text, "a text holding a NUL byte, which the host sees only up to it"},
    {warning::zero_axis, "a joint primitive whose axis is all zeros"},
    {warning::self_joint, "a joint whose sides connect to one frame, or to one body's frames"},
    {warning::unknown_unit, "a unit name the tool does not know (see the table below)"},
    {warning::unit_dimension, "a unit of the wrong kind for its quantity (a length for a mass)"},
    {warning::mixed_units, "more than one unit for the same quantity in one model"},
};

// ANSI colours, as compilers use them.
constexpr const char* bold = "\033[1m";
constexpr const char* red = "\033[1;31m";
constexpr const char* magenta = "\033[1;35m";
constexpr const char* cyan = "\033[1;36m";
constexpr const char* green = "\033[1;32m";
// Resets every attribute, so painted pieces can't be nested: the inner one's end would also end
// the outer colour.
constexpr const char* plain = "\033[0m";

// A source line as it can be shown on a terminal: control bytes as '?', a tab as one space
// so that the caret stays under its byte; a very long line as the part around the column.
struct shown_line {
  std::string text;
  std::size_t caret = 0;  // characters before the caret
};

shown_line show(std::string_view line, std::uint32_t column) {
  constexpr std::size_t room = 100;
  // The column counts bytes from 1. Column 0 is taken as the first byte, and one past the end puts
  // the caret just after the last character.
  std::size_t at = column == 0 ? 0 : std::min<std::size_t>(column - 1, line.size());
  shown_line shown;
  std::size_t first = 0;
  std::size_t last = line.size();
  // Lines up to 200 bytes are shown whole. For a 300-byte line and column 201, at is 200 and the
  // window is bytes 150 to 249; the caret starts at 3 for the leading dots and ends at 53.
  if (line.size() > 2 * room) {
    first = at > room / 2 ? at - room / 2 : 0;
    last = std::min(line.size(), first + room);
    if (first > 0) shown.text = "...";
  }
  shown.caret = shown.text.size();
  // Each branch moves i on itself, by a byte or by a whole character, so a character begun inside
  // the window is kept whole even where it runs past last.
  for (std::size_t i = first; i < last;) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Counts once per character shown, not per byte, which keeps the caret aligned after
    // multi-byte text.
    if (i < at) ++shown.caret;
    if (c < 0x80) {
      shown.text += c == '\t' ? ' ' : (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
      ++i;
      continue;
    }
    // A UTF-8 character takes one column. A C1 control (U+0080 to U+009F), and a byte 0x80
    // to 0x9F of no character, which 8-bit terminals take as one, are shown as '?' too.
    const std::size_t length = utf8_length(line, i);
    if (length == 0) {
      shown.text += c < 0xA0 ? '?' : static_cast<char>(c);
      ++i;
    } else {
      // In UTF-8 these controls are the byte 0xC2 followed by 0x80 to 0x9F; the pair becomes a
      // single '?', matching the one step the caret took.
      const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0;
      shown.text += c1 ? std::string("?") : std::string(line.substr(i, length));
      i += length;
    }
  }
  if (last < line.size()) shown.text += "...";
  return shown;
}

}  // namespace

std::span<const warning_kind> warning_kinds() {
  return kinds;
}

bool is_warning_name(std::string_view name) {
  return std::any_of(std::begin(kinds), std::end(kinds),
                     [&](const warning_kind& k) { return name == k.name; });
}

std::vector<std::string> warning_names() {
  std::vector<std::string> names;
  for (const warning_kind& k : kinds) names.emplace_back(k.name);
  return names;
}

void diagnostic_printer::print(const diagnostic& d) {
  // Texts are escaped before they get here; escaping afterwards would also catch the colour codes'
  // own ESC bytes.
  auto paint = [&](const char* colour, const std::string& text) {
    return colour_ ? colour + text + plain : text;
  };
  std::string place = file_;
  if (d.at.line != 0) {
    place += ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column);
  }
  const bool error = d.level == severity::error;
  // Paths, messages and hints quote names and texts of the document: their control bytes
  // are shown escaped, never sent to the terminal.
  place = display_text(place);
  std::string text = paint(bold, place + ":") + " " +
                     paint(error ? red : magenta, error ? "error:" : "warning:") + " ";
  if (!d.path.empty()) text += display_text(d.path) + ": ";
  text += display_text(d.message);
  // Goes by the name, not the severity: an error that carries a name shows its tag too.
  if (!d.name.empty()) text += " [" + paint(magenta, "-W" + d.name) + "]";
  text += "\n";
  if (d.at.line != 0) {
    const std::string_view line = lines_.line(d.at.line);
    if (!line.empty()) {
      const shown_line shown = show(line, d.at.column);
      const std::string number = std::to_string(d.at.line);
      const std::string gutter(std::max<std::size_t>(number.size(), 4) + 1, ' ');
      text += gutter.substr(number.size()) + number + " | " + shown.text + "\n";
      text += gutter + " | " + std::string(shown.caret, ' ') + paint(green, "^") + "\n";
    }
  }
  if (!d.hint.empty())
    text +=
        paint(bold, place + ":") + " " + paint(cyan, "note:") + " " + display_text(d.hint) + "\n";
  pending_ += text;
  // The shift binds before the comparison, so the limit is 65536 bytes. It is tested after a whole
  // diagnostic is added, so one is never split between two blocks.
  if (pending_.size() >= 1 << 16) flush();
}

// Until this runs, findings sit in memory, so anything else written to standard error meanwhile
// appears ahead of them. Calling it again with nothing pending does nothing.
void diagnostic_printer::flush() {
  if (pending_.empty()) return;
  std::fwrite(pending_.data(), 1, pending_.size(), stderr);
  pending_.clear();
}

// Every key is written each time, with null for what is unknown or empty, so readers can rely on
// one shape. Texts are handed to the writer as they are, without display_text.
void write_json(json_writer& out, const std::string& file, const diagnostic& d) {
  out.begin_object();
  out.key("file");
  out.string(file);
  out.key("line");
  d.at.line == 0 ? out.null() : out.number(d.at.line);
  out.key("column");
  // Tests the line, not the column, so the two are null together.
  d.at.line == 0 ? out.null() : out.number(d.at.column);
  out.key("severity");
  out.string(d.level == severity::error ? "error" : "warning");
  out.key("name");
  d.name.empty() ? out.null() : out.string(d.name);
  out.key("path");
  d.path.empty() ? out.null() : out.string(d.path);
  out.key("message");
  out.string(d.message);
  out.key("hint");
  d.hint.empty() ? out.null() : out.string(d.hint);
  out.end_object();
}

}  // namespace tavex::tool
