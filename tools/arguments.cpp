/*
 * Turns a command's raw arguments into operands, option values and the help and quiet flags, in
 * one pass made by the constructor; the accessors only read what it stored. The option table
 * passed in drives everything: the same entries decide what is accepted, how the help lines look
 * and which names are suggested for a mistyped option. Both spellings of an option lead to one
 * table entry, and its values are kept under the long name. Mistakes leave the constructor as
 * usage_error, so an object that exists holds a command line that fits its table.
 */
#include "tools/arguments.hpp"

#include <algorithm>

#include "frontend/suggestion.hpp"
#include "runtime/quoted.hpp"
#include "tools/failure.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

namespace {

// Only a whole name matches, so --out does not find output. The pointer refers into the caller's
// table and is valid only as long as that is.
const option_info* find_long(std::span<const option_info> options, const std::string& name) {
  auto it = std::find_if(options.begin(), options.end(),
                         [&](const option_info& o) { return name == o.long_name; });
  return it == options.end() ? nullptr : &*it;
}

const option_info* find_short(std::span<const option_info> options, char name) {
  auto it = std::find_if(options.begin(), options.end(),
                         [&](const option_info& o) { return o.short_name == name; });
  return it == options.end() ? nullptr : &*it;
}

// -q and --quiet are common to every command that gives them no meaning of its own.
bool common_quiet(std::span<const option_info> options) {
  // Either form in the table switches off both common ones: a command with a -q of its own does
  // not get the common --quiet.
  return find_long(options, "quiet") == nullptr && find_short(options, 'q') == nullptr;
}

std::string option_text(const option_info& option) {
  std::string text = "--" + std::string(option.long_name);
  if (option.short_name != 0) text = "-" + std::string(1, option.short_name) + ", " + text;
  return text;
}

}  // namespace

arguments::arguments(const std::vector<std::string>& args, std::span<const option_info> options) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The length test takes in an empty argument as well as "-". Operands may stand between
    // options, as the loop simply goes on after each.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const option_info* option = nullptr;
    // Holds the values of this one occurrence: first one attached to the option, then those from
    // the arguments after it.
    std::vector<std::string> given;
    std::string shown;
    if (arg.compare(0, 2, "--") == 0) {
      const std::size_t equals = arg.find('=');
      // For "--output=x" equals is 8, so 6 characters from position 2 give "output". Without '='
      // the length is npos and substr takes the rest.
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      if (name == "help") {
        help_ = true;
        continue;
      }
      // "--quiet=x" falls through to the table lookup, which finds no such option and refuses it.
      if (name == "quiet" && common_quiet(options) && equals == std::string::npos) {
        quiet_ = true;
        continue;
      }
      option = find_long(options, name);
      shown = "--" + name;
      if (option == nullptr) {
        throw usage_error("unknown option " + vornel::quoted(shown) +
                          did_you_mean(shown, long_option_names(options)));
      }
      if (equals != std::string::npos) {
        if (option->value_count != 1) {
          throw usage_error("option " + vornel::quoted(shown) + " does not take a value after '='");
        }
        // The split is at the first '=', so "--output=a=b" gives "a=b", and "--output=" gives an
        // empty value that still counts as one.
        given.push_back(arg.substr(equals + 1));
      }
    } else {
      if (arg == "-h") {
        help_ = true;
        continue;
      }
      if (arg == "-q" && common_quiet(options)) {
        quiet_ = true;
        continue;
      }
      option = find_short(options, arg[1]);
      shown = arg.substr(0, 2);
      if (option == nullptr) throw usage_error("unknown option " + vornel::quoted(shown));
      if (arg.size() > 2) {
        // Short flags cannot be joined: where -f takes no value, "-fo" is refused as a whole.
        if (option->value_count != 1) throw usage_error("unknown option " + vornel::quoted(arg));
        given.push_back(arg.substr(2));  // -oOUT
      }
    }
    // The next arguments are taken whatever they look like, so "-o --force" makes "--force" the
    // value. Advancing i here keeps the outer loop from reading them again.
    while (static_cast<int>(given.size()) < option->value_count) {
      if (++i == args.size()) {
        throw usage_error("option " + vornel::quoted(shown) + " needs " +
                          (option->value_count == 1
                               ? std::string("a value")
                               : std::to_string(option->value_count) + " values") +
                          " (" + option->value_names + ")");
      }
      given.push_back(args[i]);
    }
    // A flag is stored with an empty vector, and has() tests for the key alone. When the key
    // exists, emplace leaves the old values as they are, and a repeatable option appends to them
    // below.
    auto [entry, fresh] = values_.emplace(option->long_name, given);
    if (!fresh) {
      if (!option->repeatable)
        throw usage_error("option " + vornel::quoted(shown) + " given twice");
      entry->second.insert(entry->second.end(), given.begin(), given.end());
    }
  }
}

const std::vector<std::string>& arguments::values(const std::string& long_name) const {
  // Static, so that a reference can be returned for an option that was not given. A flag that was
  // given yields an empty vector too; has() tells the two apart.
  static const std::vector<std::string> none;
  auto it = values_.find(long_name);
  return it == values_.end() ? none : it->second;
}

std::string arguments::value_or(const std::string& long_name, const std::string& fallback) const {
  const auto& given = values(long_name);
  return given.empty() ? fallback : given.front();
}

std::string describe_options(std::span<const option_info> options) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const option_info& option : options) {
    std::string left = option_text(option);
    if (option.value_count > 0) left += " " + std::string(option.value_names);
    rows.emplace_back(std::move(left), option.description);
  }
  if (common_quiet(options)) rows.emplace_back("-q, --quiet", "print no warnings");
  rows.emplace_back("-h, --help", "show this help");
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::string text = "Options:\n";
  for (const auto& [left, right] : rows) {
    // The second column starts two spaces after the widest entry: with width 14, an entry of 10
    // characters is followed by 6 spaces.
    text += "  " + left + std::string(width - left.size() + 2, ' ') + right + "\n";
  }
  return text;
}

std::vector<std::string> long_option_names(std::span<const option_info> options) {
  std::vector<std::string> names;
  for (const option_info& option : options) names.push_back("--" + std::string(option.long_name));
  if (common_quiet(options)) names.push_back("--quiet");
  names.push_back("--help");
  return names;
}

}  // namespace tavex::tool
