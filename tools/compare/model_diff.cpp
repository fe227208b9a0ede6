/*
 * Compares two object trees and lists where they differ, as paths with the value before and after.
 * An explicit stack drives the walk: comparing a pair of objects yields finished differences and
 * further pairs, both put on the stack so that they come off in property order. List elements are
 * paired first, by name or by position, and only the pairs are compared further. What an object
 * owns is compared part by part, while what it merely refers to is compared by its path in its own
 * document. The matching and path helpers stand outside the walk and can be called alone.
 */
#include "tools/compare/model_diff.hpp"

#include <iterator>
#include <map>

#include "frontend/object_path.hpp"
#include "frontend/property.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

// Numbers are joined with ", " in storage order. A matrix without elements gives an empty text,
// which is still a value and so differs from the nullopt of other kinds.
std::optional<std::string> written_value(const Value& value) {
  switch (value.kind()) {
    case ValueKind::text:
      return format_text(value.as_text());
    case ValueKind::matrix: {
      std::string text;
      for (double number : value.as_matrix().real) {
        if (!text.empty()) text += ", ";
        text += written_form(number);
      }
      return text;
    }
    default:
      return std::nullopt;
  }
}

// At the start the path is empty and no dot is set: "" and "bodies" give "bodies", while
// "subsystem" and "bodies" give "subsystem.bodies".
std::string joined_path(const std::string& path, const std::string& step) {
  return path.empty() ? step : path + "." + step;
}

// Pairs by unique name first, then takes the rest in order. With a = x, unnamed, y and b =
// unnamed, y, z: y pairs as (2, 1), the unnamed ones as (1, 0), x is only in a and z only in b.
// Every element ends up in exactly one pair or in one of the only lists.
element_match match_elements(const std::vector<Ref>& a, const std::vector<Ref>& b) {
  element_match m;
  std::map<std::string, int> count_a, count_b;
  for (const Ref& e : a) ++count_a[m.names_a.emplace_back(name_of(e))];
  for (const Ref& e : b) ++count_b[m.names_b.emplace_back(name_of(e))];
  // Both lists have a say: "arm" twice in a and once in b is unique in neither, and b's goes to
  // the first element of a left over without a unique name. A name missing from one list counts 0
  // there and may still be unique.
  auto unique = [&](const std::string& n) {
    return !n.empty() && count_a[n] <= 1 && count_b[n] <= 1;
  };
  for (const std::string& n : m.names_a) m.unique_a.push_back(unique(n));
  for (const std::string& n : m.names_b) m.unique_b.push_back(unique(n));
  std::map<std::string, std::size_t> by_name_b;
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (m.unique_b[j]) by_name_b[m.names_b[j]] = j;
  }
  std::vector<bool> matched_b(b.size(), false);
  std::vector<std::size_t> left_a;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto it = m.unique_a[i] ? by_name_b.find(m.names_a[i]) : by_name_b.end();
    if (it != by_name_b.end()) {
      m.pairs.emplace_back(i, it->second);
      matched_b[it->second] = true;
    } else {
      left_a.push_back(i);
    }
  }
  std::vector<std::size_t> left_b;
  for (std::size_t j = 0; j < b.size(); ++j) {
    // An unmatched element with a unique name is kept out, so that it is reported as added and not
    // paired by position with a stranger.
    if (!matched_b[j] && !m.unique_b[j]) left_b.push_back(j);
  }
  // An element whose unique name is found only in one list is added or removed; the
  // unnamed and the twice named are taken in their order.
  std::size_t next_b = 0;
  for (std::size_t i : left_a) {
    if (!m.unique_a[i] && next_b < left_b.size()) {
      m.pairs.emplace_back(i, left_b[next_b]);
      matched_b[left_b[next_b++]] = true;
    } else {
      m.only_a.push_back(i);
    }
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!matched_b[j]) m.only_b.push_back(j);
  }
  return m;
}

std::string element_step(const std::vector<std::string>& names, const std::vector<bool>& unique,
                         std::size_t index) {
  path_selector selector;
  selector.index = index;
  // The index is always set, but the name takes over where it is unique. An index counts in the
  // list the names came from, so it must be passed with that same list's vectors.
  if (unique[index]) {
    selector.by_name = true;
    selector.name = names[index];
  }
  return selector_text(selector);
}

namespace {

// Any other kind gives an empty list here, and a null Ref in handle_of, so the comparison needs no
// kind checks of its own.
std::vector<Ref> handles_of(const Value& value) {
  return value.kind() == ValueKind::handles ? value.as_handles() : std::vector<Ref>{};
}

Ref handle_of(const Value& value) {
  return value.kind() == ValueKind::handle ? value.as_handle() : Ref();
}

class model_diff {
 public:
  // The roots serve only to name referred objects; the paths of the differences start empty at a
  // and b, which may lie deeper in their documents. The whole comparison runs here, so found() is
  // complete once the object exists.
  model_diff(const Ref& root_a, const Ref& a, const Ref& root_b, const Ref& b)
      : paths_a_(root_a), paths_b_(root_b) {
    compare(a, b);
  }
  std::vector<difference>& found() { return found_; }

