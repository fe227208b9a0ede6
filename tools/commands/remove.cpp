// tavex remove: an element taken out of its list, with every connection to what stays kept.
#include <algorithm>

#include "frontend/list_removal.hpp"
#include "frontend/object_path.hpp"
#include "tools/command.hpp"
#include "tools/connection_check.hpp"
#include "tools/document.hpp"
#include "tools/edited_document.hpp"
#include "tools/failure.hpp"
#include "tools/output.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

// Finds the element, asks what its removal would cut, and only then changes the model. The file is
// written last, so each refusal on the way leaves it as it was.
int run_remove(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() != 2) throw usage_error("remove takes a FILE and the PATH of a list element");
  const std::string& path = operands[1];
  // The result is dropped on purpose: the call is there to refuse a malformed path before the
  // document is opened.
  parse_path(path);
  const edited_document edited(args, operands[0]);
  const Ref& root = edited.root();
  const path_target target = resolve_path(root, path);
  // A path to a property, such as a mass, resolves well but has no place in a list to be removed
  // from.
  if (!target.element) {
    throw failure(path +
                  ": names no element of a list; remove takes one such as "
                  "subsystem.bodies[\"arm\"]");
  }
  const Ref removed = target.value.as_handle();
  const Ref owner = target.owner;
  const std::string list = target.property.name;
  // The position is looked up by the object itself and not taken from the path, which may give a
  // name or count from the end: in a list of four, [-1] is found at 3. The list must be unchanged
  // since the path was resolved, or the search would end at its size.
  const std::vector<Ref> elements = vornel::get(owner, list).as_handles();
  const auto removed_at = static_cast<std::size_t>(
      std::find(elements.begin(), elements.end(), removed) - elements.begin());

  // Building the removal tells which sides it would cut, while apply makes the change; that allows
  // the refusal below to come in between.
  list_removal removal(root, owner, list, {removed_at});
  const std::vector<std::string>& cut = removal.cut_sides();
  if (!cut.empty() && !args.has("force")) {
    std::string names;
    for (const std::string& side : cut) names += "\n  " + side;
    throw failure(path + ": " + std::to_string(cut.size()) +
                  (cut.size() == 1 ? " joint side connects" : " joint sides connect") +
                  " to it or to what it holds (--force removes it and leaves them "
                  "unconnected):" +
                  names);
  }

  // Every element is taken out and those that stay come back as copies: a side the
  // re-pointing missed is named, with the path its target had, before anything is written.
  connection_record taken;
  try {
    // The callback hands each element taken out to the record, which the write below uses to check
    // connections.
    removal.apply([&](const Ref& element) { taken.taken_out(root, element); });
  } catch (const failure& e) {
    throw failure(path + ": " + e.what());
  }
  // With sides in cut this is reached only under --force, as the test above has thrown otherwise.
  // The warnings come before the write, so they appear even if it fails.
  for (const std::string& side : cut) print_warning(side + ": left unconnected");
  edited.write(args.has("force"), &taken);
  return exit_success;
}

// run_remove itself asks only for "force"; the two shared entries are the same ones that set
// offers. The flag both permits the cut and goes on to the write.
const option_info remove_options[] = {
    edited_output_option,
    {"force", 'f', 0, "",
     "remove it even when joint sides connect to it (they are left unconnected); replace a "
     "file that is read-only or has other names (hard links)"},
    lock_wait_option,
};

}  // namespace

const command remove_command = {
    "remove",
    "take an element out of its list",
    "tavex remove FILE PATH [--force] [-o OUT] [--wait SECONDS]",
    "Removes the list element PATH names (subsystem.bodies[\"arm\"]) and writes the\n"
    "document as 'tavex set' does. When joint sides elsewhere connect to it or to\n"
    "anything it holds (a body's frames), nothing is removed: it exits with status 1\n"
    "and names those sides, unless --force is given, which leaves them unconnected.\n"
    "Every other connection stays as it was, also those to and from the elements that\n"
    "stay in the list.\n",
    remove_options,
    run_remove,
};

}  // namespace tavex::tool
