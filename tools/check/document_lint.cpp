#include "tools/check/document_lint.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "frontend/class_fields.hpp"
#include "frontend/parse_reason.hpp"
#include "frontend/property.hpp"
#include "tools/check/physical_checks.hpp"
#include "tools/check/units.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"
#include "xml/values.hpp"

namespace tavex::tool {

namespace {

// One of the first values of a leaf, as the linter looks at it.
struct leaf_value {
  bool text = false;
  double number = 0;      // a number's
  std::string_view held;  // a text's
};

// The first `most` values of a leaf (a leaf may hold millions; classes read a few), into
// `values`.
void values_of(const packed_element& leaf, std::size_t most, std::vector<leaf_value>& values) {
  values.clear();
  if (leaf.kind() != node_kind::leaf) return;
  const unsigned char* at = leaf.values();
  for (std::uint32_t i = 0; i < leaf.count && i < most; ++i) {
    packed_value v;
    at = packed_values::decode(at, v);
    leaf_value value;
    switch (v.kind) {
      case packed_value::string_value:
        value.text = true;
        value.held = std::string_view(v.text, v.length);
        break;
      case packed_value::integer_value:
        value.number = v.integer;
        break;
      case packed_value::real_value:
        value.number = v.real;
        break;
      case packed_value::borrowed_value:
        value.text = v.borrowed == nullptr || v.borrowed->kind() == value_kind::string;
        if (value.text && v.borrowed != nullptr) {
          value.held = static_cast<const xml_string_data*>(v.borrowed)->value;
        } else {
          value.number = value_as_real(v.borrowed);
        }
        break;
    }
    values.push_back(value);
  }
}

text_position position(element_place at) {
  return {at.line, at.column};
}

// True when objects of the class are joint sides: they connect to an object elsewhere.
bool is_side(const KDClass* cls) {
  return cls != nullptr && has_reference(cls->getName());
}

class linter {
 public:
  linter(const packed_document& document, const KDApplication* package)
      : document_(document), package_(package), base_(model_base_class(package)) {}

  const KDClass* reader_of(std::string_view name) const {
    return reading_class(package_, base_, std::string(name));
  }
  // The class that reads elements of a name of the document, looked up once per name.
  const KDClass* reader_of(const packed_element& element) {
    const std::uint32_t name = element.name();
    if (name >= readers_.size()) readers_.resize(document_.name_count());
    auto& [known, cls] = readers_[name];
    if (!known) cls = reader_of(name_of(element));
    known = true;
    return cls;
  }

  // What an element of a name is in an object of a class: looked up once per pair.
  struct part {
    const KDPropInfo* property = nullptr;
    property_info info;
    const char* dimension = nullptr;  // of a unit name
    bool physical = false;            // physically checked
  };
  const part& part_of(const KDClass& cls, const packed_element& element) {
    const std::uint64_t key =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&cls)) * 31 + element.name();
    auto [at, fresh] = parts_.try_emplace(key);
    if (fresh || at->second.first != &cls) {
      const std::string name(name_of(element));
      part p;
      p.property = find_property(&cls, name);
      if (p.property != nullptr) p.info = describe(&cls, p.property);
      p.dimension = unit_dimension_of(name);
      p.physical = physically_checked(name);
      at->second = {&cls, std::move(p)};
    }
    return at->second.second;
  }

  std::map<std::string, text_position>* reference_places = nullptr;

  finding_list run(bool warning_texts) {
    warning_texts_ = warning_texts;
    const packed_element& root = *document_.root();
    objects_.push_back({0, 0, 0, 0, 0, document_.root_place(), nullptr});
    object(root, document_.root_place(), *reader_of(name_of(root)));
    std::reverse(pending_.begin(), pending_.end());
    read_pending();
    objects_[0].last = static_cast<std::uint32_t>(objects_.size() - 1);
    resolve();
    text_notes();
    findings_.sort_by_place();
    return std::move(findings_);
  }

