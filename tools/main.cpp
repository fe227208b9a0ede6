// The command-line tool tavex: inspect, check, query, edit, convert and draw model files.
// It drives the module tavex.so through the host's runtime, as any host user would.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "files/temporary_names.hpp"
#include "frontend/suggestion.hpp"
#include "runtime/quoted.hpp"
#include "runtime/runtime.hpp"
#include "tools/command.hpp"
#include "tools/completion.hpp"
#include "tools/failure.hpp"
#include "tools/front_end_layer.hpp"
#include "tools/output.hpp"
#include "tools/version.hpp"

namespace tavex::tool {
namespace {

// Fits one screen of 24 lines by 80 columns with a dozen commands.
std::string tool_help() {
  std::string text =
      "usage: tavex [-q] COMMAND [OPTIONS] FILE...\n"
      "       tavex --help | --version | help COMMAND\n\n"
      "Inspect, check, query, edit, convert and draw mechanical model files.\n\n"
      "Commands:\n";
  std::size_t width = 0;
  for (const command* c : all_commands()) width = std::max(width, std::strlen(c->name));
  for (const command* c : all_commands()) {
    const std::string name = c->name;
    text += "  " + name + std::string(width + 2 - name.size(), ' ') + c->summary + "\n";
  }
  text +=
      "\nA FILE of '-' is standard input, '-o -' standard output; -q prints no warnings.\n"
      "Each FILE is read once; devices are refused unread, except a terminal on stdin.\n"
      "Exit status: 0 success; 1 invalid file, failed check, refused change; 2 misuse.\n"
      "TAVEX_MODULE: the module to load. 'tavex help COMMAND', 'man tavex-COMMAND'.\n";
  return text;
}

usage_error unknown_command(const std::string& name) {
  std::vector<std::string> names;
  for (const command* c : all_commands()) names.emplace_back(c->name);
  names.emplace_back("help");
  return usage_error("unknown command " + vornel::quoted(name) + did_you_mean(name, names));
}

bool is_quiet_option(const std::string& arg) {
  return arg == "-q" || arg == "--quiet";
}

int run_tool(const std::vector<std::string>& all_args) {
  const command* current = nullptr;
  try {
    // Options before the command apply to the whole run: -q only.
    std::size_t start = 0;
    while (start < all_args.size() && is_quiet_option(all_args[start])) ++start;
    if (start > 0) show_warnings(false);
    const std::vector<std::string> args(all_args.begin() + static_cast<std::ptrdiff_t>(start),
                                        all_args.end());
    if (args.empty()) {
      std::fputs(tool_help().c_str(), stderr);
      return exit_usage;
    }
    const std::string& first = args[0];
    if (first == completion_command) {
      write_output(complete_command_line({args.begin() + 1, args.end()}));
      flush_output();
      return exit_success;
    }
    if (first == "--help" || first == "-h" || first == "help") {
      if (first == "help" && args.size() > 1) {
        const command* c = find_command(args[1]);
        if (c == nullptr) throw unknown_command(args[1]);
        write_output(help_text(*c));
      } else {
        write_output(tool_help());
      }
      flush_output();
      return exit_success;
    }
    if (first == "--version") {
      write_output(std::string("tavex ") + version + "\n");
      flush_output();
      return exit_success;
    }
    current = find_command(first);
    if (current == nullptr) {
      if (first[0] == '-') throw usage_error("unknown option " + vornel::quoted(first));
      throw unknown_command(first);
    }
    const arguments parsed(std::vector<std::string>(args.begin() + 1, args.end()),
                           current->options);
    if (parsed.quiet()) show_warnings(false);
    int status = exit_success;
    if (parsed.help()) {
      write_output(help_text(*current));
    } else {
      status = current->run(parsed);
    }
    flush_output();
    return status;
  } catch (const usage_error& e) {
    print_message(e.what());
    if (current != nullptr) {
      std::fprintf(stderr, "usage: %s\n(see 'tavex %s --help')\n", current->usage, current->name);
    } else {
      std::fputs("(see 'tavex --help')\n", stderr);
    }
    return exit_usage;
  } catch (const std::bad_alloc&) {
    print_message("out of memory");
  } catch (const std::exception& e) {
    // failure, the runtime's errors (with the module's messages) and anything else.
    print_message(e.what());
  }
  std::fflush(stdout);
  return exit_failure;
}

}  // namespace
}  // namespace tavex::tool

int main(int argc, char** argv) {
  // A signal that ends a run takes any temporary file of a write with it.
  tavex::remove_temporaries_on_signals();
  // Every walk over a model keeps its depth in memory of its own: the ordinary stack serves
  // the deepest document.
  std::vector<std::string> args(argv + 1, argv + argc);
  return tavex::tool::run_tool(args);
}
