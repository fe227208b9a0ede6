#include "tools/compare/model_merge.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "frontend/list_removal.hpp"
#include "frontend/model_walk.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "tools/compare/model_diff.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

Ref handle_of(const Value& value) {
  return value.kind() == ValueKind::handle ? value.as_handle() : Ref();
}

std::vector<Ref> handles_of(const Value& value) {
  return value.kind() == ValueKind::handles ? value.as_handles() : std::vector<Ref>{};
}

std::string class_of(const Ref& object) {
  return vornel::class_name(object.class_of());
}

// Where each object of one model stands in the merged one.
class object_map {
 public:
  void add(const Ref& source, const Ref& merged) { places_[source.get()] = {source, merged}; }
  Ref find(const Ref& source) const {
    auto it = places_.find(source.get());
    return it == places_.end() ? Ref() : it->second.merged;
  }

 private:
  struct place {
    Ref source;  // held, so that no other object takes its handle while the merge runs
    Ref merged;
  };
  std::unordered_map<const KDInterface*, place> places_;
};

enum class from { both, ours, theirs };

class model_merge {
 public:
  model_merge(const Ref& base, const Ref& ours, const Ref& theirs)
      : base_(base),
        ours_(ours),
        theirs_(theirs),
        base_paths_(base),
        ours_paths_(ours),
        theirs_paths_(theirs) {}

  std::vector<merge_conflict> run(const Ref& merged) {
    pending_.push_back({from::both, base_, ours_, theirs_, merged, ""});
    // By a stack of its own, since models nest deeper than a thread's stack would take;
    // each object's lists are set before what they hold is merged, so that the handles
    // kept for later are those of the merged model.
    while (!pending_.empty()) {
      task next = std::move(pending_.back());
      pending_.pop_back();
      made_.clear();
      if (next.side == from::both) {
        three_way(next);
      } else {
        one_side(next);
      }
      pending_.insert(pending_.end(), std::make_move_iterator(made_.rbegin()),
                      std::make_move_iterator(made_.rend()));
    }
    for (const link& l : links_) connect(l);
    return std::move(conflicts_);
  }

 private:
  // Objects to merge: the three models' (base and theirs empty for one taken whole from
  // ours, base and ours for one taken from theirs) and the merged model's, where it is.
  struct task {
    from side;
    Ref base, ours, theirs, merged;
    std::string path;
  };
  // A property that refers to an object elsewhere, to be set once every object is in place.
  struct link {
    from side;
    Ref base, ours, theirs, merged;
    std::string property, path;
  };

  void conflict(std::string path, std::string base, std::string ours, std::string theirs,
                std::string what) {
    conflicts_.push_back({path.empty() ? "(root)" : std::move(path), std::move(base),
                          std::move(ours), std::move(theirs), std::move(what)});
  }

  static void set(const Ref& object, const std::string& property, const Value& value) {
    try {
      vornel::set(object, property, value);
    } catch (const vornel::Error& e) {
      throw failure(property + ": " + e.what());
    }
  }

  // An object on both sides and in the base.
  void three_way(const task& t) {
    const std::string base_class = class_of(t.base);
    if (class_of(t.ours) != base_class || class_of(t.theirs) != base_class) {
      if (class_of(t.theirs) != base_class) {
        conflict(t.path, base_class, class_of(t.ours), class_of(t.theirs),
                 class_of(t.ours) == base_class ? "class changed in theirs, the object in ours"
                                                : "class changed on both sides");
      }
      made_.push_back({from::ours, Ref(), t.ours, Ref(), t.merged, t.path});
      return;
    }
    base_map_.add(t.base, t.merged);
    ours_map_.add(t.ours, t.merged);
    theirs_map_.add(t.theirs, t.merged);
    for (const property_info& property : properties_of(t.merged.class_of())) {
      if (!property.stored || !property.kind) continue;
      const std::string where = joined_path(t.path, property.name);
      const Value base = vornel::get(t.base, property.name);
      const Value ours = vornel::get(t.ours, property.name);
      const Value theirs = vornel::get(t.theirs, property.name);
      switch (*property.kind) {
        case field_kind::text:
        case field_kind::real:
        case field_kind::reals: {
          const auto b = written_value(base), o = written_value(ours), th = written_value(theirs);
          if (o == th || th == b) break;
          if (o == b) {
            set(t.merged, property.name, theirs);
          } else {
            conflict(where, b.value_or("none"), o.value_or("none"), th.value_or("none"),
                     "changed on both sides");
          }
          break;
        }
        case field_kind::object:
        case field_kind::reference:
          held(t, property, handle_of(base), handle_of(ours), handle_of(theirs), where);
          break;
        case field_kind::list:
          list(t, property.name, handles_of(base), handles_of(ours), handles_of(theirs), where);
          break;
      }
    }
  }

