/*
 * Holds the table of commands, finds one by name and puts together its help. The help is built
 * from the command's own usage, description and options, with shared passages added according to
 * the options it has. That way commands which write or lock files in the same way describe it in
 * the same words.
 */
#include "tools/command.hpp"

#include <algorithm>
#include <string_view>

namespace tavex::tool {

namespace {

// How every command that writes a file writes it.
constexpr const char* writing_help =
    "Writing OUT: the new file is made in OUT's folder (without a name while it is\n"
    "written, where the file system allows) and takes OUT's place only once it is\n"
    "complete, with OUT's owner, group, mode and extended attributes (a member of its\n"
    "group who writes a colleague's OUT becomes its owner, and is told so); after a\n"
    "failure or a signal OUT is as it was and no temporary file is left. A symbolic\n"
    "link stays a link; the file it leads to is replaced. A read-only OUT, or one\n"
    "with other names (hard links), is refused unless --force is given; the other\n"
    "names then keep the old text. A name of an open descriptor (/dev/stdout,\n"
    "/dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through the descriptor, at\n"
    "its place and appending if it was opened so; one of a file opened for reading\n"
    "and writing (3<>OUT) from the file's start, the file then ending where the new\n"
    "text does. A terminal, pipe or device is written in place: neither is replaced.\n"
    "'-o -' writes to standard output as the text is made. A write past the limit on\n"
    "file sizes (ulimit -f) fails with a message, OUT as it was.\n";

// How the commands that edit a file in place share it.
constexpr const char* locking_help =
    "Editing FILE in place: runs that edit one file at the same time take turns (a\n"
    "lock on FILE, held until it is replaced), each reading the file as the one before\n"
    "it left it, so every change is kept. A run that waits says so after a second,\n"
    "naming the process that holds the lock where the system tells; after --wait\n"
    "SECONDS (default 30) it fails, exit status 1, and FILE is untouched.\n";

// Compares long names without leading dashes, as help_text passes them.
bool has_option(const command& c, std::string_view name) {
  return std::any_of(c.options.begin(), c.options.end(),
                     [&](const option_info& o) { return o.long_name == name; });
}

}  // namespace

// The passage on writing appears only for a command with an "output" option, the one on locking
// only for one with "wait"; a command with both gets both, in that order. Each passage ends in a
// line feed, and the one added here leaves a blank line before what follows.
std::string help_text(const command& c) {
  return "usage: " + std::string(c.usage) + "\n\n" + c.description + "\n" +
         (has_option(c, "output") ? std::string(writing_help) + "\n" : std::string()) +
         (has_option(c, "wait") ? std::string(locking_help) + "\n" : std::string()) +
         describe_options(c.options);
}

std::span<const command* const> all_commands() {
  // Static because the returned span only points at the array, which has to outlive the call. A
  // command left out of this list cannot be found by find_command.
  static const command* const commands[] = {
      &show_command,  &check_command,  &get_command,   &set_command,  &convert_command,
      &graph_command, &tree_command,   &stats_command, &diff_command, &merge_command,
      &add_command,   &remove_command, &new_command};
  return commands;
}

// Only the full name matches, not a shortened one. An unknown or empty name that equals no
// command's name gives null, which the caller has to test for.
const command* find_command(const std::string& name) {
  for (const command* c : all_commands()) {
    if (name == c->name) return c;
  }
  return nullptr;
}

}  // namespace tavex::tool
