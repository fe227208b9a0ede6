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
    object(static_cast<const xml_compound_node&>(root), *reader_of(root.name), "");
    resolve();
    return std::move(findings_);
  }

 private:
  struct definition {
    std::int32_t ref;
    std::string path;
  };
  struct reference {
    std::int32_t ref;
    std::string side;
  };

  void warn(const std::string& where, std::string message) {
    findings_.push_back({where, std::move(message)});
  }

  static std::string join(const std::string& path, const std::string& step) {
    return path.empty() ? step : path + "." + step;
  }

  // An object element the reader makes an object of, and every part of it.
  void object(const xml_compound_node& element, const KDClass& cls, const std::string& path) {
    std::set<std::string> seen;
    // Parts of the root object are named by their own names; the root itself by its class.
    const std::string here = path.empty() ? std::string(cls.getName()) : path;
    for (const xml_node* child : element.children) {
      const std::string part = join(path, child->name);
      const KDPropInfo* property = find_property(&cls, child->name);
      if (property == nullptr || among(host_only, child->name)) {
        warn(here, element_text(*child) + " is no part of a " + cls.getName() + " and is not read");
        continue;
      }
      if (!seen.insert(child->name).second) {
        warn(part, "appears more than once; only the first is read");
        continue;
      }
      const property_info info = describe(property);
      switch (info.kind) {
        case property_kind::text:
        case property_kind::real:
        case property_kind::numbers:
          values(*child, info, part);
          break;
        case property_kind::object:
          if (among(references, child->name)) {
            refers(*child, part, path);
          } else {
            holder(*child, part);
          }
          break;
        case property_kind::list:
          list(*child, part);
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

  void list(const xml_node& container, const std::string& where) {
    std::size_t index = 0;
    objects_in(container, where, [&](const xml_node& child, const KDClass& cls) {
      if (child.kind() != 2) {
        warn(where, "the empty element " + element_text(child) +
                        " is passed over: an object element holds at least its name");
        return;
      }
      read(static_cast<const xml_compound_node&>(child), cls,
           where + "[" + std::to_string(index++) + "]");
    });
  }

  // An element holding one object: the reader takes the first element that names a class,
  // and a default object stands in when that one is empty or there is none.
  void holder(const xml_node& container, const std::string& where) {
    bool taken = false;
    objects_in(container, where, [&](const xml_node& child, const KDClass& cls) {
      if (taken) {
        warn(where, element_text(child) + " is passed over: only the first object is read");
        return;
      }
      taken = true;
      if (child.kind() != 2) {
        warn(where, "the empty element " + element_text(child) +
                        " reads as no object; a default one stands in");
        return;
      }
      read(static_cast<const xml_compound_node&>(child), cls, where);
    });
  }

  // An object the reader makes from a list or holder: recorded under its ref number once
  // it and everything in it are read, as the reader records it.
  void read(const xml_compound_node& element, const KDClass& cls, const std::string& path) {
    object(element, cls, path);
    if (element.ref_number != 0) definitions_.push_back({element.ref_number, path});
  }

  // A joint side's connection: the first element of a known class refers, by its ref
  // number, to the object defined elsewhere under that number.
  void refers(const xml_node& container, const std::string& where, const std::string& side) {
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

  static bool contains(const std::string& outer, const std::string& inner) {
    if (outer.empty() || inner == outer) return true;
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (inner[outer.size()] == '.' || inner[outer.size()] == '[');
  }

  // Resolves references as the reader does, once the whole document is read: the table has
  // one entry per recorded object, plus one, and the last object recorded under a number
  // is the one it names.
  void resolve() {
    std::map<std::int32_t, std::vector<std::string>> carriers;
    for (const definition& d : definitions_) carriers[d.ref].push_back(d.path);
    for (const auto& [ref, paths] : carriers) {
      if (paths.size() < 2) continue;
      std::string list;
      for (const std::string& path : paths) list += (list.empty() ? "" : ", ") + path;
      warn(paths.back(), "ref " + std::to_string(ref) + " is carried by " +
                             std::to_string(paths.size()) + " objects (" + list +
                             "); references to it resolve to the last, " + paths.back());
    }
    const std::int64_t table = static_cast<std::int64_t>(definitions_.size()) + 1;
    for (const reference& r : references_) {
      const std::string where = join(r.side, "connection");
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
        warn(where, number + " names " + it->second.back() +
                        ", which holds the side itself; the side is read unconnected");
      }
    }
  }

  const KDApplication* package_;
  const KDClass* base_ = nullptr;
  std::vector<lint_finding> findings_;
  std::vector<definition> definitions_;
  std::vector<reference> references_;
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
