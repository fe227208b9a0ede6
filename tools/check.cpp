// tavex check: is each file a document the reader takes, and does it read as written?
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "command.hpp"
#include "diagnostic.hpp"
#include "document.hpp"
#include "document_lint.hpp"
#include "failure.hpp"
#include "frontend/parse_reason.hpp"
#include "host_module.hpp"
#include "output.hpp"
#include "parse_error.hpp"
#include "runtime/quoted.hpp"

namespace tavex::tool {

namespace {

// How the findings of every file are reported, and which warnings are wanted.
class report {
 public:
  explicit report(const arguments& args) : json_(args.has("json")) {
    for (const std::string& choice : args.values("warning")) {
      // "no-duplicate-ref" silences duplicate-ref; without the prefix the name is brought back.
      // Choices apply in the order given, so the last one for a name wins.
      const bool off = choice.rfind("no-", 0) == 0;
      const std::string name = off ? choice.substr(3) : choice;
      if (!is_warning_name(name)) {
        throw usage_error("-W" + choice + ": no warning is named " + vornel::quoted(name) +
                          " (see 'tavex check --help')");
      }
      if (off) {
        silenced_.insert(name);
      } else {
        silenced_.erase(name);
      }
    }
    const std::string when = args.value_or("color", "auto");
    if (when == "always") {
      colour_ = true;
    } else if (when == "auto") {
      const char* term = std::getenv("TERM");
      // The test is on standard error, where the printed findings go. NO_COLOR counts by being
      // set, even to nothing, and an unset TERM does not rule colour out.
      colour_ = ::isatty(STDERR_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr &&
                !(term != nullptr && std::string(term) == "dumb");
    } else if (when != "never") {
      throw usage_error("--color " + when + ": WHEN is auto, always or never");
    }
    // The array is opened only after every option has been checked, so a usage error does not
    // leave a begun array behind.
    if (json_) {
      flush_output();
      json_out_.emplace();
      json_out_->begin_array();
    }
  }

  // Must be called once after the last file, or the JSON array stays unclosed. Without --json it
  // does nothing.
  void finish() {
    if (!json_out_) return;
    json_out_->end_array();
    json_out_->finish();
  }

  // Reports the findings of one file; false when they fail the check.
  bool file(const std::string& shown, std::string_view text, const std::vector<diagnostic>& found,
            bool strict) {
    diagnostic_printer printer(shown, text, colour_);
    bool failed = false;
    for (const diagnostic& d : found) {
      // Silenced findings are skipped before they can count, so they do not fail the check even
      // with --strict. A finding without a name cannot be silenced.
      if (!d.name.empty() && silenced_.count(d.name) != 0) continue;
      // Set before the -q test below, so that a warning left unprinted still fails a strict check.
      failed = failed || d.level == severity::error || strict;
      if (d.level == severity::warning && !warnings_shown()) continue;  // -q
      if (json_out_) {
        write_json(*json_out_, shown, d);
      } else {
        printer.print(d);
      }
    }
    return !failed;
  }

 private:
  bool json_;
  bool colour_ = false;
  std::set<std::string> silenced_;
  // Empty unless --json is given; file() and finish() go by this rather than by json_.
  std::optional<json_writer> json_out_;
};

// Sets no name, so -Wno-NAME has no hold on these errors.
diagnostic error(std::string message, text_position at = {}) {
  diagnostic d;
  d.level = severity::error;
  d.at = at;
  d.message = std::move(message);
  return d;
}

// The findings for one file, and its text for the source lines.
std::vector<diagnostic> check_file(const std::string& name, std::string& shown, std::string& text) {
  // Set before anything can fail, so the caller has a name to report even for a file that cannot
  // be read.
  shown = name == "-" ? "<stdin>" : name;
  // Declared outside the try block because the reader at the end needs the same input again.
  std::optional<input_file> input;
  try {
    input.emplace(name);
    // The same bytes for the diagnostics and, below, for the reader: the input is read once.
    text = input->text();
  } catch (const input_problem& e) {
    // An unreadable file becomes a finding instead of an exception, so the files after it are
    // still checked.
    return {error(e.problem())};
  }
  std::unique_ptr<xml_node> tree;
  // Each stage needs the one before: the tree is used only when parsing found no problem, and
  // linting runs only when the root is accepted. Until then the first error is the file's only
  // finding.
  if (auto problem = parse_text(text, &tree)) return {*problem};
  const source_map map(text);
  const KDApplication* package = host_module::get().package();
  if (auto problem = root_problem(*tree, package)) return {error(*problem, map.position_of(0))};
  std::vector<diagnostic> findings = lint_document(*tree, map, package);
  tree.reset();  // the reader below builds its own; the two need not be held at once

  // The reader itself has the last word: it may refuse what the element tree allows (a
  // model nested deeper than it reads).
  try {
    // Only whether an object was made matters here; the object itself is dropped. If the reader
    // refuses, its error is returned in place of the lint findings.
    if (!read_document_or_null(*input)) {
      return {error("the reader makes no object of the document")};
    }
  } catch (const failure& e) {
    return {error(e.what())};
  }
  return findings;
}

int run_check(const arguments& args) {
  if (args.operands().empty()) throw usage_error("check takes at least one FILE");
  // Made before the module is loaded and before any file is read, so a wrong -W or --color is told
  // first.
  report out(args);
  host_module::get();  // before any file, so that a missing module is the one message
  bool passed = true;
  for (const std::string& name : args.operands()) {
    std::string shown;
    std::string text;
    const std::vector<diagnostic> found = check_file(name, shown, text);
    // The call stands to the left of && so that it runs for every file; with passed first,
    // findings after a failed file would go unreported.
    passed = out.file(shown, text, found, args.has("strict")) && passed;
  }
  out.finish();
  return passed ? exit_success : exit_failure;
}

// "-Wno-NAME" is read as the short option W with the attached value "no-NAME". The warning entry
// is marked repeatable, as several names may be given.
const option_info check_options[] = {
    {"strict", 0, 0, "", "fail (exit status 1) on warnings too"},
    {"json", 0, 0, "", "print the findings as a JSON array on standard output"},
    {"warning", 'W', 1, "no-NAME",
     "leave out the warnings NAME (-Wno-NAME); -WNAME brings them back", true},
    {"color", 0, 1, "WHEN", "colour the messages: auto (on a terminal), always or never"},
};

std::string check_description() {
  std::string text =
      "Reads each FILE and prints nothing when all are valid documents that read as\n"
      "written. Findings go to standard error as compilers print them:\n"
      "  FILE:LINE:COLUMN: error: MESSAGE\n"
      "  FILE:LINE:COLUMN: warning: PATH: MESSAGE [-WNAME]\n"
      "each followed by the source line with a caret under the column, and by a note\n"
      "saying how to mend it where there is one. An error is a file the reader does not\n"
      "accept (the token where reading failed) or makes no object of; a warning is\n"
      "about what reading passes over, or reads otherwise than it is written, or what\n"
      "describes no mechanism, at the object PATH as 'tavex get' takes it. Warnings\n"
      "fail the check only with --strict. The marks of ref numbers that a text merge\n"
      "broke are errors that carry a name: a number carried by two objects\n"
      "(duplicate-ref), a reference to a number no object carries or that is out of\n"
      "the reader's range (undefined-ref); -Wno-NAME silences them as it does\n"
      "warnings. With --json the findings are printed as one\n"
      "JSON array of records (file, line, column, severity, name, path, message, hint)\n"
      "on standard output instead. -q leaves warnings out (--strict still fails on\n"
      "them).\n\n"
      "Warnings, each silenced by -Wno-NAME:\n";
  // The list comes from warning_kinds(), so a new kind shows up in the help by itself. Names are
  // padded to 15 columns: duplicate-ref, with 13 characters, gets 2 spaces, and a name of 15 or
  // more gets one.
  for (const warning_kind& kind : warning_kinds()) {
    const std::string name = kind.name;
    text +=
        "  " + name + std::string(name.size() < 15 ? 15 - name.size() : 1, ' ') + kind.about + "\n";
  }
  text += "\nExit status 0 when every file passes, 1 when one does not.\n";
  return text;
}

// check_command keeps a bare pointer into this string, so it must be defined above the command,
// must last as long as the program and must not change.
const std::string description = check_description();

}  // namespace

const command check_command = {
    "check",
    "check that files are valid documents",
    "tavex check [--strict] [--json] [-Wno-NAME]... FILE...",
    description.c_str(),
    check_options,
    run_check,
};

}  // namespace tavex::tool
