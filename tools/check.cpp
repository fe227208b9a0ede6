// tavex check: is each file a document the reader takes, and does it read as written?
#include <fstream>
#include <memory>

#include "command.hpp"
#include "document.hpp"
#include "document_lint.hpp"
#include "failure.hpp"
#include "host_module.hpp"
#include "output.hpp"
#include "xml/parser.hpp"

namespace tavex::tool {

namespace {

enum class verdict { valid, warned, invalid };

// Findings are the command's result: they go to standard output, in the form compilers use.
void report(const std::string& file, const std::string& position, const char* severity,
            const std::string& message) {
  write_output(file + position + ": " + severity + ": " + message + "\n");
}

verdict check_file(const std::string& name) {
  std::optional<input_file> input;
  if (name != "-") {
    if (auto problem = open_problem(name)) {
      report(name, "", "error", *problem);
      return verdict::invalid;
    }
  }
  input.emplace(name);
  const std::string shown = input->shown_name();

  std::ifstream in(input->path(), std::ios::binary);
  parse_diagnostic diagnostic;
  std::unique_ptr<xml_node> tree(parse_document(in, &diagnostic));
  if (!tree) {
    const std::string position = diagnostic.line > 0 ? ":" + std::to_string(diagnostic.line) + ":" +
                                                           std::to_string(diagnostic.column)
                                                     : "";
    report(shown, position, "error",
           diagnostic.message.empty() ? "not a document" : diagnostic.message);
    return verdict::invalid;
  }
  const KDApplication* package = host_module::get().package();
  if (auto problem = root_problem(*tree, package)) {
    report(shown, "", "error", *problem);
    return verdict::invalid;
  }
  const std::vector<lint_finding> findings = lint_document(*tree, package);
  tree.reset();  // the reader below builds its own; the two need not be held at once

  // The reader itself has the last word: it may refuse what the element tree allows (a
  // model nested deeper than it reads).
  try {
    const vornel::Value root = vornel::invoke(host_module::get().xml(), "parse",
                                              {vornel::Value::from_text(input->path())});
    if (root.empty() || !root.as_handle()) {
      report(shown, "", "error", "the reader makes no object of the document");
      return verdict::invalid;
    }
  } catch (const vornel::Error& e) {
    report(shown, "", "error", e.what());
    return verdict::invalid;
  }
  if (warnings_shown()) {
    for (const lint_finding& finding : findings) {
      report(shown, "", "warning", finding.where + ": " + finding.message);
    }
  }
  return findings.empty() ? verdict::valid : verdict::warned;
}

int run_check(const arguments& args) {
  if (args.operands().empty()) throw usage_error("check takes at least one FILE");
  host_module::get();  // before any file, so that a missing module is the one message
  bool failed = false;
  for (const std::string& name : args.operands()) {
    const verdict result = check_file(name);
    failed =
        failed || result == verdict::invalid || (result == verdict::warned && args.has("strict"));
  }
  return failed ? exit_failure : exit_success;
}

const option_info check_options[] = {
    {"strict", 0, 0, "", "fail (exit status 1) on warnings too"},
};

}  // namespace

const command check_command = {
    "check",
    "check that files are valid documents",
    "tavex check [--strict] FILE...",
    "Reads each FILE and prints nothing when all are valid documents. For a file the\n"
    "format rejects it prints FILE:LINE:COLUMN: error: MESSAGE, naming the token where\n"
    "reading failed; for a document whose root element the reader makes no object\n"
    "of, FILE: error: MESSAGE.\n\n"
    "It also warns, as FILE: warning: PATH: MESSAGE, about what reading passes over\n"
    "or leaves undone without a word: elements no class is named after, parts an\n"
    "object does not read, values of the wrong kind or count, joint sides whose\n"
    "reference resolves to no object, and ref numbers carried by more than one\n"
    "object. Warnings fail the check only with --strict; -q leaves them out.\n\n"
    "Exit status 0 when every file is valid, 1 when one is not.\n",
    check_options,
    run_check,
};

}  // namespace tavex::tool
