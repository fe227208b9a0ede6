// tavex remove: an element taken out of its list, with every connection to what stays kept.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "command.hpp"
#include "connection_check.hpp"
#include "document.hpp"
#include "document_markup.hpp"
#include "edit_lock.hpp"
#include "failure.hpp"
#include "frontend/object_path.hpp"
#include "frontend/object_walk.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "output.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The element of the list an object is in, or nothing: the object, or the one above it,
// that sits right below the list's owner, when it is one of the list's elements.
std::optional<std::size_t> element_holding(
    Ref object, const Ref& owner,
    const std::unordered_map<const KDInterface*, std::size_t>& elements) {
  while (object) {
    Ref above = vornel::above(object);
    if (above == owner) {
      auto it = elements.find(object.get());
      if (it == elements.end()) return std::nullopt;
      return it->second;
    }
    object = std::move(above);
  }
  return std::nullopt;
}

// A place in the document given relative to the list: inside its element `element` at the
// path `inside` (empty for the element itself), or, outside the list, the object itself.
struct place {
  std::optional<std::size_t> element;
  std::string inside;
  Ref outside;
};

// The object at a place once the list holds the copies `elements`.
Ref find(const place& at, const std::vector<Ref>& elements) {
  if (!at.element) return at.outside;
  const Ref& element = elements[*at.element];
  if (at.inside.empty()) return element;
  const path_target target = resolve_path(element, at.inside);
  return target.value.kind() == ValueKind::handle ? target.value.as_handle() : Ref();
}

// Leaves a joint side connected to nothing. The host takes no empty connection, so the side
// is replaced by a new one with the same texts and numbers and no connection.
void disconnect(const Ref& side) {
  const Ref owner = vornel::above(side);
  for (const property_info& property : properties_of(owner.class_of())) {
    if (property.kind != property_kind::object) continue;
    const Value held = vornel::get(owner, property.name);
    if (held.kind() != ValueKind::handle || !(held.as_handle() == side)) continue;
    const Ref fresh = vornel::create(side.class_of());
    for (const property_info& part : properties_of(side.class_of())) {
      if (part.kind == property_kind::text || part.kind == property_kind::real ||
          part.kind == property_kind::numbers) {
        vornel::set(fresh, part.name, vornel::get(side, part.name));
      }
    }
    vornel::set(owner, property.name, Value::from_handle(fresh));
    return;
  }
  throw failure("a joint side is held by no property of its owner");
}

int run_remove(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() != 2) throw usage_error("remove takes a FILE and the PATH of a list element");
  const std::string& path = operands[1];
  parse_path(path);
  const std::string output = args.value_or("output", operands[0]);
  const edit_lock lock(operands[0], output);
  const input_file input(operands[0]);
  const Ref root = read_document(input);
  const path_target target = resolve_path(root, path);
  if (!target.element) {
    throw failure(path +
                  ": names no element of a list; remove takes one such as "
                  "subsystem.bodies[\"arm\"]");
  }
  const Ref removed = target.value.as_handle();
  const Ref owner = target.owner;
  const std::string list = target.property.name;
  const std::vector<Ref> elements = vornel::get(owner, list).as_handles();
  const auto removed_at = static_cast<std::size_t>(
      std::find(elements.begin(), elements.end(), removed) - elements.begin());

  // Through the host a list is set whole, and the elements that stay become copies: every
  // joint side in or into the list is noted by its place relative to the list, to be found
  // again among the copies.
  path_finder paths(root);
  std::unordered_map<const KDInterface*, std::size_t> element_index;
  for (std::size_t i = 0; i < elements.size(); ++i) element_index.emplace(elements[i].get(), i);
  auto place_of = [&](const Ref& object) {
    place at;
    at.element = element_holding(object, owner, element_index);
    if (!at.element) {
      at.outside = object;
      return at;
    }
    const std::string element_path = *paths.path_of(elements[*at.element], path_style::indices);
    const std::string full = *paths.path_of(object, path_style::indices);
    at.inside = full.size() > element_path.size() ? full.substr(element_path.size() + 1) : "";
    return at;
  };
  struct noted_side {
    place side;
    std::string property;  // the side's property that refers
    place connection;
    bool cut;  // it connects to the element removed or to what it holds
  };
  std::vector<noted_side> noted;
  std::vector<std::string> cut;
  walk_owned(root, [&](const Ref& object) {
    for (held_reference& reference : references_of(object)) {
      place side = place_of(object);
      if (side.element == removed_at) return;  // goes with the element
      place to = place_of(reference.target);
      if (!side.element && !to.element) continue;  // neither copied nor pointing into the list
      const bool into_removed = to.element == removed_at;
      if (into_removed) cut.push_back(*paths.path_of(object, path_style::names));
      noted.push_back(
          {std::move(side), std::move(reference.property), std::move(to), into_removed});
    }
  });
  if (!cut.empty() && !args.has("force")) {
    std::string names;
    for (const std::string& side : cut) names += "\n  " + side;
    throw failure(path + ": " + std::to_string(cut.size()) +
                  (cut.size() == 1 ? " joint side connects" : " joint sides connect") +
                  " to it or to what it holds (--force removes it and leaves them "
                  "unconnected):" +
                  names);
  }

  // Every element is taken out and those that stay come back as copies: a side the
  // re-pointing below missed is named, with the path its target had, before anything is
  // written.
  connection_record taken;
  for (const Ref& element : elements) taken.taken_out(root, element);
  std::vector<Ref> kept;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i != removed_at) kept.push_back(elements[i]);
  }
  try {
    vornel::set(owner, list, Value::from_handles(kept));
  } catch (const vornel::Error& e) {
    throw failure(path + ": " + e.what());
  }
  const std::vector<Ref> copies = vornel::get(owner, list).as_handles();
  // The places after the removed element moved up by one.
  auto after_removal = [&](place at) {
    if (at.element && *at.element > removed_at) --*at.element;
    return at;
  };
  for (const noted_side& n : noted) {
    const Ref side = find(after_removal(n.side), copies);
    if (!side) throw failure(path + ": a joint side was not found again after the removal");
    try {
      if (n.cut) {
        disconnect(side);
      } else {
        vornel::set(side, n.property,
                    Value::from_handle(find(after_removal(n.connection), copies)));
      }
    } catch (const vornel::Error& e) {
      throw failure(path + ": " + e.what());
    }
  }
  for (const std::string& side : cut) print_warning(side + ": left unconnected");
  write_edited(root, input, output, args.has("force"), &taken);
  return exit_success;
}

const option_info remove_options[] = {
    {"output", 'o', 1, "OUT", "write the changed document to OUT ('-': standard output)"},
    {"force", 'f', 0, "",
     "remove it even when joint sides connect to it (they are left unconnected); replace a "
     "file that is read-only or has other names (hard links)"},
};

}  // namespace

const command remove_command = {
    "remove",
    "take an element out of its list",
    "tavex remove FILE PATH [--force] [-o OUT]",
    "Removes the list element PATH names (subsystem.bodies[\"arm\"]) and writes the\n"
    "document as 'tavex set' does. When joint sides elsewhere connect to it or to\n"
    "anything it holds (a body's frames), nothing is removed: it exits with status 1\n"
    "and names those sides, unless --force is given, which leaves them unconnected.\n"
    "Every other connection stays as it was, also those to and from the elements that\n"
    "stay in the list.\n",
    remove_options,
    run_remove,
};

}  // namespace tavex::tool
