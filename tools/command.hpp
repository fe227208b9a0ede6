// A command of the tool: its name, its help and the function that runs it.
#pragma once

#include <span>
#include <string>

#include "tools/arguments.hpp"

namespace tavex::tool {

struct command {
  const char* name;
  const char* summary;      // one line, for the list of commands
  const char* usage;        // the synopsis, without "usage: "
  const char* description;  // what the command does, for its --help
  std::span<const option_info> options;
  // Runs the command; returns the exit status, or throws usage_error or failure.
  int (*run)(const arguments& args);
};

// The help text of a command.
std::string help_text(const command& c);

// Every command, in the order the tool's help lists them.
std::span<const command* const> all_commands();
// The command of that name, or null.
const command* find_command(const std::string& name);

extern const command show_command;
extern const command check_command;
extern const command get_command;
extern const command set_command;
extern const command convert_command;
extern const command graph_command;
extern const command new_command;
extern const command tree_command;
extern const command stats_command;
extern const command diff_command;
extern const command merge_command;
extern const command add_command;
extern const command remove_command;

}  // namespace tavex::tool