  void held(const task& t, const property_info& property, const Ref& base, const Ref& ours,
            const Ref& theirs, const std::string& where) {
    if (property.kind == field_kind::reference) {
      links_.push_back({from::both, t.base, t.ours, t.theirs, t.merged, property.name, where});
      return;
    }
    const Ref merged = handle_of(vornel::get(t.merged, property.name));
    if (base && ours && theirs && merged) {
      made_.push_back({from::both, base, ours, theirs, merged, where});
      return;
    }
    if (!base != !theirs) {
      conflict(where, base ? class_of(base) : "none", ours ? class_of(ours) : "none",
               theirs ? class_of(theirs) : "none", "changed in theirs, kept as ours has it");
    }
    if (ours && merged) made_.push_back({from::ours, Ref(), ours, Ref(), merged, where});
  }

  bool changed(const Ref& base, const Ref& other, const Ref& other_root) {
    return !model_differences(base_, base, other_root, other).empty();
  }

  // An element renamed on one side is the base's element still: one left over on each
  // side of a match, of one class, that differ in their names alone.
  void pair_renamed(element_match& m, const std::vector<Ref>& base, const std::vector<Ref>& side,
                    const Ref& side_root) {
    for (auto i = m.only_a.begin(); i != m.only_a.end();) {
      auto j = std::find_if(m.only_b.begin(), m.only_b.end(), [&](std::size_t at) {
        if (class_of(base[*i]) != class_of(side[at])) return false;
        const auto found = model_differences(base_, base[*i], side_root, side[at]);
        return found.size() == 1 && found[0].path == "name";
      });
      if (j == m.only_b.end()) {
        ++i;
        continue;
      }
      m.pairs.emplace_back(*i, *j);
      m.only_b.erase(j);
      i = m.only_a.erase(i);
    }
  }

