#include "tools/document_markup.hpp"

#include <string_view>

#include "tools/failure.hpp"
#include "tools/rounding.hpp"

namespace tavex::tool {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the bytes in blocks of any size, as the scanner would meet them: double-quoted
// strings (with backslash pairs) hide everything in them; "<!--" opens a comment that
// "-->" closes; "<?" a processing instruction that "?>" closes; other "<!" markup runs to
// the end of its line, as the scanner skips it.
class markup_scanner {
 public:
  void feed(std::string_view bytes) {
    if (!found_.ends && !bytes.empty()) {
      // The first line end decides; a CR that ended the part before belongs to it.
      const std::size_t lf = bytes.find('\n');
      if (lf != std::string_view::npos) {
        const bool cr = lf > 0 ? bytes[lf - 1] == '\r' : last_was_cr_;
        found_.ends = cr ? line_end_form::crlf : line_end_form::lf;
      }
      last_was_cr_ = bytes.back() == '\r';
    }
    for (std::size_t i = 0; i < bytes.size();) {
      // Most of a document is elements and values: skipped to the next byte that matters.
      if (state_ == state::text || state_ == state::string) {
        const std::size_t next = bytes.find_first_of(state_ == state::text ? "\"<" : "\"\\", i);
        if (next == std::string_view::npos) return;
        i = next;
      }
      step(bytes[i++]);
    }
  }

  document_markup finish() {
    if (state_ == state::markup_line) end_markup_line();
    return std::move(found_);
  }

 private:
  enum class state {
    text,
    string,
    string_escape,
    open,       // after '<'
    bang,       // after "<!"
    bang_dash,  // after "<!-"
    comment,
    comment_dash,       // after one '-' in a comment
    comment_dash_dash,  // after "--" in a comment
    instruction_target,
    instruction,
    instruction_query,  // after '?' in an instruction
    markup_line,
  };

  void step(char c) {
    switch (state_) {
      case state::text:
        if (c == '"') state_ = state::string;
        if (c == '<') state_ = state::open;
        return;
      case state::string:
        if (c == '\\') state_ = state::string_escape;
        if (c == '"') state_ = state::text;
        return;
      case state::string_escape:
        state_ = state::string;
        return;
      case state::open:
        if (c == '!') {
          state_ = state::bang;
        } else if (c == '?') {
          target_.clear();
          state_ = state::instruction_target;
        } else {
          if (is_name_start(c)) element_seen_ = true;
          state_ = state::text;
          step(c);
        }
        return;
      case state::bang:
        if (c == '-') {
          state_ = state::bang_dash;
        } else {
          start_markup_line("<!");
          step(c);
        }
        return;
      case state::bang_dash:
        if (c == '-') {
          ++found_.comments;
          state_ = state::comment;
        } else {
          start_markup_line("<!-");
          step(c);
        }
        return;
      case state::comment:
        if (c == '-') state_ = state::comment_dash;
        return;
      case state::comment_dash:
        state_ = c == '-' ? state::comment_dash_dash : state::comment;
        return;
      case state::comment_dash_dash:
        if (c == '>') state_ = state::text;
        if (c != '-' && c != '>') state_ = state::comment;
        return;
      case state::instruction_target:
        if (is_space(c) || c == '?') {
          // The XML declaration before everything is written again; any other
          // instruction is not.
          if (!(target_ == "xml" && !element_seen_)) ++found_.instructions;
          state_ = state::instruction;
          step(c);
        } else if (target_.size() < 16) {
          target_ += c;
        }
        return;
      case state::instruction:
        if (c == '?') state_ = state::instruction_query;
        return;
      case state::instruction_query:
        if (c == '>') state_ = state::text;
        if (c != '?' && c != '>') state_ = state::instruction;
        return;
      case state::markup_line:
        if (c == '\n') {
          end_markup_line();
          state_ = state::text;
        } else if (line_.size() < max_line) {
          line_ += c;
        }
        return;
    }
  }

  void start_markup_line(const char* opening) {
    line_ = opening;
    state_ = state::markup_line;
  }

