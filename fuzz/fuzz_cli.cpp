// The command-line tool's paths and value texts, in process, as `tavex get` and `tavex set`
// use them on an example document. The input's first byte picks the document; every
// following line is an operand, PATH or PATH=VALUE (split as `set` splits it). Paths and
// values either are refused with a message or mean one thing: printed back and parsed again
// they give the same steps and values; a value set reads back as set; the changed document
// is written and must read back; and once it is let go nothing of it is left alive.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/object_path.hpp"
#include "frontend/path_finder.hpp"
#include "runtime/runtime.hpp"
#include "session_support.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"

namespace {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;
namespace tool = tavex::tool;

#ifndef TAVEX_EXAMPLES_DIR
#define TAVEX_EXAMPLES_DIR "examples"
#endif

struct session {
  KDClass* xml_class = nullptr;
  long long (*live_objects)() = nullptr;
  std::string folder;
};

session& the_session() {
  static session* s = [] {
    auto* made = new session;
    fuzz_support::module();
    made->xml_class = vornel::find_class("tavex", "xml");
    made->live_objects = fuzz_support::live_object_count();
    made->folder = fuzz_support::private_folder("tavex-fuzz-cli");
    if (vornel::live_handles() != 0) {
      std::fprintf(stderr, "cli: handles alive before any operation\n");
      std::abort();
    }
    return made;
  }();
  return *s;
}

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "cli: %s\n", what.c_str());
  std::abort();
}

bool same_steps(const std::vector<tool::path_step>& a, const std::vector<tool::path_step>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].property != b[i].property || a[i].selectors.size() != b[i].selectors.size()) {
      return false;
    }
    for (std::size_t j = 0; j < a[i].selectors.size(); ++j) {
      const auto &x = a[i].selectors[j], &y = b[i].selectors[j];
      if (x.by_name != y.by_name ||
          (x.by_name ? x.name != y.name : x.index != y.index || x.from_end != y.from_end)) {
        return false;
      }
    }
  }
  return true;
}

bool same_number(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_values(const std::vector<tool::value_item>& a, const std::vector<tool::value_item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].is_text != b[i].is_text) return false;
    if (a[i].is_text ? a[i].text != b[i].text : !same_number(a[i].number, b[i].number)) {
      return false;
    }
  }
  return true;
}

// A path printed from its steps, as the tool prints the paths it shows.
std::string path_text(const std::vector<tool::path_step>& steps) {
  std::string text;
  for (const tool::path_step& step : steps) {
    if (!text.empty()) text += '.';
    text += step.property;
    for (const tool::path_selector& selector : step.selectors) {
      text += tool::selector_text(selector);
    }
  }
  return text;
}

std::string values_text(const std::vector<tool::value_item>& values) {
  std::string text;
  for (const tool::value_item& item : values) {
    if (!text.empty()) text += ", ";
    text += item.is_text ? tool::format_text(item.text) : tool::format_real(item.number);
  }
  return text;
}

// A text the tool takes (`what`: "path" or "value"), parsed, printed as the tool prints it
// and parsed again, must come back the same; the first parse is returned.
template <class Parse, class Print, class Same>
auto checked(const char* what, const std::string& text, Parse parse, Print print, Same same) {
  const auto parsed = parse(text);
  const std::string printed = print(parsed);
  decltype(parse(text)) again;
  try {
    again = parse(printed);
  } catch (const tool::usage_error& e) {
    finding(std::string(what) + " '" + text + "' prints as '" + printed +
            "', which is refused: " + e.what());
  }
  if (!same(parsed, again)) {
    finding(std::string(what) + " '" + text + "' changes when printed as " + printed);
  }
  return parsed;
}

std::vector<tool::path_step> checked_path(const std::string& text) {
  return checked("path", text, tool::parse_path, path_text, same_steps);
}

std::vector<tool::value_item> checked_values(const std::string& text) {
  return checked("value", text, tool::parse_values, values_text, same_values);
}