 private:
  // The path of the part being looked at is one string, extended by a step on the way down
  // and cut back on the way up, so that a deep document costs no string per level. Paths
  // of objects needed later are kept as steps from their owners' (in the order the reader
  // makes the objects) and spelled out only for a message.
  struct object_step {
    std::uint32_t owner;
    std::uint32_t path_size;  // of the object's whole path
    std::uint32_t step_size;  // of the part after the owner's path
    std::size_t step_begin;   // of that part in steps_
    std::uint32_t last;       // the last object inside it
    element_place element;    // the element it is read from
    const KDClass* cls;       // the class it is read as; null for the root
  };
  struct definition {
    std::int32_t ref;
    std::uint32_t object;
  };
  struct reference {
    std::int32_t ref;
    std::uint32_t side;
    element_place element;      // the element that refers
    std::string_view property;  // the side's property, named by the document
  };

  // Extends the current path by a step for as long as it lives.
  class step {
   public:
    step(std::string& path, std::string_view part) : path_(path), size_(path.size()) {
      if (!path_.empty() && part.front() != '[') path_ += '.';
      path_ += part;
    }
    step(const step&) = delete;
    step& operator=(const step&) = delete;
    ~step() { path_.resize(size_); }

   private:
    std::string& path_;
    std::size_t size_;
  };

  std::string_view name_of(const packed_element& element) const {
    return document_.name(element.name());
  }
  std::string element_text(const packed_element& element) const {
    return "<" + std::string(name_of(element)) + ">";
  }
  // Each child of a compound element with its place.
  template <class Each>
  void each_child(const packed_element& parent, Each each) const {
    if (parent.kind() != node_kind::compound) return;
    for (std::uint32_t i = 0; i < parent.count; ++i) {
      each(parent.children()[i], document_.place_of(parent, i));
    }
  }
  // The name an object element gives its object: the text of its first <name>, as read.
  std::string_view name_in(const packed_element& element) {
    std::string_view name;
    bool found = false;
    each_child(element, [&](const packed_element& child, element_place) {
      if (found || name_of(child) != "name") return;
      found = true;
      values_of(child, 1, given_);
      if (!given_.empty() && given_[0].text) name = given_[0].held;
    });
    return name;
  }

  // A finding: its path, message and hint (each a text, or what makes it) made only where
  // they are shown (a warning under -q is counted, never told).
  template <class Path, class Message, class Hint = std::string_view>
  void add(severity level, const char* name, text_position at, Path&& where, Message&& message,
           Hint&& hint = {}) {
    if (level == severity::warning && !warning_texts_) {
      findings_.add(level, name, at);
      return;
    }
    findings_.add(level, name, at, made(where), made(message), made(hint));
  }
  template <class Text>
  static decltype(auto) made(Text&& text) {
    if constexpr (std::is_invocable_v<Text>) {
      return text();
    } else {
      return std::string_view(text);
    }
  }
  template <class... Texts>
  void warn_at(const char* name, text_position at, Texts&&... texts) {
    add(severity::warning, name, at, std::forward<Texts>(texts)...);
  }
  template <class... Texts>
  void warn(const char* name, element_place element, Texts&&... texts) {
    add(severity::warning, name, position(element), std::forward<Texts>(texts)...);
  }
  // A finding that fails the check without --strict, though it still has a name that
  // -Wno-NAME silences: ref numbers carried twice, or referred to and carried by no object
  // the reader can take, are what a text merge of two edits leaves, and the reader then
  // connects sides otherwise than either edit did, or not at all.
  template <class... Texts>
  void fail(const char* name, element_place element, Texts&&... texts) {
    add(severity::error, name, position(element), std::forward<Texts>(texts)...);
  }

  // The notes on the text of an element.
  std::pair<std::vector<text_note>::const_iterator, std::vector<text_note>::const_iterator>
  notes_of(element_place element) const {
    const auto& notes = document_.notes();
    auto first =
        std::lower_bound(notes.begin(), notes.end(), element,
                         [](const text_note& n, element_place e) { return n.element < e; });
    auto last = first;
    while (last != notes.end() && last->element == element) ++last;
    return {first, last};
  }

