#include "object_path.hpp"

#include <algorithm>
#include <charconv>

#include "failure.hpp"
#include "runtime/quoted.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}

class path_parser {
 public:
  explicit path_parser(std::string_view text) : text_(text) {}

  std::vector<path_step> steps() {
    std::vector<path_step> result;
    if (text_.empty()) fail("empty path");
    for (;;) {
      result.push_back(step());
      if (pos_ == text_.size()) return result;
      if (text_[pos_] != '.') fail("expected '.' or '['");
      ++pos_;
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw usage_error("path " + vornel::quoted(text_) + ": " + why + " at character " +
                      std::to_string(pos_ + 1));
  }

  path_step step() {
    path_step result;
    if (pos_ == text_.size() || !is_name_start(text_[pos_])) fail("expected a property name");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    result.property = std::string(text_.substr(start, pos_ - start));
    while (pos_ < text_.size() && text_[pos_] == '[') {
      ++pos_;
      result.selectors.push_back(selector());
      if (pos_ == text_.size() || text_[pos_] != ']') fail("expected ']'");
      ++pos_;
    }
    return result;
  }

  path_selector selector() {
    path_selector result;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      result.by_name = true;
      ++pos_;
      // In a name, \" stands for a double quote and \\ for a backslash.
      while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        result.name += text_[pos_++];
      }
      if (pos_ == text_.size()) fail("name without its closing '\"'");
      ++pos_;
      return result;
    }
    if (pos_ < text_.size() && text_[pos_] == '-') {
      result.from_end = true;
      ++pos_;
    }
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    const auto [stop, error] = std::from_chars(first, last, result.index);
    if (error != std::errc() || stop == first) fail("expected an index or a name in quotes");
    // From the end the last element is -1: -0 would be a second name for the first.
    if (result.from_end && result.index == 0) fail("an index from the end starts at -1");
    pos_ += static_cast<std::size_t>(stop - first);
    return result;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string kind_text(property_kind kind) {
  switch (kind) {
    case property_kind::text:
      return "a text";
    case property_kind::real:
      return "a number";
    case property_kind::numbers:
      return "numbers";
    case property_kind::object:
      return "an object";
    case property_kind::list:
      return "a list";
    case property_kind::other:
      break;
  }
  return "a value the tool cannot show";
}

std::string property_list(const KDClass* cls) {
  std::string names;
  for (const std::string& name : vornel::property_names(cls)) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// The element of a list a selector chooses.
Ref select(const std::vector<Ref>& elements, const path_selector& selector, const std::string& path,
           const std::string& where) {
  if (!selector.by_name) {
    const std::optional<std::size_t> position = index_position(selector, elements.size());
    if (!position) {
      throw failure(path + ": " + where + " has " + std::to_string(elements.size()) + " element" +
                    (elements.size() == 1 ? "" : "s") + "; there is no element " +
                    (selector.from_end ? "-" : "") + std::to_string(selector.index));
    }
    return elements[*position];
  }
  const named_element chosen = element_named(elements, selector.name, where);
  if (chosen.found != named_element::outcome::one) throw failure(path + ": " + chosen.why);
  return elements[chosen.position];
}

}  // namespace

named_element element_named(const std::vector<Ref>& elements, std::string_view name,
                            std::string_view where, std::size_t first) {
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (name_of(elements[i]) == name) matches.push_back(i);
  }
  named_element result;
  const std::string named = "named \"" + std::string(name) + "\"";
  if (matches.size() == 1) {
    result.found = named_element::outcome::one;
    result.position = matches.front();
  } else if (matches.empty()) {
    result.why = "no element of " + std::string(where) + " is " + named;
  } else {
    result.found = named_element::outcome::several;
    std::string which;
    for (std::size_t k = 0; k < matches.size(); ++k) {
      which += (k == 0                    ? ""
                : k + 1 == matches.size() ? " and "
                                          : ", ") +
               std::to_string(matches[k] + first);
    }
    result.why = "elements " + which + " of " + std::string(where) +
                 (matches.size() == 2 ? " are both " : " are all ") + named +
                 "; choose one by index";
  }
  return result;
}

std::vector<path_step> parse_path(std::string_view text) {
  return path_parser(text).steps();
}

std::optional<std::size_t> index_position(const path_selector& selector, std::size_t count) {
  if (selector.from_end) {
    if (selector.index == 0 || selector.index > count) return std::nullopt;
    return count - selector.index;
  }
  if (selector.index >= count) return std::nullopt;
  return selector.index;
}

std::string selector_text(const path_selector& selector) {
  if (!selector.by_name) {
    return std::string(selector.from_end ? "[-" : "[") + std::to_string(selector.index) + "]";
  }
  std::string text = "[\"";
  for (char c : selector.name) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"]";
}

path_target resolve_path(const Ref& root, std::string_view text) {
  const std::vector<path_step> steps = parse_path(text);
  path_target target;
  Ref current = root;
  std::string walked;  // the path so far, for messages
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const path_step& step = steps[s];
    const KDPropInfo* property = find_property(current.class_of(), step.property);
    const std::string owner_text = walked.empty() ? "the root object" : vornel::quoted(walked);
    if (property == nullptr) {
      throw failure(std::string(text) + ": " + owner_text + " (class " +
                    vornel::class_name(current.class_of()) + ") has no property " +
                    vornel::quoted(step.property) + "; its properties are " +
                    property_list(current.class_of()));
    }
    walked += (walked.empty() ? "" : ".") + step.property;
    target.owner = current;
    target.property = describe(current.class_of(), property);
    if (!target.property.stored && target.host_only.empty()) target.host_only = walked;
    target.element = false;
    target.value = vornel::get(current, step.property);
    for (const path_selector& selector : step.selectors) {
      if (target.element || target.property.kind != property_kind::list) {
        throw failure(
            std::string(text) + ": " + vornel::quoted(walked) + " is " +
            (target.element ? std::string("an object") : kind_text(target.property.kind)) +
            ", not a list");
      }
      const std::vector<Ref> elements = target.value.kind() == ValueKind::handles
                                            ? target.value.as_handles()
                                            : std::vector<Ref>{};
      Ref chosen = select(elements, selector, std::string(text), vornel::quoted(walked));
      walked += selector_text(selector);
      target.value = Value::from_handle(chosen);
      target.element = true;
    }
    if (s + 1 == steps.size()) break;
    // A further step needs an object here.
    const bool object = target.element || target.property.kind == property_kind::object;
    if (!object) {
      throw failure(std::string(text) + ": " + vornel::quoted(walked) + " is " +
                    kind_text(target.property.kind) + ", it has no properties");
    }
    if (target.value.kind() != ValueKind::handle || !target.value.as_handle()) {
      throw failure(std::string(text) + ": " + vornel::quoted(walked) + " holds no object");
    }
    current = target.value.as_handle();
  }
  return target;
}

std::optional<path_assignment> split_assignment(std::string_view operand) {
  bool quoted = false;
  for (std::size_t i = 0; i < operand.size(); ++i) {
    const char c = operand[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '=' && !quoted) {
      return path_assignment{std::string(operand.substr(0, i)), std::string(operand.substr(i + 1))};
    }
  }
  return std::nullopt;
}

}  // namespace tavex::frontend
