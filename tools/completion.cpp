#include "tools/completion.hpp"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "frontend/object_path.hpp"
#include "frontend/property.hpp"
#include "tools/check/diagnostic.hpp"
#include "tools/classes_held.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

namespace {

using vornel::Ref;
using vornel::ValueKind;

struct candidate {
  std::string text;
  bool goes_on = false;  // an object or a list: a path may continue after it
};

// The word as the shell will pass it, and how it is quoted where it stops.
struct typed_word {
  std::string text;       // without the shell's quoting
  char open_quote = 0;    // ' or " when the word stops inside quotes
  std::size_t fixed = 0;  // with an open quote, the length of text before it: the shell
                          // replaces only what follows the quote
};

typed_word unquote(std::string_view raw) {
  typed_word word;
  char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word.text += c;
      }
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < raw.size() && std::strchr("\"\\$`", raw[i + 1]) != nullptr) {
        word.text += raw[++i];
      } else {
        word.text += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      word.fixed = word.text.size();
    } else if (c == '\\' && i + 1 < raw.size()) {
      word.text += raw[++i];
    } else {
      word.text += c;
    }
  }
  word.open_quote = quote;
  if (quote == 0) word.fixed = 0;
  return word;
}

// Characters the shell takes as they are outside quotes; '=' and ':' are among those that
// end a word for completion, so they are escaped too. Brackets stay as typed: a path's
// "[0]" is left alone unless a file of that pattern exists.
bool plain_in_shell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("._-+,/@%^[]", c) != nullptr;
}

// A candidate as the shell is to insert it, in the quoting the word was begun with.
std::string shell_text(std::string_view text, const typed_word& typed) {
  std::string out;
  if (typed.open_quote == '\'') {
    for (char c : text.substr(typed.fixed))
      out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  } else if (typed.open_quote == '"') {
    for (char c : text.substr(typed.fixed)) {
      if (std::strchr("\"\\$`", c) != nullptr) out += '\\';
      out += c;
    }
  } else {
    for (char c : text) {
      if (!plain_in_shell(c)) out += '\\';
      out += c;
    }
  }
  return out;
}

std::string reply_text(const std::vector<candidate>& candidates, const typed_word& typed) {
  std::string out;
  bool goes_on = false;
  for (const candidate& c : candidates) {
    if (c.text.compare(0, typed.text.size(), typed.text) != 0) continue;
    if (c.text.find('\n') != std::string::npos || c.text.size() < typed.fixed) continue;
    out += shell_text(c.text, typed) + "\n";
    goes_on = goes_on || c.goes_on;
  }
  if (out.empty()) return "none\n";
  return (goes_on ? "partial\n" : "words\n") + out;
}

std::vector<candidate> plain(const std::vector<std::string>& words) {
  std::vector<candidate> result;
  for (const std::string& w : words) result.push_back({w});
  return result;
}

// The operands of a command, read from its synopsis: "tavex get FILE PATH..." takes a file
// then paths; the document paths are looked for in is the first file. A bracketed group that starts
// with an option is an option; a name with "..." may repeat.
enum class operand_kind { file, path, other };
struct operand_slot {
  operand_kind kind = operand_kind::other;
  bool repeats = false;
};

// PATH, PATH=VALUE and LIST are paths in the document; other NAME=VALUE operands are
// not completed; every other operand (FILE, IN, A, B, ...) is a file.
operand_kind kind_of_name(const std::string& name) {
  if (name.rfind("PATH", 0) == 0 || name == "LIST") return operand_kind::path;
  if (name.find('=') != std::string::npos) return operand_kind::other;
  return operand_kind::file;
}

std::vector<operand_slot> operand_slots(const command& c) {
  std::istringstream words(c.usage);
  std::string word;
  std::vector<operand_slot> slots;
  int skipped_depth = 0;  // inside an option's brackets
  for (int position = 0; words >> word; ++position) {
    if (position < 2) continue;  // "tavex NAME"
    const auto opens = static_cast<int>(std::count(word.begin(), word.end(), '['));
    const auto closes = static_cast<int>(std::count(word.begin(), word.end(), ']'));
    if (skipped_depth > 0 || (opens > 0 && word.find_first_not_of('[') < word.size() &&
                              word[word.find_first_not_of('[')] == '-')) {
      skipped_depth += opens - closes;
      continue;
    }
    std::string name;
    for (char ch : word) {
      if (ch != '[' && ch != ']') name += ch;
    }
    operand_slot slot;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0) {
      slot.repeats = true;
      name.resize(name.size() - 3);
    }
    slot.kind = kind_of_name(name);
    slots.push_back(slot);
  }
  return slots;
}

operand_kind slot_kind(const std::vector<operand_slot>& slots, std::size_t index) {
  if (index < slots.size()) return slots[index].kind;
  if (!slots.empty() && slots.back().repeats) return slots.back().kind;
  return operand_kind::other;
}