 private:
  // Two objects to compare, or a difference to report, in the order of the walk.
  struct task {
    Ref a, b;
    std::string path;
    // When set, the task is a difference waiting for its turn, and a and b are null.
    std::optional<difference> found;
  };

  // Object by object, each one's differences in the order of its properties, those of what
  // it owns in their place: by a stack of its own, since models nest deeper than a thread's
  // stack would take.
  void compare(const Ref& a, const Ref& b) {
    std::vector<task> pending{{a, b, "", std::nullopt}};
    std::vector<task> made;
    while (!pending.empty()) {
      task next = std::move(pending.back());
      pending.pop_back();
      if (next.found) {
        found_.push_back(std::move(*next.found));
        continue;
      }
      made.clear();
      object(next.a, next.b, next.path, made);
      // Inserted in reverse, so that the first one made is popped first. From d1, pair, d2 the
      // stack gives d1, then the pair, whose own results land above d2 and so come out before it.
      pending.insert(pending.end(), std::make_move_iterator(made.rbegin()),
                     std::make_move_iterator(made.rend()));
    }
  }

  static void report(std::vector<task>& made, difference d) {
    made.push_back({Ref(), Ref(), {}, std::move(d)});
  }

  void object(const Ref& a, const Ref& b, const std::string& path, std::vector<task>& made) {
    const std::string class_a = vornel::class_name(a.class_of());
    const std::string class_b = vornel::class_name(b.class_of());
    if (class_a != class_b) {
      // With different classes the properties are not compared: the change of class is the one
      // difference reported for this place and all below it.
      report(made, {path.empty() ? "(root)" : path, "changed", class_a, class_b});
      return;
    }
    for (const property_info& property : properties_of(a.class_of())) {
      // Properties that are not stored or have no kind are passed over, so a difference in them is
      // not reported.
      if (!property.stored || !property.kind) continue;
      const std::string where = joined_path(path, property.name);
      const Value value_a = vornel::get(a, property.name);
      const Value value_b = vornel::get(b, property.name);
      switch (*property.kind) {
        case field_kind::text:
        case field_kind::real:
        case field_kind::reals: {
          auto before = written_value(value_a), after = written_value(value_b);
          if (before != after) report(made, {where, "changed", before, after});
          break;
        }
        case field_kind::object:
        case field_kind::reference:
          held(handle_of(value_a), a, handle_of(value_b), b, property.kind == field_kind::reference,
               where, made);
          break;
        case field_kind::list:
          list(handles_of(value_a), handles_of(value_b), joined_path(path, property.name), made);
          break;
      }
    }
  }

  // An object a property holds: owned, it is compared part by part; held elsewhere (a
  // joint side's connection), by where it is in its document.
  void held(const Ref& a, const Ref& owner_a, const Ref& b, const Ref& owner_b, bool reference,
            const std::string& where, std::vector<task>& made) {
    // Owned means that this very owner holds the object. An object property pointing at something
    // owned elsewhere is therefore treated like a reference, which also keeps the walk from
    // following it out of the tree.
    const bool owned_a = !reference && owned_by(a, owner_a);
    const bool owned_b = !reference && owned_by(b, owner_b);
    if (owned_a && owned_b) {
      made.push_back({a, b, where, std::nullopt});
      return;
    }
    // Reached when at least one side is not owned. A part missing before and owned now reads
    // "none" and then its class name; two references with equal paths give no difference.
    const std::string before = referred(a, owned_a, paths_a_);
    const std::string after = referred(b, owned_b, paths_b_);
    if (before != after) report(made, {where, "changed", before, after});
  }

  static std::string referred(const Ref& object, bool owned, path_finder& paths) {
    if (!object) return "none";
    if (owned) return vornel::class_name(object.class_of());
    const auto path = paths.path_of(object, path_style::names);
    if (!path) return "an object outside the document";
    return path->empty() ? "the root object" : *path;
  }

  // Queues the pairs first, then the removed, then the added. A pair and a removed element are
  // named by a's list, an added one by b's, so an [index] of an added element counts in the second
  // document.
  void list(const std::vector<Ref>& a, const std::vector<Ref>& b, const std::string& where,
            std::vector<task>& made) {
    const element_match m = match_elements(a, b);
    for (const auto& [i, j] : m.pairs) {
      made.push_back({a[i], b[j], where + element_step(m.names_a, m.unique_a, i), std::nullopt});
    }
    for (std::size_t i : m.only_a) {
      report(made, {where + element_step(m.names_a, m.unique_a, i),
                    "removed",
                    vornel::class_name(a[i].class_of()),
                    {}});
    }
    for (std::size_t j : m.only_b) {
      report(made, {where + element_step(m.names_b, m.unique_b, j),
                    "added",
                    {},
                    vornel::class_name(b[j].class_of())});
    }
  }

  path_finder paths_a_, paths_b_;
  std::vector<difference> found_;
};

}  // namespace

std::vector<difference> model_differences(const Ref& root_a, const Ref& a, const Ref& root_b,
                                          const Ref& b) {
  // The temporary lives to the end of this expression, long enough for its list to be moved into
  // the result. found() returns a reference to a member, so without the move the list would be
  // copied.
  return std::move(model_diff(root_a, a, root_b, b).found());
}

}  // namespace tavex::tool
