// tavex check: is each file a document the reader takes, and does it read as written?
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <thread>

#include "frontend/parse_reason.hpp"
#include "frontend/suggestion.hpp"
#include "runtime/quoted.hpp"
#include "tools/check/diagnostic.hpp"
#include "tools/check/document_lint.hpp"
#include "tools/check/file_lines.hpp"
#include "tools/check/parse_error.hpp"
#include "tools/check/sarif_writer.hpp"
#include "tools/check/units.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/host_module.hpp"
#include "tools/input_file.hpp"
#include "tools/map_in_order.hpp"
#include "tools/model_files.hpp"
#include "tools/output.hpp"

namespace tavex::tool {

namespace {

// How the findings of every file are reported, and which warnings are wanted.
class report {
 public:
  explicit report(const arguments& args) {
    const std::string format = args.value_or("format", args.has("json") ? "json" : "text");
    if (format != "text" && format != "json" && format != "sarif") {
      throw usage_error("--format " + format + ": FORMAT is text, json or sarif");
    }
    if (args.has("json") && format != "json") {
      throw usage_error("--json asks for --format json, not --format " + format);
    }
    for (const std::string& choice : args.values("warning")) {
      const bool off = choice.rfind("no-", 0) == 0;
      const std::string name = off ? choice.substr(3) : choice;
      if (!is_warning_name(name)) {
        throw usage_error("-W" + choice + ": no warning is named " + vornel::quoted(name) +
                          did_you_mean(name, warning_names()) + " (see 'tavex check --help')");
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
      colour_ = ::isatty(STDERR_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr &&
                !(term != nullptr && std::string(term) == "dumb");
    } else if (when != "never") {
      throw usage_error("--color " + when + ": WHEN is auto, always or never");
    }
    if (format == "json") {
      flush_output();
      json_out_.emplace();
      json_out_->begin_array();
    } else if (format == "sarif") {
      flush_output();
      sarif_out_.emplace();
    }
  }

  bool as_text() const { return !json_out_ && !sarif_out_; }

  void finish() {
    if (json_out_) {
      json_out_->end_array();
      json_out_->finish();
    }
    if (sarif_out_) sarif_out_->finish();
  }

  // How many files failed, of how many, with how many findings: on standard error, after
  // the findings.
  void summary() const {
    auto counted = [](std::size_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const std::string text = counted(files_, "file") +
                             " checked: " + std::to_string(files_ - failed_) + " passed, " +
                             std::to_string(failed_) + " failed (" + counted(errors_, "error") +
                             ", " + counted(warnings_, "warning") + ")\n";
    std::fputs(text.c_str(), stderr);
  }

  // Reports the findings of one file; false when they fail the check.
  bool file(const std::string& shown, line_source& lines, const finding_list& found, bool strict) {
    diagnostic_printer printer(shown, lines, colour_);
    if (sarif_out_) sarif_out_->start_file(shown, lines);
    bool failed = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const std::string_view name = found.name(i);
      if (!name.empty() && silenced_.count(name) != 0) continue;
      const severity level = found.level(i);
      ++(level == severity::error ? errors_ : warnings_);
      failed = failed || level == severity::error || strict;
      if (level == severity::warning && !warnings_shown()) continue;  // -q
      const diagnostic d = found[i];
      if (json_out_) {
        write_json(*json_out_, shown, d);
      } else if (sarif_out_) {
        sarif_out_->result(d);
      } else {
        printer.print(d);
      }
    }
    ++files_;
    failed_ += failed ? 1 : 0;
    return !failed;
  }

 private:
  bool colour_ = false;
  std::set<std::string, std::less<>> silenced_;
  std::optional<json_writer> json_out_;
  std::optional<sarif_writer> sarif_out_;
  std::size_t files_ = 0, failed_ = 0, errors_ = 0, warnings_ = 0;
};

diagnostic error(std::string message, text_position at = {}) {
  diagnostic d;
  d.level = severity::error;
  d.at = at;
  d.message = std::move(message);
  return d;
}

// What the reader tells that the element tree does not show: connections it undoes (those
// the linter has not named already: a side connected to itself or to what holds it), and
// literals their numbers do not hold. In the order of the text, where that is known.
void add_reader_findings(const read_report& read,
                         const std::map<std::string, text_position>& reference_places,
                         finding_list& findings) {
  finding_list found;
  for (const read_finding& f : read.found.findings) {
    diagnostic d;
    if (f.kind == read_event_kind::dropped_reference) {
      d.name = warning::undefined_ref;
      d.path = f.path.empty() ? f.name : f.path + "." + f.name;
      bool named = false;
      for (std::size_t i = 0; i < findings.size() && !named; ++i) {
        named = findings.name(i) == d.name && findings.path(i) == d.path;
      }
      if (named) continue;
      if (auto at = reference_places.find(d.path); at != reference_places.end()) d.at = at->second;
      d.message = "refers to " + (f.detail.empty() ? std::string("the root object") : f.detail) +
                  ", which holds this side through what it owns and connects to: holding it "
                  "would close a cycle, so the side is read unconnected";
      d.hint = "connect one of the sides on the cycle to a frame or a port end instead";
    } else if (f.kind == read_event_kind::real_beyond_range ||
               f.kind == read_event_kind::real_reads_as_zero) {
      d.name = warning::range;
      d.at = {static_cast<std::uint32_t>(f.line), static_cast<std::uint32_t>(f.column)};
      const bool beyond = f.kind == read_event_kind::real_beyond_range;
      d.message = "<" + f.name + ">: " + f.detail +
                  (beyond ? " is beyond the range of a real and reads as an infinity"
                          : " is not 0 but too small for a real, and reads as 0");
      d.hint =
          beyond ? "write 1e999 (or -1e999) if an infinity is meant" : "write 0 if that is meant";
    } else {
      continue;  // what reading passes over the linter has named, with more to say
    }
    found.add(d);
  }
  if (found.empty()) return;
  findings.append(found);
  findings.sort_by_place();  // findings whose place is not known come last
}

// The lines of a text held whole: one the parser refused, which is scanned again to say why.
// The text is read, not mapped: a mapped file cut short by another program while it is
// looked at would end the process on the first page past its new end.
class held_lines final : public line_source {
 public:
  explicit held_lines(std::string text) : text_(std::move(text)), lines_(text_) {}
  std::string_view line(std::uint32_t number) override { return lines_.line(number); }
  std::string_view text() const { return text_; }

 private:
  std::string text_;
  line_finder lines_;
};

// No lines: a file that could not be read.
class no_lines final : public line_source {
 public:
  std::string_view line(std::uint32_t) override { return {}; }
};

// What checking one file gives: its findings, and its lines for the source lines shown.
struct checked_file {
  std::string shown;
  std::unique_ptr<input_file> input;
  std::unique_ptr<line_source> lines = std::make_unique<no_lines>();
  finding_list found;
};

// The findings for one file. The file is read once: the module's parse hands the linter the
// document it packed, with where each element stands, before its reader reads it, and the
// reader then tells what it did. The lines findings are about are read again alone, when
// they are shown.
finding_list check_file(const std::string& name, checked_file& checked) {
  checked.shown = name == "-" ? "<stdin>" : name;
  try {
    checked.input = std::make_unique<input_file>(name);
  } catch (const input_problem& e) {
    return {error(e.problem())};
  }
  const input_file& input = *checked.input;
  const KDApplication* package = host_module::get().package();
  finding_list findings;
  std::map<std::string, text_position> reference_places;
  std::optional<diagnostic> root_error;
  std::vector<packed_document::line_mark> marks;
  // The reader itself has the last word: it may refuse what the linter allows (a model
  // nested deeper than it reads), and it tells what it reads otherwise than written.
  read_report read(0);  // the linter names what reading passes over
  bool parsed = false;
  vornel::Ref root;
  try {
    const document_listening listening([&](const packed_document& document) {
      marks = document.line_marks();
      if (auto problem = root_problem(document, package)) {
        const element_place at = document.root_place();
        root_error = error(*problem, {at.line, at.column});
        return;
      }
      findings = lint_document(document, package, warnings_shown(), &reference_places);
    });
    root = read_document_or_null(input, &read);
    listening.rethrow();
    parsed = listening.handed();
  } catch (const failure& e) {
    return {error(e.what())};
  }
  if (!parsed) {
    // Only a text the parser refuses is looked at again, to say why.
    auto held = std::make_unique<held_lines>(input.text());
    std::optional<diagnostic> problem = parse_text(held->text());
    checked.lines = std::move(held);
    if (problem) return {*problem};
  } else {
#ifdef _WIN32
    // The text the parser saw has its line ends made LF: the marks are not the file's.
    checked.lines = std::make_unique<held_lines>(input.text());
#else
    checked.lines = std::make_unique<file_lines>(
        [&input](std::uint64_t offset, char* into, std::size_t size) {
          return input.read_at(offset, into, size);
        },
        std::move(marks));
#endif
  }
  if (root_error) return {*root_error};
  if (!root) return {error("the reader makes no object of the document")};
  add_reader_findings(read, reference_places, findings);
  return findings;
}

unsigned job_count(const arguments& args) {
  if (!args.has("jobs")) return std::max(1u, std::thread::hardware_concurrency());
  const std::string given = args.value_or("jobs", "");
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), jobs);
  if (error != std::errc() || end != given.data() + given.size() || jobs == 0 || jobs > 1024) {
    throw usage_error("--jobs " + given + ": N is a whole number from 1 to 1024");
  }
  return jobs;
}

int run_check(const arguments& args) {
  if (args.operands().empty()) throw usage_error("check takes at least one FILE");
  const unsigned jobs = job_count(args);
  report out(args);
  host_module::get();  // before any file, so that a missing module is the one message
  std::vector<std::string> empty;
  const std::vector<listed_file> files =
      model_files(args.operands(), args.has("recursive"), &empty);
  for (const std::string& folder : empty) {
    print_warning(folder + ": no file whose name ends in .xml below it");
  }
  bool passed = true;
  map_in_order(
      files.size(), jobs,
      [&files, recursive = args.has("recursive")](std::size_t i) {
        checked_file checked;
        if (files[i].problem.empty()) {
          checked.found = check_file(files[i].name, checked);
          std::error_code ignored;
          if (!recursive && checked.found.size() == 1 &&
              std::filesystem::is_directory(files[i].name, ignored)) {
            checked.found.set_hint(0, "-r checks the files below a folder");
          }
        } else {
          checked.shown = files[i].name;
          checked.found = {error(files[i].problem)};
        }
        return checked;
      },
      [&](std::size_t, checked_file&& checked) {
        passed =
            out.file(checked.shown, *checked.lines, checked.found, args.has("strict")) && passed;
      });
  out.finish();
  // The machine formats hold the counts themselves.
  if ((files.size() > 1 || args.has("recursive")) && out.as_text()) out.summary();
  return passed ? exit_success : exit_failure;
}

const option_info check_options[] = {
    {"strict", 0, 0, "", "fail (exit status 1) on warnings too"},
    {"recursive", 'r', 0, "", "check the files ending in .xml below each FOLDER"},
    {"jobs", 'j', 1, "N", "check N files at a time (default: one for each core)"},
    {"format", 0, 1, "FORMAT",
     "print the findings as text (standard error), json or sarif (standard output)"},
    {"json", 0, 0, "", "the same as --format json"},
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
      "warnings. With --format json (or --json) the findings are printed as one JSON\n"
      "array of records (file, line, column, severity, name, path, message, hint) on\n"
      "standard output instead; with --format sarif as a SARIF 2.1.0 log for\n"
      "code-scanning services (one result per finding, its rule the finding's name or\n"
      "\"invalid\", columns counted in characters). -q leaves warnings out (--strict\n"
      "still fails on them).\n\n"
      "The files are checked several at a time, one for each core (-j N for N), and\n"
      "their findings printed in the order of the operands, each file's together. With\n"
      "-r a FOLDER stands for the files ending in .xml below it, in the order of their\n"
      "paths; hidden files and folders are left out and links to folders not followed.\n"
      "When more than one file is checked, a last line on standard error counts the\n"
      "files that passed and failed, and the errors and warnings found.\n\n"
      "Warnings, each silenced by -Wno-NAME:\n";
  // Two spaces at least between the columns, which is where the manual pages see a table.
  std::size_t widest = 0;
  for (const warning_kind& kind : warning_kinds()) {
    widest = std::max(widest, std::string_view(kind.name).size());
  }
  for (const warning_kind& kind : warning_kinds()) {
    const std::string name = kind.name;
    text += "  " + name + std::string(widest + 2 - name.size(), ' ') + kind.about + "\n";
  }
  // The units table, one line per kind of quantity, as the unit warnings read it.
  text +=
      "\nUnit names known, by the quantity they measure (massUnits, inertiaUnits,\n"
      "volumeUnits, surfaceAreaUnits, positionUnits, orientationUnits):\n";
  std::string dimension;
  for (const unit_name& unit : known_units()) {
    if (unit.dimension != dimension) {
      dimension = unit.dimension;
      text +=
          "\n  " + dimension + std::string(widest + 2 - std::min(widest, dimension.size()), ' ');
    } else {
      text += ' ';
    }
    text += unit.name;
  }
  text += "\n\nExit status 0 when every file passes, 1 when one does not.\n";
  return text;
}

const std::string description = check_description();

}  // namespace

const command check_command = {
    "check",
    "check that files are valid documents",
    "tavex check [--strict] [--format text|json|sarif] [-r] [-j N] [-Wno-NAME]... FILE|FOLDER...",
    description.c_str(),
    check_options,
    run_check,
};

}  // namespace tavex::tool
