/*
 * Puts together a command's help text and keeps the one table of commands, which both the lookup
 * by name and shell completion walk. A command can be found by name only through its entry in that
 * table.
 */
#include "command.hpp"

#include <algorithm>
#include <string_view>

namespace tavex::tool {

namespace {

// How every command that writes a file writes it.
constexpr const char* writing_help =
    "Writing OUT: the new file is made in OUT's folder (without a name while it is\n"
    "written, where the file system allows) and takes OUT's place only once it is\n"
    "complete, with OUT's owner, group, mode and extended attributes; after a failure\n"
    "or a signal OUT is as it was and no temporary file is left. A symbolic link stays\n"
    "a link; the file it leads to is replaced. A read-only OUT, or one with other\n"
    "names (hard links), is refused unless --force is given; the other names then\n"
    "keep the old text. A name of an open descriptor (/dev/stdout, /dev/stderr,\n"
    "/dev/fd/N, /proc/self/fd/N) is written through the descriptor, at its place and\n"
    "appending if it was opened so, and a terminal, pipe or device is written in\n"
    "place: neither is replaced. '-o -' writes to standard output as the text is made.\n";

// The option's long name alone decides, compared as text: a command gets the section on writing
// only if one of its options is spelled exactly "output".
bool writes_files(const command& c) {
  return std::any_of(c.options.begin(), c.options.end(), [](const option_info& o) {
    return std::string_view(o.long_name) == "output";
  });
}

}  // namespace

std::string help_text(const command& c) {
  // The std::string around usage makes each + join text; a literal plus a const char* would not
  // compile.
  return "usage: " + std::string(c.usage) + "\n\n" + c.description + "\n" +
         (writes_files(c) ? std::string(writing_help) + "\n" : std::string()) +
         describe_options(c.options);
}

std::span<const command* const> all_commands() {
  // Static because the returned span only points at the array, which must outlive the call.
  static const command* const commands[] = {
      &show_command, &check_command, &get_command,  &set_command, &convert_command, &graph_command,
      &tree_command, &stats_command, &diff_command, &add_command, &remove_command,  &new_command};
  return commands;
}

const command* find_command(const std::string& name) {
  // The whole name must match, case included; a prefix yields null, so callers test the result
  // before using it.
  for (const command* c : all_commands()) {
    if (name == c->name) return c;
  }
  return nullptr;
}

}  // namespace tavex::tool
