#include "command.hpp"

namespace tavex::tool {

std::string help_text(const command& c) {
  return "usage: " + std::string(c.usage) + "\n\n" + c.description + "\n" +
         describe_options(c.options);
}

std::span<const command* const> all_commands() {
  static const command* const commands[] = {
      &show_command, &check_command, &get_command,  &set_command, &convert_command, &graph_command,
      &tree_command, &stats_command, &diff_command, &add_command, &remove_command,  &new_command};
  return commands;
}

}  // namespace tavex::tool