  // A list on both sides: ours' elements in their order, less those theirs removed, and
  // then those theirs added.
  void list(const task& t, const std::string& name, const std::vector<Ref>& base,
            const std::vector<Ref>& ours, const std::vector<Ref>& theirs,
            const std::string& where) {
    element_match to_ours = match_elements(base, ours);
    element_match to_theirs = match_elements(base, theirs);
    pair_renamed(to_ours, base, ours, ours_);
    pair_renamed(to_theirs, base, theirs, theirs_);
    std::vector<std::optional<std::size_t>> base_of_ours(ours.size()), theirs_of_base(base.size()),
        ours_of_base(base.size());
    for (const auto& [i, j] : to_ours.pairs) {
      base_of_ours[j] = i;
      ours_of_base[i] = j;
    }
    for (const auto& [i, k] : to_theirs.pairs) theirs_of_base[i] = k;

    struct kept {
      from side;
      Ref base, ours, theirs;
      std::string path;
      std::size_t at = 0;  // in ours' list, for those from ours
    };
    std::vector<kept> elements;
    std::vector<bool> theirs_taken(theirs.size(), false);
    bool same = true;
    for (std::size_t j = 0; j < ours.size(); ++j) {
      const std::string path = where + element_step(to_ours.names_b, to_ours.unique_b, j);
      if (base_of_ours[j]) {
        const std::size_t i = *base_of_ours[j];
        if (theirs_of_base[i]) {
          const Ref& other = theirs[*theirs_of_base[i]];
          // An element of another class on a side stands whole: theirs where ours left the
          // base's as it was; any other change of class the object merge tells.
          if (class_of(other) != class_of(base[i]) && !changed(base[i], ours[j], ours_)) {
            elements.push_back({from::theirs, Ref(), Ref(), other, path, j});
            same = false;
          } else {
            elements.push_back({from::both, base[i], ours[j], other, path, j});
          }
        } else if (changed(base[i], ours[j], ours_)) {
          conflict(path, class_of(base[i]), "changed", "removed",
                   "changed in ours, removed in theirs");
          elements.push_back({from::ours, Ref(), ours[j], Ref(), path, j});
        } else {
          same = false;  // theirs removed it
        }
        continue;
      }
      // Added in ours: theirs may have added one of the same name.
      std::optional<std::size_t> twin;
      if (to_ours.unique_b[j]) {
        for (std::size_t k : to_theirs.only_b) {
          if (!theirs_taken[k] && to_theirs.names_b[k] == to_ours.names_b[j]) twin = k;
        }
      }
      if (twin) {
        theirs_taken[*twin] = true;
        if (!model_differences(ours_, ours[j], theirs_, theirs[*twin]).empty()) {
          conflict(path, "none", class_of(ours[j]), class_of(theirs[*twin]),
                   "added on both sides, not alike");
          elements.push_back({from::ours, Ref(), ours[j], Ref(), path, j});
        } else {
          // The same element added on both sides: theirs refers to it as ours does.
          elements.push_back({from::ours, Ref(), ours[j], theirs[*twin], path, j});
        }
      } else {
        elements.push_back({from::ours, Ref(), ours[j], Ref(), path, j});
      }
    }
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (!ours_of_base[i] && theirs_of_base[i] &&
          changed(base[i], theirs[*theirs_of_base[i]], theirs_)) {
        conflict(where + element_step(to_ours.names_a, to_ours.unique_a, i), class_of(base[i]),
                 "removed", "changed", "removed in ours, changed in theirs");
      }
    }
    for (std::size_t k : to_theirs.only_b) {
      if (theirs_taken[k]) continue;
      same = false;
      elements.push_back({from::theirs, Ref(), Ref(), theirs[k],
                          where + element_step(to_theirs.names_b, to_theirs.unique_b, k)});
    }