// An object or a list a path names in a document (the root for an empty path).
struct path_node {
  bool list = false;
  Ref object;
  std::vector<Ref> elements;
};

std::optional<path_node> node_at(const Ref& root, const std::string& path) {
  if (path.empty()) return path_node{false, root, {}};
  try {
    path_target target = resolve_path(root, path);
    if (!target.element && target.property.kind == field_kind::list) {
      path_node node{true, {}, {}};
      if (target.value.kind() == ValueKind::handles) {
        node.elements = std::move(target.value).as_handles();
      }
      return node;
    }
    const bool object = target.element || holds_one_object(target.property);
    if (object && target.value.kind() == ValueKind::handle && target.value.as_handle()) {
      return path_node{false, target.value.as_handle(), {}};
    }
  } catch (const std::exception&) {
    // Not a path into this document: nothing goes on from it.
  }
  return std::nullopt;
}

// What may follow the path of a node: an object's properties, a list's elements (by index,
// and by name where the name is the element's alone).
void add_continuations(const path_node& node, const std::string& path,
                       std::vector<candidate>& out) {
  if (node.list) {
    std::map<std::string, int> uses;
    std::vector<std::string> names;
    for (const Ref& element : node.elements) {
      names.push_back(name_of(element));
      ++uses[names.back()];
    }
    for (std::size_t i = 0; i < node.elements.size(); ++i) {
      out.push_back({path + "[" + std::to_string(i) + "]", true});
      if (!names[i].empty() && uses[names[i]] == 1) {
        out.push_back({path + selector_text({true, 0, names[i]}), true});
      }
    }
    return;
  }
  for (const property_info& property : properties_of(node.object.class_of())) {
    const bool goes_on = holds_one_object(property) || property.kind == field_kind::list;
    out.push_back({(path.empty() ? "" : path + ".") + property.name, goes_on});
  }
}

// Completion runs while the user waits at the prompt: it reads the document only when that
// is quick. Anything but a regular file (a FIFO, a device) is never read, and a larger one
// than this is not read either.
constexpr std::size_t largest_completed_file = std::size_t{32} << 20;

#ifndef _WIN32
// A reading that takes longer than this (a file system that stopped answering) ends the
// completion with nothing to offer.
constexpr unsigned longest_reading_seconds = 2;

void offer_nothing(int) {
  static const char reply[] = "none\n";
  const ssize_t ignored = ::write(STDOUT_FILENO, reply, sizeof reply - 1);
  (void)ignored;
  ::_exit(exit_success);
}

// Bounds the time of the reading for as long as it lives.
class reading_time_bound {
 public:
  reading_time_bound() {
    std::signal(SIGALRM, offer_nothing);
    ::alarm(longest_reading_seconds);
  }
  ~reading_time_bound() { ::alarm(0); }
  reading_time_bound(const reading_time_bound&) = delete;
  reading_time_bound& operator=(const reading_time_bound&) = delete;
};
#else
// Windows has no alarm: the size bounds the reading there.
struct reading_time_bound {
  reading_time_bound() {}
};
#endif

// The document named on the line, when it may be read and reads; else nothing.
std::optional<Ref> document_read(const std::string& file) {
  if (file.empty() || file == "-") return std::nullopt;
  try {
    const reading_time_bound bound;
    return read_document(input_file(file, regular_only{largest_completed_file}));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<candidate> path_candidates(const std::string& file, const std::string& typed) {
  const std::optional<Ref> document = document_read(file);
  if (!document) return {};
  const Ref& root = *document;
  // Where the step being typed begins: after the last '.' outside a list selector, or
  // inside a selector left open.
  std::size_t last_dot = std::string::npos;
  std::size_t open_bracket = std::string::npos;
  bool in_name = false;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (in_name) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_name = false;
      }
    } else if (c == '"' && open_bracket != std::string::npos) {
      in_name = true;
    } else if (c == '[') {
      open_bracket = i;
    } else if (c == ']') {
      open_bracket = std::string::npos;
    } else if (c == '.' && open_bracket == std::string::npos) {
      last_dot = i;
    }
  }
  std::vector<candidate> found;
  if (open_bracket != std::string::npos) {
    const std::string base = typed.substr(0, open_bracket);
    if (auto node = node_at(root, base); node && node->list) add_continuations(*node, base, found);
    return found;
  }
  const std::string base = last_dot == std::string::npos ? "" : typed.substr(0, last_dot);
  if (auto node = node_at(root, base); node && !node->list) add_continuations(*node, base, found);
  if (!typed.empty()) {
    if (auto node = node_at(root, typed)) {
      // A complete path to an object or a list: itself and what follows it. Offering the
      // path too keeps the candidates' common beginning at the word as typed, so the shell
      // inserts nothing (not a lone "[" or ".") and lists them at the next TAB.
      add_continuations(*node, typed, found);
    }
  }
  return found;
}