  // A markup line: the first DOCTYPE line before the root element is the document's.
  void end_markup_line() {
    constexpr std::string_view keyword = "<!DOCTYPE";
    if (element_seen_ || !found_.doctype_line.empty() ||
        line_.compare(0, keyword.size(), keyword) != 0) {
      return;
    }
    // The declaration ends at the first '>' outside its quoted literals and its brackets.
    char quote = 0;
    int brackets = 0;
    for (std::size_t i = keyword.size(); i < line_.size(); ++i) {
      const char c = line_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        found_.doctype_line = line_.substr(0, i + 1);
        found_.doctype_parts = doctype_parts(found_.doctype_line);
        // Comments the scanner skips with the line, after the declaration.
        for (std::size_t at = i; (at = line_.find("<!--", at)) != std::string::npos; at += 4) {
          ++found_.comments;
        }
        return;
      }
    }
  }

  static constexpr std::size_t max_line = std::size_t{1} << 16;
  bool last_was_cr_ = false;
  state state_ = state::text;
  bool element_seen_ = false;
  std::string target_;
  std::string line_;
  document_markup found_;
};

}  // namespace

std::optional<doctype> doctype_parts(const std::string& line) {
  constexpr std::string_view keyword = "<!DOCTYPE";
  std::string_view text(line);
  if (text.size() < keyword.size() + 2 || text.substr(0, keyword.size()) != keyword ||
      text.back() != '>' || !is_space(text[keyword.size()])) {
    return std::nullopt;
  }
  text = trimmed(text.substr(keyword.size(), text.size() - keyword.size() - 1));
  std::size_t name_end = 0;
  while (name_end < text.size() && !is_space(text[name_end]) && text[name_end] != '"' &&
         text[name_end] != '\'' && text[name_end] != '[') {
    ++name_end;
  }
  if (name_end == 0) return std::nullopt;
  const std::string_view name = text.substr(0, name_end);
  const std::string_view rest = trimmed(text.substr(name_end));
  // Without a literal at its end (a name alone, an internal subset) the line is beyond the
  // writer's form, which always ends in a quoted literal.
  if (rest.size() < 2 || rest.find('[') != std::string_view::npos) return std::nullopt;
  const char quote = rest.back();
  if (quote != '"' && quote != '\'') return std::nullopt;
  const std::size_t open = rest.find_last_of(quote, rest.size() - 2);
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view literal = rest.substr(open + 1, rest.size() - open - 2);
  if (literal.find('"') != std::string_view::npos) return std::nullopt;
  return doctype{std::string(name), std::string(trimmed(rest.substr(0, open))),
                 std::string(literal)};
}

document_markup scan_markup(const input_file& input) {
  markup_scanner scanner;
  input.read_all([&](std::string_view bytes) { scanner.feed(bytes); });
  return scanner.finish();
}

void report_lost_markup(const document_markup& markup, const input_file& input,
                        const std::string& output, bool doctype_written) {
  const std::string written = output == "-" ? "the document written" : output;
  if (!markup.doctype_line.empty() && !doctype_written) {
    print_warning(written + " does not have the DOCTYPE line of " + input.shown_name() + ", " +
                  markup.doctype_line +
                  ": the writer writes one only as <!DOCTYPE NAME WORD \"LITERAL\" >");
  }
  if (markup.comments == 0 && markup.instructions == 0) return;
  std::string lost;
  if (markup.comments != 0) lost = count_text(markup.comments, "comment", "comments");
  if (markup.instructions != 0) {
    lost += (lost.empty() ? "" : " and ") +
            count_text(markup.instructions, "processing instruction", "processing instructions");
  }
  print_warning(written + " no longer has the " + lost + " of " + input.shown_name() +
                ": the writer keeps none");
}

void rewrite_document(const vornel::Ref& root, const input_file& input, const std::string& output,
                      write_options options) {
  const document_markup markup = scan_markup(input);
  if (!options.line) options.line = markup.doctype_parts;
  // The file written ends its lines as the one read does, whatever the system's own.
  if (markup.ends) options.ends = *markup.ends;
  write_document(root, output, options);
  report_lost_markup(markup, input, output, options.line.has_value());
  if (options.read != nullptr) {
    report_unread(*options.read, input.shown_name(),
                  output == "-" ? "the document written" : output);
  }
}

void write_edited(const vornel::Ref& root, const input_file& input, const std::string& output,
                  bool force, const connection_record* before, const read_report* read) {
  const std::size_t rounded = rounded_reals(root);
  write_options options;
  options.force = force;
  options.before = before;
  options.read = read;
  rewrite_document(root, input, output, options);
  report_rounded(rounded);
}

}  // namespace tavex::tool