  // Keeps the path of an element the text's notes are about, for their messages.
  // What the text's notes about an element say is told with the path the element is first
  // met by, kept apart until the end so that findings of one place keep their order.
  void keep_path(element_place element, const std::string& path) {
    const auto [first, last] = notes_of(element);
    if (first == last) return;
    const auto notes = document_.notes().begin();
    if (noted_.empty()) noted_.resize(document_.notes().size());
    if (noted_[static_cast<std::size_t>(first - notes)]) return;
    for (auto note = first; note != last; ++note) {
      noted_[static_cast<std::size_t>(note - notes)] = true;
      text_note_finding(*note, path);
    }
  }

  std::string path_of(std::uint32_t object) const {
    std::string path(objects_[object].path_size, '\0');
    for (std::uint32_t o = object; o != 0; o = objects_[o].owner) {
      const object_step& s = objects_[o];
      path.replace(s.path_size - s.step_size, s.step_size, steps_, s.step_begin, s.step_size);
    }
    return path;
  }

  // An object element the reader makes an object of, and every part of it; the current path
  // names the object.
  void object(const packed_element& element, element_place number, const KDClass& cls) {
    std::set<std::string_view> seen;
    std::set<std::string> sides_given;
    // Parts of the root object are named by their own names; the root itself by its class.
    const std::uint32_t self = current_;
    auto here = [&] { return path_.empty() ? std::string(cls.getName()) : path_; };
    auto keep_here = [&](element_place n) {
      if (path_.empty()) {
        keep_path(n, cls.getName());
      } else {
        keep_path(n, path_);
      }
    };
    keep_here(number);
    struct checked_value {
      std::string property;
      std::vector<double> numbers;
      element_place element;
    };
    std::vector<checked_value> checked;
    std::string orientation_type;
    bool referred = false;
    each_child(element, [&](const packed_element& child_element, element_place n) {
      const packed_element* child = &child_element;
      const std::string_view child_name = name_of(*child);
      const part& field = part_of(cls, *child);
      const KDPropInfo* property = field.property;
      const property_info& info = field.info;
      if (property == nullptr || !info.stored) {
        keep_here(n);
        warn(
            warning::unread, n, [&] { return std::string(here()); },
            [&] {
              return std::string(element_text(*child) + " is no part of a " + cls.getName() +
                                 " and is not read");
            });
        return;
      }
      const step part(path_, child_name);
      keep_path(n, path_);
      if (!seen.insert(name_of(*child)).second) {
        warn(warning::unread, n, path_, "appears more than once; only the first is read");
        return;
      }
      if (!info.kind) return;
      switch (*info.kind) {
        case field_kind::text:
        case field_kind::real:
        case field_kind::reals:
          values_of(*child, info.kind == field_kind::reals ? info.count : 1, given_);
          values(*child, n, info, path_, given_);
          if (child->kind() == node_kind::leaf) {
            const std::size_t wanted = info.kind == field_kind::reals ? info.count : 1;
            const std::vector<leaf_value>& given = given_;
            if (child_name == "orientationType" && !given.empty() && given[0].text) {
              orientation_type = given[0].held;
            }
            if (const char* dimension = field.dimension;
                dimension != nullptr && !given.empty() && given[0].text) {
              unit(std::string(given[0].held), dimension, n);
            }
            if (info.kind != field_kind::text && field.physical) {
              std::vector<double> numbers(wanted);
              for (std::size_t i = 0; i < given.size() && i < numbers.size(); ++i) {
                numbers[i] = given[i].text ? 0 : given[i].number;
              }
              checked.push_back({std::string(child_name), std::move(numbers), n});
            }
          }
          break;
        case field_kind::reference:
          referred = refers(*child, n, path_, self, name_of(*child)) || referred;
          break;
        case field_kind::object:
          if (holder(*child, n) && is_side(info.object_class)) {
            sides_given.insert(std::string(child_name));
          }
          break;
        case field_kind::list:
          list(*child, n);
          break;
      }
    });
    for (const checked_value& value : checked) {
      if (auto problem = check_physical(value.property, value.numbers, orientation_type)) {
        const step part(path_, value.property);
        warn(problem->name, value.element, path_,
             [&] { return std::string(std::move(problem->message)); });
      }
    }
    for (const required_value& need : required_values()) {
      if (std::string_view(cls.getName()) != need.class_name) continue;
      auto given = std::find_if(checked.begin(), checked.end(), [&](const checked_value& v) {
        return v.property == need.property;
      });
      if (given != checked.end() && std::any_of(given->numbers.begin(), given->numbers.end(),
                                                [](double x) { return x != 0; })) {
        continue;
      }
      const step part(path_, need.property);
      warn(need.warning, given == checked.end() ? number : given->element, path_,
           [&] { return std::string(need.message); });
    }
    for (const property_info& property : properties_of(&cls)) {
      if (property.kind == field_kind::object && is_side(property.object_class) &&
          sides_given.count(property.name) == 0) {
        const step part(path_, property.name);
        warn(
            warning::unconnected, number, path_,
            [&] {
              return std::string("no side is given: the " + property.name +
                                 " side is connected to nothing");
            },
            "give the side a connection to a frame or a port end");
      }
    }
    // A side's own connection absent, empty, or naming no object (a reference that fails
    // to resolve is reported as such).
    if (is_side(&cls) && !referred) {
      warn(
          warning::unconnected, number, [&] { return std::string(here()); },
          "is connected to nothing", "give the side a connection to a frame or a port end");
    }
  }

