/*
 * Streams findings as one SARIF log, writing each piece as it comes. The constructor leaves the
 * run's results array open, each result call appends an object to it, and finish closes what the
 * constructor opened. start_file has to come before the results of a file, because it sets the URI
 * and the line source they share. Byte columns become character columns with the help of that line
 * source.
 */
#include "tools/check/sarif_writer.hpp"

#include "tools/display_text.hpp"
#include "tools/version.hpp"

namespace tavex::tool {

namespace {

constexpr const char* invalid_rule = "invalid";

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Columns as SARIF counts them by default here: characters, not bytes. A line that is not
// UTF-8 is taken as Latin-1, a byte a character, as the JSON of the message takes it.
std::uint32_t character_column(std::string_view line, std::uint32_t byte_column) {
  if (byte_column == 0) return 1;
  // A column past the line's end must not read beyond it, so the walk stops at the end and the
  // rest is added below.
  const std::size_t end = std::min<std::size_t>(byte_column - 1, line.size());
  std::uint32_t column = 1;
  for (std::size_t i = 0; i < end; ++column) {
    // A zero length marks a byte that starts no UTF-8 character; it counts as one character so
    // that the walk moves on. With a two-byte character first on the line, byte column 3 becomes
    // column 2.
    const std::size_t length = utf8_length(line, i);
    i += length == 0 ? 1 : length;
  }
  // Bytes past the line's end count one column each: on a line of 4 ASCII bytes, byte column 7
  // gives 5 + 2 = 7.
  return column + static_cast<std::uint32_t>(byte_column - 1 - end);
}

}  // namespace

// An unnamed finding falls under the rule the constructor declares first, so its ruleId has an
// entry in the rules.
std::string sarif_rule_id(const diagnostic& d) {
  return d.name.empty() ? invalid_rule : d.name;
}

std::string file_uri(const std::string& name) {
  std::string path = name;
#ifdef _WIN32
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // The added slash makes a drive path absolute for the test below and puts its colon at index 2,
  // where the loop lets it through.
  if (path.size() >= 2 && path[1] == ':') path = "/" + path;
#endif
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  std::string uri = path.rfind('/', 0) == 0 ? "file://" : "";
  static constexpr char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // A drive's colon stays: file:///C:/models.
    if (unreserved(c) || c == '/' || (c == ':' && i == 2 && path[0] == '/')) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // High four bits first, then the low four: a space, 0x20, becomes %20. A colon elsewhere is
      // encoded too, so that a relative name such as a:b is not read as having a scheme.
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

sarif_writer::sarif_writer() {
  out_.begin_object();
  out_.key("$schema");
  out_.string("https://json.schemastore.org/sarif-2.1.0.json");
  out_.key("version");
  out_.string("2.1.0");
  out_.key("runs");
  out_.begin_array();
  out_.begin_object();
  out_.key("tool");
  out_.begin_object();
  out_.key("driver");
  out_.begin_object();
  out_.key("name");
  out_.string("tavex");
  out_.key("version");
  out_.string(version);
  out_.key("rules");
  out_.begin_array();
  // Each result carries its level: a kind of finding may be an error in one place and a
  // warning in another, so the rules give none.
  auto rule = [&](const char* id, const char* about) {
    out_.begin_object();
    out_.key("id");
    out_.string(id);
    out_.key("shortDescription");
    out_.begin_object();
    out_.key("text");
    out_.string(about);
    out_.end_object();
    out_.end_object();
  };
  rule(invalid_rule, "a file the reader does not accept or makes no object of");
  for (const warning_kind& kind : warning_kinds()) rule(kind.name, kind.about);
  out_.end_array();
  out_.end_object();
  out_.end_object();
  out_.key("columnKind");
  // This has to agree with character_column, which counts characters.
  out_.string("unicodeCodePoints");
  out_.key("results");
  out_.begin_array();
}

void sarif_writer::start_file(const std::string& file, line_source& lines) {
  uri_ = file_uri(file);
  lines_ = &lines;
}

void sarif_writer::result(const diagnostic& d) {
  out_.begin_object();
  out_.key("ruleId");
  out_.string(sarif_rule_id(d));
  out_.key("level");
  out_.string(d.level == severity::error ? "error" : "warning");
  out_.key("message");
  out_.begin_object();
  out_.key("text");
  std::string message = d.path.empty() ? d.message : d.path + ": " + d.message;
  if (!d.hint.empty()) message += "; " + d.hint;
  out_.string(message);
  out_.end_object();
  out_.key("locations");
  out_.begin_array();
  out_.begin_object();
  out_.key("physicalLocation");
  out_.begin_object();
  out_.key("artifactLocation");
  out_.begin_object();
  out_.key("uri");
  out_.string(uri_);
  out_.end_object();
  // A finding about the document as a whole stands at its start.
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  if (d.at.line != 0) {
    line = d.at.line;
    column = character_column(lines_->line(line), d.at.column);
  }
  out_.key("region");
  out_.begin_object();
  out_.key("startLine");
  out_.number(line);
  out_.key("startColumn");
  out_.number(column);
  out_.end_object();
  out_.end_object();
  if (!d.path.empty()) {
    out_.key("logicalLocations");
    out_.begin_array();
    out_.begin_object();
    out_.key("fullyQualifiedName");
    out_.string(d.path);
    out_.end_object();
    out_.end_array();
  }
  out_.end_object();
  out_.end_array();
  out_.end_object();
}

// Closes, in this order, the results, the run, the list of runs and the log; no result can follow.
void sarif_writer::finish() {
  out_.end_array();
  out_.end_object();
  out_.end_array();
  out_.end_object();
  out_.finish();
}

}  // namespace tavex::tool
