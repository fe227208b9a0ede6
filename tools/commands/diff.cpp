// tavex diff: what differs between two models, object by object, not line by line.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frontend/object_path.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "tools/command.hpp"
#include "tools/compare/model_diff.hpp"
#include "tools/compare/text_diff.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/json_writer.hpp"
#include "tools/object_tree_view.hpp"
#include "tools/output.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The object a difference's path names in the model below root, or an empty handle.
Ref object_at(const Ref& root, const std::string& path) {
  try {
    const path_target target = resolve_path(root, path);
    return target.value.kind() == ValueKind::handle ? target.value.as_handle() : Ref();
  } catch (const failure&) {
    return Ref();
  }
}

// One line per difference; an element added comes with what it holds, as 'tavex show'
// prints it, indented below, which `after` (the new model) gives.
void print_text(const std::vector<difference>& found, const Ref& after = Ref()) {
  std::string text;
  std::optional<object_tree_view> view;
  for (const difference& d : found) {
    text += d.path + ": ";
    if (d.before && d.after) {
      text += *d.before + " -> " + *d.after;
    } else if (d.after) {
      text += "added (" + *d.after + ")";
    } else {
      text += "removed (" + d.before.value_or("") + ")";
    }
    text += "\n";
    if (after && !d.before) {
      if (const Ref added = object_at(after, d.path)) {
        if (!view) view.emplace(after);
        std::vector<std::string> shown;
        view->show(
            added, [&](const std::string& line) { shown.push_back(line); }, 1);
        // A line with no more than the class and the name (a frame's) says nothing new.
        const std::string name = name_of(added);
        const std::string bare = "  " + vornel::class_name(added.class_of()) +
                                 (name.empty() ? "" : " " + format_text(name));
        if (shown.size() > 1 || shown[0] != bare) {
          for (const std::string& line : shown) text += line + "\n";
        }
      }
    }
  }
  write_display(text);
}

void print_json(const std::vector<difference>& found) {
  json_writer out;
  out.begin_array();
  for (const difference& d : found) {
    out.begin_object();
    out.key("path");
    out.string(d.path);
    out.key("change");
    out.string(d.change);
    out.key("old");
    d.before ? out.string(*d.before) : out.null();
    out.key("new");
    d.after ? out.string(*d.after) : out.null();
    out.end_object();
  }
  out.end_array();
  out.finish();
}

// The files to compare and the names to show them by: two files a user names, or the
// operands git gives an external diff command: PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE
// NEW-HEX NEW-MODE, and for a renamed or copied file NEW-PATH and git's note on it too.
struct compared_files {
  bool for_git = false;
  std::string old_file, new_file;
  std::string old_path, new_path;  // as the repository names them
};

compared_files files_of(const std::vector<std::string>& operands) {
  switch (operands.size()) {
    case 2:
      return {false, operands[0], operands[1], operands[0], operands[1]};
    case 7:
      return {true, operands[1], operands[4], operands[0], operands[0]};
    case 9:
      return {true, operands[1], operands[4], operands[0], operands[7]};
    default:
      throw usage_error(
          "diff takes two FILEs, or the seven or nine operands git gives an external diff");
  }
}

// One side of the comparison, read as a model where it reads.
struct side {
  std::optional<input_file> input;  // none for git's /dev/null
  vornel::Ref model;
  std::string problem;  // why it gives no model, the file named by `label`
};

void read_side(side& s, const std::string& file, const std::string& label) {
  if (file == "/dev/null") return;
  try {
    s.input.emplace(file);
    s.model = read_document_or_null(*s.input);
    if (!s.model) s.problem = reading_problem(*s.input);
  } catch (const failure& e) {
    s.problem = e.what();
  } catch (const vornel::Error& e) {
    s.problem = e.what();
  }
  // git names a side by a temporary file; the note names it as the diff's header does.
  for (std::size_t at = 0; !file.empty() && (at = s.problem.find(file, at)) != std::string::npos;
       at += label.size()) {
    s.problem.replace(at, file.size(), label);
  }
}

// The file as the title of git's output names it: its path, and the new one when renamed.
std::string title_of(const compared_files& files) {
  return files.old_path == files.new_path ? files.old_path
                                          : files.old_path + " -> " + files.new_path;
}