  // A unit name, where the current path names the property giving it: known, of the
  // quantity's kind, and the one the model uses for that kind wherever it gives one.
  void unit(const std::string& name, const char* dimension, element_place number) {
    if (name.empty()) return;
    if (auto problem = check_unit(name, dimension)) {
      const bool unknown = std::string_view(problem->warning) == warning::unknown_unit;
      warn(
          problem->warning, number, path_, [&] { return std::string(std::move(problem->message)); },
          [&] {
            return std::string(unknown ? "see 'tavex check --help' for the names known" : "");
          });
      return;
    }
    // Named, not bound: a lambda below refers to it, which clang before 16 refuses for a
    // structured binding.
    const auto placed = units_.emplace(dimension, first_unit{name, path_});
    const auto first = placed.first;
    if (!placed.second && first->second.name != name) {
      warn(
          warning::mixed_units, number, path_,
          [&] {
            return std::string(format_text(name) + " where " + first->second.path + " is " +
                               format_text(first->second.name) + ": one model gives " + dimension +
                               " in two units");
          },
          [&] { return std::string("give every " + std::string(dimension) + " in one unit"); });
    }
  }

  // given: the first of its values, as many as the field takes.
  void values(const packed_element& element, element_place number, const property_info& info,
              const std::string& where, const std::vector<leaf_value>& given) {
    const char* fallback = info.kind == field_kind::text ? "empty" : "0";
    if (element.kind() != node_kind::leaf) {
      warn(warning::unread, number, where, [&] {
        return std::string("holds elements where values belong; it reads as ") +
               std::string((info.kind == field_kind::reals ? "zeros" : fallback));
      });
      return;
    }
    if (element.count == 0) return;
    const std::size_t wanted = info.kind == field_kind::reals ? info.count : 1;
    const std::size_t count = element.count;
    const bool want_text = info.kind == field_kind::text;
    for (std::size_t i = 0; i < given.size() && i < wanted; ++i) {
      const bool text = given[i].text;
      if (text && want_text) {
        nul_in_text(given[i].held, number, where);
        continue;
      }
      if (text == want_text) continue;
      const std::string which =
          wanted == 1 ? std::string("the value") : "value " + std::to_string(i + 1);
      warn(warning::unread, number, where, [&] {
        return std::string(which + " is " + (text ? "a text" : "a number") + " where " +
                           (want_text ? "a text" : "a number") + " belongs; it reads as " +
                           fallback);
      });
    }
    if (count > wanted) {
      warn(warning::unread, number, where, [&] {
        return std::string("holds " + count_text(count, "value", "values") + "; only the first " +
                           (wanted == 1 ? std::string("is") : std::to_string(wanted) + " are") +
                           " read");
      });
    } else if (count < wanted) {
      warn(warning::unread, number, where, [&] {
        return std::string("holds " + std::to_string(count) + " of " + std::to_string(wanted) +
                           " numbers; the rest read as 0");
      });
    }
    if (want_text) return;
    const auto [first, last] = notes_of(number);
    for (auto note = first; note != last; ++note) {
      if (note->kind == text_note_kind::octal) {
        warn_at(
            warning::octal, position(note->at), where,
            [&] {
              return std::string(note->text + " has a leading zero and reads as the octal number " +
                                 format_real(note->value));
            },
            [&] {
              return std::string("write " + format_real(note->value) +
                                 " if that is meant, else leave out the 0");
            });
      } else if (note->kind == text_note_kind::rounded) {
        warn_at(warning::rounding, position(note->at), where, [&] {
          return std::string(note->text + " is written back as " + written_form(note->value) +
                             ": the file keeps six significant digits");
        });
      }
    }
  }

