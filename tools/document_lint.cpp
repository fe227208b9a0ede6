#include "document_lint.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "property.hpp"

namespace tavex::tool {

namespace {

// Host properties kept for host users only; no element in a file stands for them.
constexpr std::string_view host_only[] = {"tag", "handle", "port", "show"};
// Properties whose element refers to an object defined elsewhere in the document.
constexpr std::string_view references[] = {"connection"};
// The element the writer puts where a reference refers to nothing.
constexpr std::string_view no_object = "tavex_base";

template <std::size_t n>
bool among(const std::string_view (&names)[n], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string element_text(const xml_node& element) {
  return "<" + element.name + ">";
}

std::string count_text(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const xml_compound_node* as_compound(const xml_node* node) {
  return node != nullptr && node->kind() == 2 ? static_cast<const xml_compound_node*>(node)
                                              : nullptr;
}

class linter {
 public:
  explicit linter(const KDApplication* package) : package_(package) {
    base_ = package->findClass("tavex_base");
  }

  // The class that reads elements of this name, or null: the model's classes are the
  // subclasses of "tavex_base", and each reads the elements named after it.
  const KDClass* reader_of(const std::string& name) const {
    const KDClass* cls = package_->findClass(name.c_str());
    if (cls == nullptr || base_ == nullptr || cls == base_ || !cls->isA(base_)) return nullptr;
    return cls;
  }

  std::vector<lint_finding> run(const xml_node& root) {
    objects_.push_back({0, 0, 0, 0, 0});
    object(static_cast<const xml_compound_node&>(root), *reader_of(root.name));
    objects_[0].last = static_cast<std::uint32_t>(objects_.size() - 1);
    resolve();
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
  };
  struct definition {
    std::int32_t ref;
    std::uint32_t object;
  };
  struct reference {
    std::int32_t ref;
    std::uint32_t side;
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

  void warn(const std::string& where, std::string message) {
    findings_.push_back({where, std::move(message)});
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
  void object(const xml_compound_node& element, const KDClass& cls) {
    std::set<std::string> seen;
    // Parts of the root object are named by their own names; the root itself by its class.
    const std::uint32_t self = current_;
    auto here = [&] { return path_.empty() ? std::string(cls.getName()) : path_; };
    for (const xml_node* child : element.children) {
      const KDPropInfo* property = find_property(&cls, child->name);
      if (property == nullptr || among(host_only, child->name)) {
        warn(here(),
             element_text(*child) + " is no part of a " + cls.getName() + " and is not read");
        continue;
      }
      const step part(path_, child->name);
      if (!seen.insert(child->name).second) {
        warn(path_, "appears more than once; only the first is read");
        continue;
      }
      const property_info info = describe(property);
      switch (info.kind) {
        case property_kind::text:
        case property_kind::real:
        case property_kind::numbers:
          values(*child, info, path_);
          break;
        case property_kind::object:
          if (among(references, child->name)) {
            refers(*child, path_, self);
          } else {
            holder(*child);
          }
          break;
        case property_kind::list:
          list(*child);
          break;
        case property_kind::other:
          break;
      }
    }
  }

  void values(const xml_node& element, const property_info& info, const std::string& where) {
    const char* fallback = info.kind == property_kind::text ? "empty" : "0";
    if (element.kind() != 1) {
      warn(where, std::string("holds elements where values belong; it reads as ") +
                      (info.kind == property_kind::numbers ? "zeros" : fallback));
      return;
    }
    const auto& given = static_cast<const xml_terminal_node&>(element).values;
    if (given.empty()) return;
    const std::size_t wanted = info.kind == property_kind::numbers ? info.count : 1;
    const bool want_text = info.kind == property_kind::text;
    for (std::size_t i = 0; i < given.size() && i < wanted; ++i) {
      const bool text = given[i]->kind() == 0;
      if (text == want_text) continue;
      const std::string which =
          wanted == 1 ? std::string("the value") : "value " + std::to_string(i + 1);
      warn(where, which + " is " + (text ? "a text" : "a number") + " where " +
                      (want_text ? "a text" : "a number") + " belongs; it reads as " + fallback);
    }
    if (given.size() > wanted) {
      warn(where, "holds " + count_text(given.size(), "value", "values") + "; only the first " +
                      (wanted == 1 ? std::string("is") : std::to_string(wanted) + " are") +
                      " read");
    } else if (given.size() < wanted) {
      warn(where, "holds " + std::to_string(given.size()) + " of " + std::to_string(wanted) +
                      " numbers; the rest read as 0");
    }
  }

  // The children of a list or holder element that name a class, in the order the reader
  // meets them, with word of those it passes over for naming none.
  template <class Visit>
  void objects_in(const xml_node& container, const std::string& where, Visit visit) {
    const xml_compound_node* compound = as_compound(&container);
    if (compound == nullptr) {
      const auto& given = static_cast<const xml_terminal_node&>(container).values;
      if (!given.empty()) warn(where, "holds values where objects belong; they are not read");
      return;
    }
    for (const xml_node* child : compound->children) {
      if (const KDClass* cls = reader_of(child->name)) {
        visit(*child, *cls);
      } else {
        warn(where, element_text(*child) + " is passed over: no class is named " + child->name);
      }
    }
  }

  // The current path names the list or holder element.
  void list(const xml_node& container) {
    std::size_t index = 0;
    objects_in(container, path_, [&](const xml_node& child, const KDClass& cls) {
      if (child.kind() != 2) {
        warn(path_, "the empty element " + element_text(child) +
                        " is passed over: an object element holds at least its name");
        return;
      }
      const step item(path_, "[" + std::to_string(index++) + "]");
      read(static_cast<const xml_compound_node&>(child), cls);
    });
  }

  // An element holding one object: the reader takes the first element that names a class,
  // and a default object stands in when that one is empty or there is none.
  void holder(const xml_node& container) {
    bool taken = false;
    objects_in(container, path_, [&](const xml_node& child, const KDClass& cls) {
      if (taken) {
        warn(path_, element_text(child) + " is passed over: only the first object is read");
        return;
      }
      taken = true;
      if (child.kind() != 2) {
        warn(path_, "the empty element " + element_text(child) +
                        " reads as no object; a default one stands in");
        return;
      }
      read(static_cast<const xml_compound_node&>(child), cls);
    });
  }

  // An object the reader makes from a list or holder, named by the current path: recorded
  // under its ref number once it and everything in it are read, as the reader records it.
  void read(const xml_compound_node& element, const KDClass& cls) {
    const std::uint32_t owner = current_;
    const auto self = static_cast<std::uint32_t>(objects_.size());
    const std::uint32_t owner_size = objects_[owner].path_size;
    const auto step_size = static_cast<std::uint32_t>(path_.size() - owner_size);
    objects_.push_back(
        {owner, static_cast<std::uint32_t>(path_.size()), step_size, steps_.size(), 0});
    steps_.append(path_, owner_size, step_size);
    current_ = self;
    object(element, cls);
    current_ = owner;
    objects_[self].last = static_cast<std::uint32_t>(objects_.size() - 1);
    if (element.ref_number != 0) definitions_.push_back({element.ref_number, self});
  }

  // A joint side's connection: the first element of a known class refers, by its ref
  // number, to the object defined elsewhere under that number.
  void refers(const xml_node& container, const std::string& where, std::uint32_t side) {
    const xml_compound_node* compound = as_compound(&container);
    if (compound == nullptr) return;  // read as no connection, as an empty list is
    bool taken = false;
    for (const xml_node* child : compound->children) {
      if (reader_of(child->name) == nullptr) {
        if (child->name != no_object) {
          warn(where, element_text(*child) + " is passed over: no class is named " + child->name);
        }
        continue;
      }
      if (taken) {
        warn(where, element_text(*child) + " is passed over: only the first reference is read");
        continue;
      }
      taken = true;
      if (child->ref_number == 0) {
        warn(where, element_text(*child) +
                        " carries no ref number, so it refers to nothing; the side is read "
                        "unconnected");
      } else {
        references_.push_back({child->ref_number, side});
      }
    }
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
    for (const auto& [ref, objects] : carriers) {
      if (objects.size() < 2) continue;
      std::string list;
      for (std::uint32_t o : objects) list += (list.empty() ? "" : ", ") + path_of(o);
      const std::string last = path_of(objects.back());
      warn(last, "ref " + std::to_string(ref) + " is carried by " + std::to_string(objects.size()) +
                     " objects (" + list + "); references to it resolve to the last, " + last);
    }
    const std::int64_t table = static_cast<std::int64_t>(definitions_.size()) + 1;
    for (const reference& r : references_) {
      std::string where = path_of(r.side);
      where += where.empty() ? "connection" : ".connection";
      const std::string number = "ref " + std::to_string(r.ref);
      auto it = carriers.find(r.ref);
      if (it == carriers.end()) {
        warn(where, "no object carries " + number + "; the side is read unconnected");
      } else if (r.ref < 0 || r.ref >= table) {
        warn(where, number + " is out of range: with " +
                        count_text(definitions_.size(), "numbered object", "numbered objects") +
                        " the reader takes the numbers 1 to " +
                        std::to_string(definitions_.size()) + "; the side is read unconnected");
      } else if (contains(it->second.back(), r.side)) {
        warn(where, number + " names " + path_of(it->second.back()) +
                        ", which holds the side itself; the side is read unconnected");
      }
    }
  }

  const KDApplication* package_;
  const KDClass* base_ = nullptr;
  std::vector<lint_finding> findings_;
  std::vector<definition> definitions_;
  std::vector<reference> references_;
  std::string path_;
  std::uint32_t current_ = 0;  // the object the current path is in
  std::vector<object_step> objects_;
  std::string steps_;
};

}  // namespace

std::optional<std::string> root_problem(const xml_node& root, const KDApplication* package) {
  if (linter(package).reader_of(root.name) == nullptr) {
    return "the root element " + element_text(root) + " names no class; no object is read";
  }
  if (root.kind() != 2) {
    return "the root element " + element_text(root) + " is empty; no object is read";
  }
  return std::nullopt;
}

std::vector<lint_finding> lint_document(const xml_node& root, const KDApplication* package) {
  return linter(package).run(root);
}

}  // namespace tavex::tool