const option_info* option_named(const command& c, const std::string& word) {
  for (const option_info& option : c.options) {
    if (word.rfind("--", 0) == 0 ? word.substr(2) == option.long_name
                                 : word.size() == 2 && word[1] == option.short_name) {
      return &option;
    }
  }
  return nullptr;
}

// An option's value is a file name when the help names it so (OUT, IN, FILE).
bool takes_file(const option_info& option) {
  const std::string names = option.value_names;
  return option.value_count == 1 && (names.rfind("OUT", 0) == 0 || names.rfind("IN", 0) == 0 ||
                                     names.find("FILE") != std::string::npos);
}

// The values an option takes where they are a known set: -W's are the warnings' names,
// each to leave out (no-NAME) or bring back (NAME); --class's the classes the list named
// before it (path, in file) can hold.
std::vector<std::string> option_values(const option_info& option, const std::string& file,
                                       const std::string& path) {
  std::vector<std::string> values;
  const std::string_view name = option.long_name;
  if (name == "warning") {
    const std::vector<std::string> names = warning_names();
    for (const std::string& warning : names) values.push_back("no-" + warning);
    values.insert(values.end(), names.begin(), names.end());
  } else if (name == "class" && !path.empty()) {
    if (const std::optional<Ref> root = document_read(file)) {
      try {
        const path_target target = resolve_path(*root, path);
        if (!target.element && target.property.kind == field_kind::list) {
          for (KDClass* cls : classes_held(target.property))
            values.push_back(vornel::class_name(cls));
        }
      } catch (const std::exception&) {
        // Not a list of this document: no classes to offer.
      }
    }
  }
  return values;
}

std::string complete_for_command(const command& c, const std::vector<std::string>& words,
                                 std::size_t current) {
  const typed_word typed = unquote(words[current]);
  const std::vector<operand_slot> slots = operand_slots(c);
  std::vector<std::string> operands;
  std::string file;  // the first file operand: the document paths are looked for in
  std::string path;  // the first path operand
  bool options_ended = false;
  for (std::size_t i = 0; i < current; ++i) {
    const std::string word = unquote(words[i]).text;
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && word.size() > 1 && word[0] == '-') {
      const option_info* option = option_named(c, word);
      if (option == nullptr || option->value_count == 0) continue;
      const std::size_t value_end = i + static_cast<std::size_t>(option->value_count);
      if (current <= value_end) {
        if (takes_file(*option)) return "files\n";
        return reply_text(plain(option_values(*option, file, path)), typed);
      }
      i = value_end;
      continue;
    }
    const operand_kind kind = slot_kind(slots, operands.size());
    if (file.empty() && kind == operand_kind::file) file = word;
    if (path.empty() && kind == operand_kind::path) path = word;
    operands.push_back(word);
  }
  if (!options_ended && !typed.text.empty() && typed.text[0] == '-') {
    // A short option with its value in the same word, as -Wno-NAME.
    if (typed.text.size() >= 2 && typed.text[1] != '-') {
      if (const option_info* option = option_named(c, typed.text.substr(0, 2));
          option != nullptr && option->value_count == 1) {
        std::vector<std::string> words;
        for (const std::string& value : option_values(*option, file, path))
          words.push_back(typed.text.substr(0, 2) + value);
        if (!words.empty()) return reply_text(plain(words), typed);
      }
    }
    return reply_text(plain(long_option_names(c.options)), typed);
  }
  switch (slot_kind(slots, operands.size())) {
    case operand_kind::file:
      return "files\n";
    case operand_kind::path:
      return reply_text(path_candidates(file, typed.text), typed);
    case operand_kind::other:
      break;
  }
  return "none\n";
}

}  // namespace

std::string complete_command_line(const std::vector<std::string>& args) {
  std::size_t current = 0;
  if (args.empty() ||
      std::from_chars(args[0].data(), args[0].data() + args[0].size(), current).ec != std::errc()) {
    return "none\n";
  }
  std::vector<std::string> words(args.begin() + 1, args.end());
  if (current >= words.size()) words.resize(current + 1);  // the word begun is empty
  std::size_t first = 0;                                   // the command's position, after -q
  while (first < current && (words[first] == "-q" || words[first] == "--quiet")) ++first;
  const typed_word typed = unquote(words[current]);
  std::vector<std::string> commands;
  for (const command* c : all_commands()) commands.emplace_back(c->name);
  if (current == first) {
    if (!typed.text.empty() && typed.text[0] == '-') {
      return reply_text(plain({"--help", "--quiet", "--version"}), typed);
    }
    commands.emplace_back("help");
    return reply_text(plain(commands), typed);
  }
  const std::string name = unquote(words[first]).text;
  if (name == "help") return current == first + 1 ? reply_text(plain(commands), typed) : "none\n";
  const command* c = find_command(name);
  if (c == nullptr) return "none\n";
  return complete_for_command(
      *c,
      std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(first) + 1, words.end()),
      current - first - 1);
}

}  // namespace tavex::tool
