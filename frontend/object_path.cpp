/*
 * Parses paths into steps and follows them through a document, one step at a time for all places
 * reached so far. Each step turns the current list of partial results into the next; the last step
 * turns them into matches. Lists and their name indexes are cached in the resolver and shared by
 * its later paths, until forget() empties them. A dead end throws with the path walked so far, so
 * the message shows where it stopped. The same rules for choosing by name or index serve callers
 * outside the resolver.
 */
#include "object_path.hpp"

#include <algorithm>
#include <charconv>

#include "failure.hpp"
#include "runtime/quoted.hpp"
#include "suggestion.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// Plain ASCII ranges keep the answer independent of the locale.
bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}

// A recursive-descent parser with one cursor, pos_. Each method starts at the cursor and leaves it
// just past what it took; pos_ may equal the text's size, so a character is read only after that
// check.
class path_parser {
 public:
  // Holds a view, not a copy, so the text must outlive the parser.
  explicit path_parser(std::string_view text) : text_(text) {}

  std::vector<path_step> steps() {
    std::vector<path_step> result;
    if (text_.empty()) fail("empty path");
    for (;;) {
      result.push_back(step());
      if (pos_ == text_.size()) return result;
      if (text_[pos_] != '.') fail("expected '.' or '['");
      // After a dot another step must follow: "a." comes back to step() at the end of the text and
      // fails there, reported as character 3.
      ++pos_;
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    // pos_ counts from 0, the message from 1.
    throw usage_error("path " + vornel::quoted(text_) + ": " + why + " at character " +
                      std::to_string(pos_ + 1));
  }

  path_step step() {
    path_step result;
    // substr is valid even with pos_ at the end, where it gives an empty view. Both checks below
    // keep ** from carrying a selector or being the last step, which lets advance treat it as a
    // pure move to other objects.
    if (text_.substr(pos_, 2) == "**") {
      pos_ += 2;
      result.property = "**";
      if (pos_ < text_.size() && text_[pos_] == '[') fail("** chooses no element");
      if (pos_ == text_.size()) fail("** needs a step after it");
      return result;
    }
    if (pos_ == text_.size() || !is_name_start(text_[pos_])) fail("expected a property name");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    result.property = std::string(text_.substr(start, pos_ - start));
    // Several selectors in a row are accepted here, as in a[1][2]; it is advance that refuses the
    // second, since an element is not a list.
    while (pos_ < text_.size() && text_[pos_] == '[') {
      ++pos_;
      result.selectors.push_back(selector());
      if (pos_ == text_.size() || text_[pos_] != ']') fail("expected ']'");
      ++pos_;
    }
    return result;
  }

  // Reads what stands between the brackets and stops before the closing one, which step() checks.
  path_selector selector() {
    path_selector result;
    if (pos_ < text_.size() && text_[pos_] == '*') {
      result.every = true;
      ++pos_;
      return result;
    }
    if (pos_ < text_.size() && text_[pos_] == '"') {
      result.by_name = true;
      ++pos_;
      // In a name, \" stands for a double quote and \\ for a backslash.
      while (pos_ < text_.size() && text_[pos_] != '"') {
        // A backslash makes the next character literal, whichever it is, so a quote after it does
        // not end the name. A backslash that is the text's last character is kept, and the missing
        // closing quote is then reported.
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
    // For an unsigned index from_chars takes neither a sign nor leading spaces, so "--1" fails
    // here, as does a number too large for size_t.
    const auto [stop, error] = std::from_chars(first, last, result.index);
    if (error != std::errc() || stop == first) fail("expected an index, a name in quotes or *");
    // From the end the last element is -1: -0 would be a second name for the first.
    if (result.from_end && result.index == 0) fail("an index from the end starts at -1");
    pos_ += static_cast<std::size_t>(stop - first);
    return result;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string kind_text(std::optional<field_kind> kind) {
  // No kind means the property's type is not one the front ends can handle.
  if (!kind) return "a value the tool cannot show";
  switch (*kind) {
    case field_kind::text:
      return "a text";
    case field_kind::real:
      return "a number";
    case field_kind::reals:
      return "numbers";
    case field_kind::object:
    case field_kind::reference:
      return "an object";
    case field_kind::list:
      return "a list";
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

// What a choice by name found, given the positions of the elements of that name.
// elements: the list's, for a name to suggest when none has the name asked for.
named_element outcome_of(const std::vector<std::size_t>& matches, std::string_view name,
                         std::string_view where, std::size_t first,
                         const std::vector<Ref>& elements) {
  named_element result;
  const std::string named = "named \"" + std::string(name) + "\"";
  if (matches.size() == 1) {
    result.found = named_element::outcome::one;
    result.position = matches.front();
  } else if (matches.empty()) {
    // The names are gathered only when nothing matched, as they serve the suggestion alone.
    std::vector<std::string> names;
    for (const Ref& element : elements) names.push_back(name_of(element));
    result.why = "no element of " + std::string(where) + " is " + named + did_you_mean(name, names);
  } else {
    result.found = named_element::outcome::several;
    std::string which;
    for (std::size_t k = 0; k < matches.size(); ++k) {
      // Joins the positions as prose: matches 0, 2 and 5 with first = 1 read "1, 3 and 6".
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

}  // namespace

// Scans the list on every call and keeps nothing, unlike the resolver, which goes through
// positions_named; both leave the verdict to outcome_of, so their messages agree.
named_element element_named(const std::vector<Ref>& elements, std::string_view name,
                            std::string_view where, std::size_t first) {
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (name_of(elements[i]) == name) matches.push_back(i);
  }
  return outcome_of(matches, name, where, first, elements);
}

std::vector<path_step> parse_path(std::string_view text) {
  return path_parser(text).steps();
}

std::optional<std::size_t> index_position(const path_selector& selector, std::size_t count) {
  if (selector.from_end) {
    // Checked before subtracting, as the unsigned difference would wrap. With 5 elements, 1 from
    // the end gives position 4, 5 gives 0 and 6 gives nothing; 0 would give 5, one past the last.
    if (selector.index == 0 || selector.index > count) return std::nullopt;
    return count - selector.index;
  }
  if (selector.index >= count) return std::nullopt;
  return selector.index;
}

// The reverse of the parser's selector(): a name is escaped so that parsing the text gives the
// same name back, as a"b written ["a\"b"].
std::string selector_text(const path_selector& selector) {
  if (selector.every) return "[*]";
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

bool has_wildcard(const std::vector<path_step>& steps) {
  for (const path_step& step : steps) {
    if (step.property == "**") return true;
    for (const path_selector& selector : step.selectors) {
      if (selector.every) return true;
    }
  }
  return false;
}

// What one call of resolve_all carries from step to step.
struct path_resolver::walk {
  std::string text;  // the path as given, for messages
  std::vector<path_step> steps;
  std::vector<path_match> found;
  std::string empty_list;  // the first list [*] found empty, for the message when nothing is
};

// Returns the cached entry, reading the list on first use. References to it stay valid while other
// lists are added, since a std::map does not move its elements; only forget() ends them.
path_resolver::list_entry& path_resolver::list_of(const Ref& owner, const std::string& property) {
  auto key = std::make_pair(static_cast<const KDInterface*>(owner.get()), property);
  auto known = lists_.find(key);
  if (known != lists_.end()) return known->second;
  list_entry entry;
  entry.owner = owner;
  const Value value = vornel::get(owner, property);
  // A value that is no list of handles leaves the entry with no elements, and that is cached too.
  if (value.kind() == ValueKind::handles) entry.elements = value.as_handles();
  return lists_.emplace(std::move(key), std::move(entry)).first->second;
}

// The first choice by name indexes the whole list in one pass; later ones are map lookups.
// Positions come in ascending order, and more than one means the name is ambiguous.
const std::vector<std::size_t>& path_resolver::positions_named(list_entry& list,
                                                               const std::string& name) {
  if (!list.named) {
    for (std::size_t i = 0; i < list.elements.size(); ++i) {
      list.names[name_of(list.elements[i])].push_back(i);
    }
    list.named = true;
  }
  // Static, because the function returns a reference and needs something lasting to refer to when
  // no element has the name.
  static const std::vector<std::size_t> none;
  auto it = list.names.find(name);
  return it == list.names.end() ? none : it->second;
}

// Where a path has come so far: the object its next step starts from.
struct path_resolver::partial {
  // An empty walked text means the root object itself.
  Ref current;
  std::string walked;  // the path so far, for messages and matches
  path_target target;
};

// Appends the starting object, then its nested subsystems. If the root holds A and B, and A holds
// A1, next receives root, A, A1, B.
void path_resolver::nested(partial from, std::vector<partial>& next) {
  // Depth first, each subsystem before those inside it, by a stack of its own: nesting may
  // be as deep as the deepest document.
  std::vector<partial> stack;
  stack.push_back(std::move(from));
  while (!stack.empty()) {
    partial here = std::move(stack.back());
    stack.pop_back();
    std::vector<partial> inside;
    // An object without this property ends its branch; asking first avoids reading a property the
    // class does not have.
    if (find_property(here.current.class_of(), "subsystems") != nullptr) {
      list_entry& list = list_of(here.current, "subsystems");
      for (std::size_t i = 0; i < list.elements.size(); ++i) {
        const Ref& element = list.elements[i];
        if (!element) continue;
        path_selector one;
        one.index = i;
        const std::string name = name_of(element);
        // The name is used only where it picks out this element alone; otherwise the index does,
        // so each path produced names one place.
        if (!name.empty() && positions_named(list, name).size() == 1) {
          one.by_name = true;
          one.name = name;
        }
        const std::string at =
            here.walked + (here.walked.empty() ? "" : ".") + "subsystems" + selector_text(one);
        // The target is copied along so that a host_only set earlier on the path survives the
        // descent.
        inside.push_back(partial{element, at, here.target});
      }
    }
    // Moved only now, because the loop above still reads here's path and target.
    next.push_back(std::move(here));
    // Pushed in reverse, so that the first subsystem is popped first and document order is kept.
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) stack.push_back(std::move(*it));
  }
}

// Runs in three parts: read the step's property, apply its selectors to get the places it leads
// to, then record each as a match or pass it on as the start of the next step.
void path_resolver::advance(walk& w, std::size_t s, partial from, std::vector<partial>& next) {
  const path_step& step = w.steps[s];
  if (step.property == "**") {
    nested(std::move(from), next);
    return;
  }
  // Stays a valid reference after the moves below, which take only the other two members of from.
  const Ref& current = from.current;
  std::string walked = std::move(from.walked);
  path_target target = std::move(from.target);
  const KDPropInfo* property = find_property(current.class_of(), step.property);
  if (property == nullptr) {
    const std::string owner_text = walked.empty() ? "the root object" : vornel::quoted(walked);
    throw failure(w.text + ": " + owner_text + " (class " + vornel::class_name(current.class_of()) +
                  ") has no property " + vornel::quoted(step.property) + "; its properties are " +
                  property_list(current.class_of()) +
                  did_you_mean(step.property, vornel::property_names(current.class_of())));
  }
  walked += (walked.empty() ? "" : ".") + step.property;
  target.owner = current;
  target.property = describe(current.class_of(), property);
  // Only the first property not stored is noted; later steps leave it as it is.
  if (!target.property.stored && target.host_only.empty()) target.host_only = walked;
  // The target comes from the previous step, which may have ended on an element.
  target.element = false;
  // A list an element is chosen from is read once, by list_of.
  const bool chosen_from = target.property.kind == field_kind::list && !step.selectors.empty();
  // The empty value is a placeholder: the selector loop puts the chosen element in its place.
  target.value = chosen_from ? Value() : vornel::get(current, step.property);

  // The places the step's selectors lead to, one each but for [*].
  std::vector<std::pair<std::string, path_target>> places;
  places.emplace_back(std::move(walked), std::move(target));
  // Each selector maps the current places to new ones. A place that is already an element is
  // refused, so a second selector fails once the first has chosen something.
  for (const path_selector& selector : step.selectors) {
    std::vector<std::pair<std::string, path_target>> chosen;
    for (auto& [at, place] : places) {
      if (place.element || place.property.kind != field_kind::list) {
        throw failure(w.text + ": " + vornel::quoted(at) + " is " +
                      (place.element ? std::string("an object") : kind_text(place.property.kind)) +
                      ", not a list");
      }
      list_entry& list = list_of(place.owner, place.property.name);
      place.element = true;
      if (selector.every) {
        // Not an error yet, as other branches of the path may still find elements; resolve_all
        // reports it only when nothing matched at all.
        if (list.elements.empty() && w.empty_list.empty()) w.empty_list = at;
        for (std::size_t i = 0; i < list.elements.size(); ++i) {
          path_selector one;
          one.index = i;
          const std::string name = name_of(list.elements[i]);
          if (!name.empty() && positions_named(list, name).size() == 1) {
            one.by_name = true;
            one.name = name;
          }
          // The same place is refilled for each element and copied into chosen, so the copies
          // differ in their value and path only.
          place.value = Value::from_handle(list.elements[i]);
          chosen.emplace_back(at + selector_text(one), place);
        }
        continue;
      }
      const std::string where = vornel::quoted(at);
      std::size_t position = 0;
      if (!selector.by_name) {
        const std::size_t count = list.elements.size();
        const std::optional<std::size_t> index = index_position(selector, count);
        if (!index) {
          throw failure(w.text + ": " + where + " has " + std::to_string(count) + " element" +
                        (count == 1 ? "" : "s") + "; there is no element " +
                        (selector.from_end ? "-" : "") + std::to_string(selector.index));
        }
        position = *index;
      } else {
        // Positions are reported from 0, as the path itself counts them.
        const named_element named = outcome_of(positions_named(list, selector.name), selector.name,
                                               where, 0, list.elements);
        if (named.found != named_element::outcome::one) throw failure(w.text + ": " + named.why);
        position = named.position;
      }
      place.value = Value::from_handle(list.elements[position]);
      // A selector other than [*] keeps its written form in the path, so [-1] stays [-1] rather
      // than becoming the position it chose.
      chosen.emplace_back(at + selector_text(selector), std::move(place));
    }
    places = std::move(chosen);
  }

  for (auto& [at, place] : places) {
    if (s + 1 == w.steps.size()) {
      w.found.push_back(path_match{std::move(at), std::move(place)});
      continue;
    }
    // A further step needs an object here.
    const bool object = place.element || holds_one_object(place.property);
    if (!object) {
      throw failure(w.text + ": " + vornel::quoted(at) + " is " + kind_text(place.property.kind) +
                    ", it has no properties");
    }
    // Both a list element and a property for one object may be an empty handle, which has nothing
    // to step into.
    if (place.value.kind() != ValueKind::handle || !place.value.as_handle()) {
      throw failure(w.text + ": " + vornel::quoted(at) + " holds no object");
    }
    // Taken out before place is moved into the new partial below.
    Ref object_there = place.value.as_handle();
    next.push_back(partial{std::move(object_there), std::move(at), std::move(place)});
  }
}

// Takes each step for the whole level before the next. For subsystem.bodies[*].mass with three
// bodies the level holds 1, 1 and then 3 objects, and the last step gives 3 matches. Working
// through each level in order keeps the matches in document order.
std::vector<path_match> path_resolver::resolve_all(std::string_view text) {
  walk w;
  w.text = std::string(text);
  w.steps = parse_path(text);
  // Step by step rather than by recursion: a path may be as deep as the deepest document.
  std::vector<partial> level;
  level.push_back(partial{root_, std::string(), path_target()});
  for (std::size_t s = 0; s < w.steps.size(); ++s) {
    std::vector<partial> next;
    for (partial& from : level) advance(w, s, std::move(from), next);
    level = std::move(next);
  }
  // Only [*] on an empty list can make places vanish without throwing, so empty_list is set
  // whenever nothing was found.
  if (w.found.empty()) {
    throw failure(w.text + ": matches nothing: " + vornel::quoted(w.empty_list) +
                  " has no elements");
  }
  return std::move(w.found);
}

path_target path_resolver::resolve(std::string_view text) {
  // Without wildcards each step leads to exactly one place or throws, so front() below has an
  // element to return.
  if (has_wildcard(parse_path(text))) {
    throw failure(std::string(text) + ": [*] and ** name many places; give one path here");
  }
  return std::move(resolve_all(text).front().target);
}

path_target resolve_path(const Ref& root, std::string_view text) {
  // The resolver and its cache end with this call; for many paths into one document, keep a
  // path_resolver instead.
  return path_resolver(root).resolve(text);
}

// Tracks whether the scan is inside a quoted name: bodies["a=b"].mass=2 splits into
// bodies["a=b"].mass and 2. The value is everything after that first '=', further ones included.
// Neither half is checked, so "=5" gives an empty path, which parse_path refuses.
std::optional<path_assignment> split_assignment(std::string_view operand) {
  bool quoted = false;
  for (std::size_t i = 0; i < operand.size(); ++i) {
    const char c = operand[i];
    if (quoted && c == '\\') {
      // Skips the escaped character, so that \" inside a name does not count as its end.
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