    // The host sets a list whole, each element a copy of the one given: the copies are
    // merged in turn, and every connection is set again once all are in place.
    std::vector<Ref> merged = handles_of(vornel::get(t.merged, name));
    if (!same) {
      std::vector<Ref> given;
      for (std::size_t at = 0; at < elements.size(); ++at) {
        const kept& e = elements[at];
        given.push_back(e.side == from::theirs ? e.theirs : merged.at(e.at));
      }
      set(t.merged, name, Value::from_handles(std::move(given)));
      merged = handles_of(vornel::get(t.merged, name));
    }
    if (merged.size() != elements.size()) throw failure(where + ": the list was not set whole");
    for (std::size_t at = 0; at < elements.size(); ++at) {
      const kept& e = elements[at];
      made_.push_back({e.side, e.base, e.ours, e.theirs, merged[at], e.path});
    }
  }

  // An object taken whole from one side, and what it owns, beside its copy in the merged
  // model.
  void one_side(const task& t) {
    const Ref& source = t.side == from::ours ? t.ours : t.theirs;
    (t.side == from::ours ? ours_map_ : theirs_map_).add(source, t.merged);
    // An element both added alike: theirs' connections into it are found too.
    if (t.side == from::ours && t.theirs) theirs_map_.add(t.theirs, t.merged);
    for (const property_info& property : properties_of(t.merged.class_of())) {
      if (!property.stored) continue;
      const std::string where = joined_path(t.path, property.name);
      if (holds_one_object(property)) {
        if (property.kind == field_kind::reference) {
          links_.push_back({t.side, Ref(), t.ours, t.theirs, t.merged, property.name, where});
          continue;
        }
        const Ref part = handle_of(vornel::get(source, property.name));
        const Ref merged = handle_of(vornel::get(t.merged, property.name));
        const Ref twin = t.theirs && t.side == from::ours
                             ? handle_of(vornel::get(t.theirs, property.name))
                             : Ref();
        if (part && merged) {
          made_.push_back(t.side == from::ours
                              ? task{from::ours, Ref(), part, twin, merged, where}
                              : task{from::theirs, Ref(), Ref(), part, merged, where});
        }
      } else if (property.kind == field_kind::list) {
        const std::vector<Ref> parts = handles_of(vornel::get(source, property.name));
        const std::vector<Ref> merged = handles_of(vornel::get(t.merged, property.name));
        std::vector<Ref> twins;
        if (t.theirs && t.side == from::ours) {
          twins = handles_of(vornel::get(t.theirs, property.name));
        }
        if (parts.size() != merged.size())
          throw failure(where + ": a copy differs from its source");
        for (std::size_t i = 0; i < parts.size(); ++i) {
          const std::string path = path_with_index(where, i);
          const Ref twin = i < twins.size() ? twins[i] : Ref();
          made_.push_back(t.side == from::ours
                              ? task{from::ours, Ref(), parts[i], twin, merged[i], path}
                              : task{from::theirs, Ref(), Ref(), parts[i], merged[i], path});
        }
      }
    }
  }

  std::string place(path_finder& paths, const Ref& target) {
    if (!target) return "none";
    const auto path = paths.path_of(target, path_style::names);
    if (!path) return "an object outside the document";
    return path->empty() ? "the root object" : *path;
  }

  // Where a connection leads: its path in its own model, and the object it finds in the
  // merged one (none when that object is not part of it).
  struct lead {
    Ref target;
    std::string path;
    Ref merged;
  };
  lead lead_of(const Ref& side, const std::string& property, path_finder& paths,
               const object_map& places) {
    lead l;
    if (!side) {
      l.path = "absent";
      return l;
    }
    l.target = handle_of(vornel::get(side, property));
    l.path = place(paths, l.target);
    if (l.target) l.merged = places.find(l.target);
    return l;
  }
  // Two connections lead to the same object: one the merge matched in both models, or, where
  // either is not in the merged model, the one at the same path.
  static bool alike(const lead& a, const lead& b) {
    if (a.merged && b.merged) return a.merged == b.merged;
    return a.path == b.path;
  }

  // A connection set in the merged model: the side that moved it from where the base had
  // it is followed, and the object it leads to there found among the merged ones.
  void connect(const link& l) {
    const lead ours = lead_of(l.ours, l.property, ours_paths_, ours_map_);
    const lead theirs = lead_of(l.theirs, l.property, theirs_paths_, theirs_map_);
    const lead base = lead_of(l.base, l.property, base_paths_, base_map_);
    bool take_theirs = l.side == from::theirs;
    if (l.side == from::both && !alike(ours, theirs) && !alike(theirs, base)) {
      if (alike(ours, base)) {
        take_theirs = true;
      } else {
        conflict(l.path, base.path, ours.path, theirs.path, "changed on both sides");
      }
    }
    const lead& chosen = take_theirs ? theirs : ours;
    const Ref current = handle_of(vornel::get(l.merged, l.property));
    if (!chosen.target) {
      if (current) disconnect_side(l.merged);
      return;
    }
    if (!chosen.merged) {
      conflict(l.path, base.path, ours.path, theirs.path,
               "its target is gone from the merged model, left unconnected");
      if (current) disconnect_side(l.merged);
      return;
    }
    if (!(chosen.merged == current)) set(l.merged, l.property, Value::from_handle(chosen.merged));
  }

  static void disconnect_side(const Ref& side) {
    try {
      disconnect(side);
    } catch (const vornel::Error& e) {
      throw failure(e.what());
    }
  }

  Ref base_, ours_, theirs_;
  path_finder base_paths_, ours_paths_, theirs_paths_;
  object_map base_map_, ours_map_, theirs_map_;
  std::vector<task> pending_, made_;
  std::vector<link> links_;
  std::vector<merge_conflict> conflicts_;
};

}  // namespace

std::vector<merge_conflict> merge_models(const Ref& base, const Ref& ours, const Ref& theirs,
                                         const Ref& merged) {
  return model_merge(base, ours, theirs).run(merged);
}

}  // namespace tavex::tool
