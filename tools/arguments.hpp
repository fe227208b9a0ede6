// Command-line parsing shared by every command: options (long, short, with a fixed number
// of values) and operands, in the conventions of getopt_long.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace tavex::tool {

// One option a command accepts. Every command also accepts --help and --quiet (-q), unless
// it gives -q a meaning of its own.
struct option_info {
  const char* long_name;    // without the leading "--"
  char short_name;          // 0 when the option has no short form
  int value_count;          // 0 for a flag
  const char* value_names;  // for the help text, e.g. "OUT" or "NAME WORD LITERAL"
  const char* description;
  bool repeatable = false;  // may be given more than once; values() holds all, in order
};

// The command line of one command, split into options and operands.
class arguments {
 public:
  // Splits args (without the program and command names); usage_error on an unknown option,
  // a missing option value or an option given twice. "--" ends the options; "-" alone is
  // an operand.
  arguments(const std::vector<std::string>& args, std::span<const option_info> options);

  bool has(const std::string& long_name) const { return values_.count(long_name) != 0; }
  // The values of an option given once; empty when it was not given.
  const std::vector<std::string>& values(const std::string& long_name) const;
  // The single value of an option, or the fallback when it was not given.
  std::string value_or(const std::string& long_name, const std::string& fallback) const;
  bool help() const { return help_; }
  // -q or --quiet: print no warnings.
  bool quiet() const { return quiet_; }
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
  bool help_ = false;
  bool quiet_ = false;
};

// The option lines of a help text, one per option, aligned.
std::string describe_options(std::span<const option_info> options);

// The long names of the options, with "--" in front, the common ones (--help, --quiet) last.
std::vector<std::string> long_option_names(std::span<const option_info> options);

}  // namespace tavex::tool