// `tavex get`: the value shown reads back as the value held.
void get_path(const Ref& root, const std::string& path) {
  checked_path(path);
  const tool::path_target target = tool::resolve_path(root, path);
  if (target.element) return;
  const auto kind = target.property.kind;
  if (tool::holds_one_object(target.property) && target.value.kind() == ValueKind::handle) {
    // A referenced object is shown by its path, which must lead back to that object.
    const Ref& held = target.value.as_handle();
    for (const auto style : {tool::path_style::names, tool::path_style::indices}) {
      const auto shown = tool::path_finder(root).path_of(held, style);
      if (!shown || shown->empty()) continue;
      const tool::path_target back = tool::resolve_path(root, *shown);
      if (back.value.kind() != ValueKind::handle || !(back.value.as_handle() == held)) {
        finding(path + " refers to an object shown as '" + *shown + "', which leads elsewhere");
      }
    }
    return;
  }
  if (kind != tavex::field_kind::text && kind != tavex::field_kind::real &&
      kind != tavex::field_kind::reals) {
    return;
  }
  if (target.value.kind() != ValueKind::text && target.value.kind() != ValueKind::matrix) return;
  const std::string shown = tool::format_value(target.value);
  std::vector<tool::value_item> back;
  try {
    back = tool::parse_values(shown);
  } catch (const tool::usage_error& e) {
    // Infinities too show as the file writes them (1e999) and read back.
    finding(path + " shows as '" + shown + "', which the tool does not read: " + e.what());
  }
  if (target.value.kind() == ValueKind::text) {
    if (back.size() != 1 || !back[0].is_text || back[0].text != target.value.as_text()) {
      finding(path + " shows as '" + shown + "', which reads back as another text");
    }
  } else {
    const auto& held = target.value.as_matrix().real;
    if (back.size() != held.size()) finding(path + " shows a different count of numbers");
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (back[i].is_text || !(back[i].number == held[i])) {
        finding(path + " shows as '" + shown + "', which reads back as other numbers");
      }
    }
  }
}

// The same numbers, a NaN counting as the same as a NaN: the host keeps a NaN it is given
// (only writing the document refuses it), and it reads back as one.
bool same_numbers(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  }
  return true;
}

// `tavex set`: a value the host takes reads back as given.
void set_path(const Ref& root, const std::string& path, const std::string& value_text) {
  checked_path(path);
  const tool::path_target target = tool::resolve_path(root, path);
  if (target.element) return;
  const auto kind = target.property.kind;
  Value value;
  if (tool::holds_one_object(target.property)) {
    const tool::path_target source = tool::resolve_path(root, value_text);
    if (source.value.kind() != ValueKind::handle || !source.value.as_handle()) return;
    value = source.value;
  } else if (kind == tavex::field_kind::text || kind == tavex::field_kind::real ||
             kind == tavex::field_kind::reals) {
    value = tool::host_value(checked_values(value_text), target.property);
  } else {
    return;
  }
  vornel::set(target.owner, target.property.name, value);
  if (value.kind() == ValueKind::text) {
    const Value back = vornel::get(target.owner, target.property.name);
    if (back.kind() != ValueKind::text || back.as_text() != value.as_text()) {
      finding(path + " was set to a text that does not read back");
    }
  } else if (value.kind() == ValueKind::matrix) {
    const Value back = vornel::get(target.owner, target.property.name);
    if (back.kind() != ValueKind::matrix ||
        !same_numbers(back.as_matrix().real, value.as_matrix().real)) {
      finding(path + " was set to numbers that do not read back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  session& s = the_session();
  if (size == 0) return 0;
  static const char* const examples[] = {"fourbar.xml", "robot_arm.xml", "minimal.xml"};
  const std::string example =
      std::string(TAVEX_EXAMPLES_DIR) + "/" + examples[data[0] % std::size(examples)];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    const Ref xml = vornel::create(s.xml_class);
    const Value parsed = vornel::invoke(xml, "parse", {Value::from_text(example)});
    if (parsed.kind() != ValueKind::handle) finding("cannot read " + example);
    const Ref root = parsed.as_handle();

    std::size_t start = 0;
    bool changed = false;
    for (int operands = 0; operands < 64 && start <= input.size(); ++operands) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      const std::string operand(input.substr(start, end - start));
      start = end + 1;
      try {
        if (const auto change = tool::split_assignment(operand)) {
          set_path(root, change->path, change->value);
          changed = true;
        } else {
          get_path(root, operand);
        }
      } catch (const tool::usage_error&) {
      } catch (const tool::failure&) {
      } catch (const vornel::Error&) {
      }
    }

    if (changed) {
      // What `set` writes must read back.
      const std::string out = s.folder + "/out.xml";
      bool written = false;
      try {
        vornel::invoke(xml, "emit", {Value::from_handle(root), Value::from_text(out)});
        written = true;
      } catch (const vornel::Error&) {
        // Refused (a value the file cannot hold): the tool reports it and writes nothing.
      }
      if (written) {
        const Value back = vornel::invoke(xml, "parse", {Value::from_text(out)});
        if (back.kind() != ValueKind::handle) finding("the changed document does not read back");
      }
      ::unlink(out.c_str());
    }
  }
  if (s.live_objects() != 0 || vornel::live_handles() != 0) {
    finding("objects or handles left alive after the document was let go");
  }
  return 0;
}
