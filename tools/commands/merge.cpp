// tavex merge: a three-way merge of models as object trees, for git's merge driver.
#include <string>

#include "frontend/model_copy.hpp"
#include "tools/command.hpp"
#include "tools/compare/model_merge.hpp"
#include "tools/document.hpp"
#include "tools/document_rewrite.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

// A side's model; failure naming the side when it does not read (a file with a merge's
// conflict markers, a truncated one), before anything is written.
Ref read_side(const input_file& input, const char* side, read_report* report = nullptr) {
  // Only a failure is caught and thrown again with the side in front, its own message kept at the
  // end; other exceptions pass through as they are.
  try {
    return read_document(input, report);
  } catch (const failure& e) {
    throw failure(std::string(side) + " does not read as a model, nothing merged: " + e.what());
  }
}

// Gives four lines for each conflict: the path with what happened, then the values of base, ours
// and theirs. The line break goes between conflicts and not after the last, so the text ends
// without one.
std::string conflict_lines(const std::vector<merge_conflict>& conflicts) {
  std::string text;
  for (const merge_conflict& c : conflicts) {
    if (!text.empty()) text += "\n";
    text += "  " + c.path + ": " + c.what + "\n    base:   " + c.base + "\n    ours:   " + c.ours +
            "\n    theirs: " + c.theirs;
  }
  return text;
}

// OURS is both an input and the output. The three sides are read and merged in memory, and the
// rewrite is the single step that touches the file, so a failure before it leaves OURS as it was.
int run_merge(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() != 3) throw usage_error("merge takes BASE, OURS and THEIRS");
  const input_file base_input(operands[0]), ours_input(operands[1]), theirs_input(operands[2]);
  const Ref base = read_side(base_input, "BASE");
  // Only OURS gets a report, since it is the file written back and what its reading dropped
  // matters to the rewrite; BASE and THEIRS are just compared.
  read_report read = rewrite_reading();
  const Ref ours = read_side(ours_input, "OURS", &read);
  const Ref theirs = read_side(theirs_input, "THEIRS");
  // The merged model starts as a copy of ours, which stays as it was to compare; the sides
  // the reader left unconnected are the copy's.
  model_copy merged;
  // An error of the model library is turned into a failure that says which step went wrong.
  try {
    merged = copy_model(ours);
  } catch (const vornel::Error& e) {
    throw failure(std::string("cannot copy OURS to merge into: ") + e.what());
  }
  // The report names sides by the objects of ours, but the tree written is the copy. Without this
  // mapping the rewrite would be told about objects that are not in its tree. It needs the
  // finished copy and must come before the rewrite.
  for (dropped_connection& d : read.dropped) d.side = merged.copy_of(d.side);
  // Changes merged.root in place and returns what it could not settle; base, ours and theirs serve
  // as the three versions to compare.
  const std::vector<merge_conflict> conflicts = merge_models(base, ours, theirs, merged.root);
  write_options options;
  // The options hold a pointer to the local report, which therefore has to live until the rewrite
  // returns.
  options.read = &read;
  // Runs with conflicts too: the file then holds the changes that did merge, with the places in
  // conflict as OURS had them.
  rewrite_document(merged.root, ours_input, operands[1], options);
  if (conflicts.empty()) return exit_success;
  // Reported after the write, so the message speaks of a file already in place. The failing exit
  // status is what tells git that the merge left conflicts, even though the file was written.
  print_message(count_text(conflicts.size(), "conflict", "conflicts") +
                ", each left as OURS has it:\n" + conflict_lines(conflicts));
  return exit_failure;
}

}  // namespace

// The help promises that nothing is written when a side does not read; that rests on run_merge
// reading the three sides before it rewrites. The empty braces mean that the command has no
// options of its own.
const command merge_command = {
    "merge",
    "merge two models with their common ancestor, for git",
    "tavex merge BASE OURS THEIRS",
    "Merges the changes THEIRS made from BASE into OURS, as object trees, not as text,\n"
    "and writes the result over OURS. Objects are matched as 'tavex diff' matches them\n"
    "(list elements by name where the name is unique, by position otherwise; ref numbers\n"
    "and the order in the file do not count). A value changed on one side takes that\n"
    "side's value; an element added or removed on either side is added or removed (one\n"
    "added by THEIRS comes after OURS' elements of its list); an element renamed on one\n"
    "side and nothing else keeps the other side's edits; a joint side's connection\n"
    "follows the side that moved it, to the same object in the merged model.\n\n"
    "A conflict is never settled silently: a value changed differently on both sides,\n"
    "an element changed on one side and removed on the other, two elements added with\n"
    "one name to a list and unlike each other, a connection whose target is gone from\n"
    "the merged model. Each is left as OURS has it (a connection whose target is gone,\n"
    "unconnected) and listed on standard error with its path and the values of BASE,\n"
    "OURS and THEIRS; the exit status is then 1. Exit status 0 when the merge is clean.\n"
    "When a side does not read as a model (conflict markers of an earlier merge, a\n"
    "truncated file), nothing is written, OURS stays as it was, and the exit status\n"
    "is 1.\n\n"
    "As git's merge driver for model files: in .gitattributes '*.xml merge=tavex', and\n"
    "  git config merge.tavex.driver 'tavex merge %O %A %B'\n"
    "OURS keeps its line ends. After a conflict, set the values wanted ('tavex set'),\n"
    "then 'git add' the file and commit; 'git checkout -m FILE' lists the conflicts\n"
    "again.\n",
    {},
    run_merge,
};

}  // namespace tavex::tool
