// What the three parts of a DOCTYPE line may hold. The writer writes them as they are
// given, `<!DOCTYPE name word "literal" >`, with no escaping, so a part is refused rather
// than written where the line would not read back as one DOCTYPE line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavex {

// Null when the parts can be written, else why not. Without a name no line is written and
// the other parts do not matter. A line end in any part would end the line early (the
// scanner skips markup only up to the end of its line, and the rest would read as
// content); a double quote in the literal would close it early, leaving a line that is no
// DOCTYPE line for any reader but the scanner. Null parts are left out of the line.
const char* doctype_problem(const char* name, const char* word, const char* literal);

// The parts of a DOCTYPE line as the writer writes them again.
struct doctype_line_form {
  std::string name, word, literal;
};
// The parts of a DOCTYPE line as read (from "<!DOCTYPE" to its closing '>'), when the
// writer's form holds them: a name, then anything, then a quoted literal (SYSTEM "x.dtd",
// PUBLIC "id" "x.dtd"); nothing for a line beyond that form (a name alone, an internal
// subset).
std::optional<doctype_line_form> doctype_line_parts(std::string_view line);

}  // namespace tavex