// git stops at the first file its external diff fails on, and shows none of the others:
// a side that does not read (a file half edited, conflict markers of a merge) is told in a
// note and its text compared line by line instead.
void print_as_text(const compared_files& files, const side& before, const side& after,
                   const std::string& label_before, const std::string& label_after) {
  std::string text = "tavex diff " + title_of(files);
  const bool both = !before.problem.empty() && !after.problem.empty();
  text += both                      ? ": neither side reads as a model"
          : !before.problem.empty() ? ": the old side does not read as a model"
                                    : ": the new side does not read as a model";
  text += "; the two are compared as text\n";
  for (const side* s : {&before, &after}) {
    if (!s->problem.empty()) text += "  " + s->problem + "\n";
  }
  auto bytes = [](const side& s) { return s.input ? s.input->text() : std::string(); };
  text += unified_diff(bytes(before), bytes(after), before.input ? label_before : "/dev/null",
                       after.input ? label_after : "/dev/null");
  write_display(text);
}

int run_diff(const arguments& args) {
  // For a path left unmerged git gives the path alone; it runs its external diff with the
  // count of paths in the environment, which tells this from a user's call with one FILE.
  if (args.operands().size() == 1 && std::getenv("GIT_DIFF_PATH_COUNTER") != nullptr) {
    write_display("tavex diff " + args.operands()[0] + ": unmerged\n");
    return exit_success;
  }
  const compared_files files = files_of(args.operands());
  std::vector<difference> found;
  if (!files.for_git) {
    Ref b;
    try {
      const input_file input_a(files.old_file), input_b(files.new_file);
      const Ref a = read_document(input_a);
      b = read_document(input_b);
      found = model_differences(a, a, b, b);
    } catch (const failure& e) {
      print_message(e.what());
      return exit_usage;
    } catch (const vornel::Error& e) {
      print_message(e.what());
      return exit_usage;
    }
    args.has("json") ? print_json(found) : print_text(found, b);
    return found.empty() ? exit_success : exit_failure;
  }

  const std::string label_before = "a/" + files.old_path;
  const std::string label_after = "b/" + files.new_path;
  side before, after;
  read_side(before, files.old_file, label_before);
  read_side(after, files.new_file, label_after);
  if (!before.problem.empty() || !after.problem.empty()) {
    print_as_text(files, before, after, label_before, label_after);
    return exit_success;
  }
  if (!before.input || !after.input) {
    found.push_back({"(root)", before.input ? "removed" : "added", {}, {}});
    (before.input ? found.back().before : found.back().after) = "the file";
  } else {
    found = model_differences(before.model, before.model, after.model, after.model);
  }
  // A file renamed without a change in its model is named still: git shows nothing else.
  if (!found.empty() || files.old_path != files.new_path) {
    write_display("tavex diff " + title_of(files) + "\n");
  }
  args.has("json") ? print_json(found) : print_text(found, after.model);
  // git takes any exit status but 0 for a failure of the command, and stops there.
  return exit_success;
}

const option_info diff_options[] = {
    {"json", 0, 0, "", "print the differences as a JSON array of records"},
};

}  // namespace

const command diff_command = {
    "diff",
    "compare two models object by object",
    "tavex diff [--json] A B",
    "Compares the models in A and B as object trees, not as text: ref numbers and the\n"
    "order of an object's children in the file do not count, list elements are\n"
    "matched by name where the name is unique in both lists (by position otherwise),\n"
    "and two reals are equal when the file writes them alike (six significant\n"
    "digits). Prints one line per difference:\n"
    "  subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n"
    "  subsystem.bodies[\"arm\"]: added (Body)\n"
    "    Body \"arm\", mass 2.5 kg, 1 frame\n"
    "  subsystem.joints[\"j\"].base.connection: subsystem.bodies[\"a\"].frames[\"f\"] -> ...\n"
    "An element added is followed by what it holds, indented, as 'tavex show' prints\n"
    "it (where that says more than its class and name). With --json, one record per\n"
    "difference: path, change (changed, added, removed), old and new.\n\n"
    "Exit status 0 when the models are equal, 1 when they differ, 2 on an error.\n\n"
    "As git's diff driver for model files: in .gitattributes '*.xml diff=tavex', and\n"
    "  git config diff.tavex.command 'tavex diff'\n"
    "git then gives the seven operands of an external diff (PATH OLD-FILE OLD-HEX\n"
    "OLD-MODE NEW-FILE NEW-HEX NEW-MODE), or nine for a renamed file (NEW-PATH and\n"
    "git's note follow); the output is titled with PATH (OLD -> NEW when renamed) and\n"
    "the exit status is 0, as git wants. A side that does not read as a model (a\n"
    "file half edited, a merge's conflict markers) is named in a note with its first\n"
    "error, and the two sides are then shown as a text diff (diff -u), so that git\n"
    "goes on to the other files.\n",
    diff_options,
    run_diff,
};

}  // namespace tavex::tool