  // A text is kept in the file whole, but it crosses the host interface as a C string: the
  // host, and every front end, sees it only up to its first NUL byte.
  void nul_in_text(std::string_view text, element_place number, const std::string& where) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return;
    warn(
        warning::nul_in_text, number, where,
        [&] {
          return std::string("the text holds a NUL byte (byte " + std::to_string(nul + 1) + " of " +
                             std::to_string(text.size()) + "); the host sees only \"" +
                             std::string(text.substr(0, nul)) + "\"");
        },
        "leave the NUL byte out, or what follows it is seen by no host user");
  }

  // The children of a list or holder element that name a class, in the order the reader
  // meets them, with word of those it passes over for naming none.
  template <class Visit>
  void objects_in(const packed_element& container, element_place number, const std::string& where,
                  Visit visit) {
    if (container.kind() != node_kind::compound) {
      if (container.count != 0) {
        warn(warning::unread, number, where,
             "holds values where objects belong; they are not read");
      }
      return;
    }
    each_child(container, [&](const packed_element& child, element_place n) {
      if (const KDClass* cls = reader_of(child)) {
        visit(child, n, *cls);
      } else {
        keep_path(n, where);
        warn(warning::unread, n, where, [&] {
          return std::string(element_text(child) + " is passed over: no class is named " +
                             std::string(name_of(child)));
        });
      }
    });
  }

  // The current path names the list or holder element.
  void list(const packed_element& container, element_place number) {
    std::size_t index = 0;
    // name -> index of the first element so named
    std::unordered_map<std::string_view, std::size_t> named;
    objects_in(
        container, number, path_,
        [&](const packed_element& element, element_place n, const KDClass& cls) {
          if (element.kind() != node_kind::compound) {
            keep_path(n, path_);
            warn(warning::unread, n, path_, [&] {
              return std::string("the empty element " + element_text(element) +
                                 " is passed over: an object element holds at least its name");
            });
            return;
          }
          const std::size_t at = index++;
          const std::string_view name = name_in(element);
          const step item(path_, "[" + std::to_string(at) + "]");
          if (!name.empty()) {
            const auto placed = named.emplace(name, at);
            const auto first = placed.first;
            if (!placed.second) {
              const std::string list = path_.substr(0, path_.rfind('['));
              warn(
                  warning::duplicate_name, n, path_,
                  [&] {
                    return std::string("is named " + format_text(std::string(name)) + ", as " +
                                       list + "[" + std::to_string(first->second) +
                                       "] is; a path by name cannot choose between them");
                  },
                  "give each element of the list its own name");
            }
          }
          read(element, n, cls);
        });
  }

  // An element holding one object: the reader takes the first element that names a class,
  // and a default object stands in when that one is empty or there is none. True when an
  // object is read from it.
  bool holder(const packed_element& container, element_place number) {
    bool taken = false;
    bool read_one = false;
    objects_in(container, number, path_,
               [&](const packed_element& child, element_place n, const KDClass& cls) {
                 keep_path(n, path_);
                 if (taken) {
                   warn(warning::unread, n, path_, [&] {
                     return std::string(element_text(child) +
                                        " is passed over: only the first object is read");
                   });
                   return;
                 }
                 taken = true;
                 if (child.kind() != node_kind::compound) {
                   warn(warning::unread, n, path_, [&] {
                     return std::string("the empty element " + element_text(child) +
                                        " reads as no object; a default one stands in");
                   });
                   return;
                 }
                 read(child, n, cls);
                 read_one = true;
               });
    return read_one;
  }

  // An object the reader makes from a list or holder, named by the current path: looked at
  // once the object holding it is, in the order the reader makes the objects.
  void read(const packed_element& element, element_place number, const KDClass& cls) {
    const std::uint32_t owner_size = objects_[current_].path_size;
    pending_.push_back({&element, number, &cls, current_, path_.substr(owner_size)});
  }

  // The objects waiting to be looked at, each with everything in it, by a stack of its own:
  // objects nest deeper than a thread's stack would take. The last entry is the next; the
  // entries an object adds are turned round so that its first part comes next. An entry
  // looked at stays until everything in its object is, and is then recorded under its ref
  // number, as the reader records it.
  void read_pending() {
    while (!pending_.empty()) {
      pending_object& next = pending_.back();
      if (next.self != 0) {
        objects_[next.self].last = static_cast<std::uint32_t>(objects_.size() - 1);
        if (const std::int32_t ref = next.element->ref_number(); ref != 0) {
          definitions_.push_back({ref, next.self});
        }
        pending_.pop_back();
        continue;
      }
      const std::uint32_t owner = next.owner;
      const std::uint32_t owner_size = objects_[owner].path_size;
      path_.resize(owner_size);
      path_ += next.step;
      const auto self = static_cast<std::uint32_t>(objects_.size());
      const auto step_size = static_cast<std::uint32_t>(next.step.size());
      objects_.push_back({owner, static_cast<std::uint32_t>(path_.size()), step_size, steps_.size(),
                          0, next.number, next.cls});
      steps_.append(next.step);
      next.self = self;
      current_ = self;
      const std::size_t mark = pending_.size();
      object(*next.element, next.number, *next.cls);
      std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    }
  }

  // A joint side's connection: the first element of a known class refers, by its ref
  // number, to the object defined elsewhere under that number. True when there is one.
  bool refers(const packed_element& container, element_place, const std::string& where,
              std::uint32_t side, std::string_view property) {
    // A leaf is read as no connection, as an empty list is.
    bool taken = false;
    each_child(container, [&](const packed_element& child, element_place n) {
      keep_path(n, where);
      const std::string_view name = name_of(child);
      if (reader_of(child) == nullptr) {
        if (name != model_base_class_name()) {
          warn(warning::unread, n, where, [&] {
            return std::string(element_text(child) + " is passed over: no class is named " +
                               std::string(name));
          });
        }
        return;
      }
      if (taken) {
        warn(warning::unread, n, where, [&] {
          return std::string(element_text(child) +
                             " is passed over: only the first reference is read");
        });
        return;
      }
      taken = true;
      if (child.ref_number() == 0) {
        warn(warning::undefined_ref, n, where, [&] {
          return std::string(element_text(child) +
                             " carries no ref number, so it refers to nothing; the side is read "
                             "unconnected");
        });
      } else {
        references_.push_back({child.ref_number(), side, n, property});
      }
    });
    return taken;
  }

  // Objects are numbered in the order the reader makes them, each before what it holds.
  bool contains(std::uint32_t outer, std::uint32_t inner) const {
    return outer <= inner && inner <= objects_[outer].last;
  }

  // Resolves references as the reader does, once the whole document is read: the table has
  // one entry per recorded object, plus one, and the last object recorded under a number
  // is the one it names.
  void resolve() {
    std::map<std::int32_t, std::vector<std::uint32_t>> carriers;
    for (const definition& d : definitions_) carriers[d.ref].push_back(d.object);
    for (const auto& carrier : carriers) {
      const std::int32_t ref = carrier.first;
      const std::vector<std::uint32_t>& objects = carrier.second;
      if (objects.size() < 2) continue;
      std::string list;
      for (std::uint32_t o : objects) list += (list.empty() ? "" : ", ") + path_of(o);
      const std::string last = path_of(objects.back());
      fail(warning::duplicate_ref, objects_[objects.back()].element, last, [&] {
        return std::string("ref " + std::to_string(ref) + " is carried by " +
                           std::to_string(objects.size()) + " objects (" + list +
                           "); references to it resolve to the last, " + last);
      });
    }
    const std::int64_t table = static_cast<std::int64_t>(definitions_.size()) + 1;
    std::map<std::uint32_t, std::vector<std::uint32_t>> joined;  // joint -> objects its sides name
    for (const reference& r : references_) {
      std::string where = path_of(r.side);
      if (!where.empty()) where += '.';
      where += r.property;
      if (reference_places != nullptr) (*reference_places)[where] = position(r.element);
      const std::string number = "ref " + std::to_string(r.ref);
      auto it = carriers.find(r.ref);
      if (it == carriers.end()) {
        fail(warning::undefined_ref, r.element, where, [&] {
          return std::string("no object carries " + number + "; the side is read unconnected");
        });
      } else if (r.ref < 0 || r.ref >= table) {
        fail(warning::undefined_ref, r.element, where, [&] {
          return std::string(
              number + " is out of range: with " +
              count_text(definitions_.size(), "numbered object", "numbered objects") +
              " the reader takes the numbers 1 to " + std::to_string(definitions_.size()) +
              "; the side is read unconnected");
        });
      } else if (contains(it->second.back(), r.side)) {
        warn(warning::undefined_ref, r.element, where, [&] {
          return std::string(number + " names " + path_of(it->second.back()) +
                             ", which holds the side itself; the side is read unconnected");
        });
      } else {
        joined[objects_[r.side].owner].push_back(it->second.back());
      }
    }
    for (const auto& [joint, ends] : joined) self_joint(joint, ends);
  }

  // A joint whose two sides meet in one frame, or in frames of one body, moves nothing
  // against anything.
  void self_joint(std::uint32_t joint, const std::vector<std::uint32_t>& ends) {
    // A port's two ends may well meet in one body: only joints have a base and a follower.
    if (ends.size() != 2 || objects_[joint].cls == nullptr ||
        find_property(objects_[joint].cls, "follower") == nullptr) {
      return;
    }
    const std::uint32_t a = ends[0];
    const std::uint32_t b = ends[1];
    const std::string where = path_of(joint);
    if (a == b) {
      warn(warning::self_joint, objects_[joint].element, where, [&] {
        return std::string("both sides connect to " + path_of(a) +
                           ": the joint joins a frame to itself");
      });
      return;
    }
    const std::uint32_t body = objects_[a].owner;
    if (body != objects_[b].owner || objects_[body].cls == nullptr ||
        std::string_view(objects_[body].cls->getName()) != "Body") {
      return;
    }
    warn(warning::self_joint, objects_[joint].element, where, [&] {
      return std::string("both sides connect to frames of " + path_of(body) + " (" + path_of(a) +
                         " and " + path_of(b) + "): the joint joins a body to itself");
    });
  }

  // What the text holds and the packed document does not keep, for the elements no path
  // reaches; then behind the rest.
  void text_notes() {
    const std::vector<text_note>& notes = document_.notes();
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (i >= noted_.size() || !noted_[i]) text_note_finding(notes[i], {});
    }
    findings_.append(note_findings_);
  }

  template <class... Texts>
  void note_at(const char* name, text_position at, Texts&&... texts) {
    if (!warning_texts_) {
      note_findings_.add(severity::warning, name, at);
      return;
    }
    note_findings_.add(severity::warning, name, at, made(texts)...);
  }

  void text_note_finding(const text_note& note, const std::string& path) {
    {
      switch (note.kind) {
        case text_note_kind::end_tag_differs: {
          const std::string start = start_name(note.element);
          note_at(
              warning::end_tag, position(note.at), path,
              [&] {
                return std::string("the end tag </" + note.text + "> closes <" + start +
                                   ">: the reader does not compare their names");
              },
              [&] { return std::string("write </" + start + ">"); });
          break;
        }
        case text_note_kind::attribute:
          note_at(warning::attribute, position(note.at), path, [&] {
            return std::string("the attribute \"" + note.text +
                               "\" is not read: only \"ref\" means something");
          });
          break;
        case text_note_kind::second_ref:
          note_at(warning::attribute, position(note.at), path,
                  "a second \"ref\" attribute is not read: the first decides");
          break;
        case text_note_kind::self_closing:
          note_at(
              warning::self_closing, position(note.at), path,
              [&] {
                return std::string("<" + note.text + "/> reads as the start tag <" + note.text +
                                   ">: what follows is read as inside it");
              },
              [&] {
                return std::string("write <" + note.text + "></" + note.text +
                                   "> for an empty element");
              });
          break;
        case text_note_kind::octal:
        case text_note_kind::rounded:
          break;  // reported with the values they are about
      }
    }
  }

  // The name of the element at a place: the start tag an end tag closes. Found by a walk
  // towards it, which only a document with a mismatched end tag needs.
  std::string start_name(element_place target) const {
    if (document_.root_place() == target) return std::string(name_of(*document_.root()));
    const packed_element* at = document_.root();
    for (;;) {
      if (at->kind() != node_kind::compound || at->count == 0) return {};
      // The last child that starts at or before the place holds it, or is it.
      std::uint32_t i = at->count;
      while (i > 0 && target < document_.place_of(*at, i - 1)) --i;
      if (i == 0) return {};
      const packed_element& child = at->children()[i - 1];
      if (document_.place_of(*at, i - 1) == target) return std::string(name_of(child));
      at = &child;
    }
  }

  const packed_document& document_;
  std::vector<std::pair<bool, const KDClass*>> readers_;  // by name number, once known
  std::unordered_map<std::uint64_t, std::pair<const KDClass*, part>> parts_;
  const KDApplication* package_;
  const KDClass* base_ = nullptr;
  finding_list findings_;
  bool warning_texts_ = true;
  std::vector<leaf_value> given_;  // the values of the leaf looked at
  std::vector<bool> noted_;        // the notes told, by number
  finding_list note_findings_;     // what they tell
  std::vector<definition> definitions_;
  std::vector<reference> references_;
  std::string path_;
  std::uint32_t current_ = 0;  // the object the current path is in
  struct pending_object {
    const packed_element* element;
    element_place number;
    const KDClass* cls;
    std::uint32_t owner;
    std::string step;        // its path after its owner's
    std::uint32_t self = 0;  // once looked at: its number among the objects
  };
  std::vector<pending_object> pending_;
  std::vector<object_step> objects_;
  std::string steps_;
  struct first_unit {
    std::string name;
    std::string path;  // of the property that gave it first
  };
  std::map<std::string, first_unit> units_;  // by dimension
};

}  // namespace

std::optional<std::string> root_problem(const packed_document& document,
                                        const KDApplication* package) {
  const packed_element& root = *document.root();
  return frontend::root_problem(std::string(document.name(root.name())),
                                root.kind() == node_kind::compound, package);
}

finding_list lint_document(const packed_document& document, const KDApplication* package,
                           bool warning_texts,
                           std::map<std::string, text_position>* reference_places) {
  linter lint(document, package);
  lint.reference_places = reference_places;
  return lint.run(warning_texts);
}

}  // namespace tavex::tool
