// tavex add: a new element at the end of a list, with the properties given.
#include <cstdio>

#include "frontend/list_removal.hpp"
#include "frontend/object_path.hpp"
#include "frontend/object_walk.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "tools/assignment.hpp"
#include "tools/classes_held.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/edited_document.hpp"
#include "tools/failure.hpp"
#include "tools/host_module.hpp"
#include "tools/output.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The class --class names, or the list's own class when it is not given. A name the list
// cannot hold is refused with the names it can.
KDClass* class_to_add(const arguments& args, const std::string& list, const property_info& p) {
  if (!args.has("class")) return p.object_class;
  const std::string wanted = args.value_or("class", "");
  std::string allowed;
  const std::vector<KDClass*> held = classes_held(p);
  for (std::size_t i = 0; i < held.size(); ++i) {
    if (vornel::class_name(held[i]) == wanted) return held[i];
    if (i > 0) allowed += i + 1 == held.size() ? " or " : ", ";
    allowed += vornel::class_name(held[i]);
  }
  throw usage_error("--class " + wanted + ": " + list + " holds " + allowed);
}

// A new element of the list: through the list's add_ method when it is of the list's own
// class, which leaves the other elements as they are; otherwise made alone and set at the
// list's end with the others, whose connections are kept as a removal keeps them.
Ref append_element(const Ref& root, const path_target& target, KDClass* cls) {
  const std::string& name = target.property.name;
  if (cls == target.property.object_class) {
    const Value added = vornel::invoke(target.owner, "add_" + name, {});
    return added.kind() == ValueKind::handle ? added.as_handle() : Ref();
  }
  list_removal(root, target.owner, name, {}).apply(nullptr, {vornel::create(cls)});
  const std::vector<Ref> elements = vornel::get(target.owner, name).as_handles();
  return elements.empty() ? Ref() : elements.back();
}

// A frame the tool makes is not turned: the identity, as the new document's world frame
// has, where the module's default orientation would be all zeros.
void orient_new_frames(const Ref& element) {
  KDClass* frame = host_module::get().model_class("Frame");
  walk_owned(element, [&](const Ref& object) {
    if (object.class_of()->isA(frame)) {
      vornel::set(object, "orientation", Value::from_doubles(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }
  });
}

int run_add(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() < 2) throw usage_error("add takes a FILE, a LIST and PROPERTY=VALUE...");
  const std::string& list = operands[1];
  parse_path(list);
  const std::vector<path_assignment> changes = split_changes(operands, 2);
  const edited_document edited(args, operands[0]);
  const Ref& root = edited.root();
  const path_target target = resolve_path(root, list);
  if (target.element || target.property.kind != field_kind::list) {
    throw failure(list + ": names no list; add appends to a list such as subsystem.bodies");
  }
  KDClass* cls = class_to_add(args, list, target.property);
  Ref element;
  try {
    element = append_element(root, target, cls);
    if (element) orient_new_frames(element);
  } catch (const vornel::Error& e) {
    throw failure(list + ": " + e.what());
  }
  if (!element) throw failure(list + ": the list made no new element");
  path_resolver paths(element);
  for (const path_assignment& change : changes) {
    assign(paths, root, change, list + "[new].", nullptr, args.has("force"));
  }
  edited.write(args.has("force"), nullptr);
  const auto path = path_finder(root).path_of(element, path_style::names);
  const std::string said = path.value_or(list) + "\n";
  if (edited.output() == "-") {
    std::fputs(said.c_str(), stderr);  // standard output holds the document
  } else {
    write_output(said);
  }
  return exit_success;
}

const option_info add_options[] = {
    {"class", 'c', 1, "CLASS", "make the new element of CLASS, one the list can hold"},
    edited_output_option,
    {"force", 'f', 0, "", "replace a file that is read-only or has other names (hard links)"},
    lock_wait_option,
};

}  // namespace

const command add_command = {
    "add",
    "append a new element to a list",
    "tavex add FILE LIST [PROPERTY=VALUE...] [--class CLASS] [-o OUT] [--force] [--wait "
    "SECONDS]",
    "Appends a new element to the LIST (a path, as 'tavex get' takes it) through the\n"
    "list's add_ method, sets each PROPERTY of the new element to VALUE as 'tavex set'\n"
    "does (PROPERTY is a path from the new element; a VALUE that names an object is a\n"
    "path from the document's root), writes the document as set does, and prints the\n"
    "path of the new element (on standard error when the document goes to standard\n"
    "output):\n"
    "  tavex add m.xml subsystem.bodies 'name=\"arm\"' mass=2.5\n"
    "  subsystem.bodies[\"arm\"]\n"
    "The new element is of the list's own class (a Joint in a subsystem's joints), or of\n"
    "the CLASS --class names, which must be that class or one derived from it:\n"
    "  tavex add m.xml subsystem.joints --class SimpleJoint 'name=\"hinge\"'\n"
    "A frame the new element is or holds gets the identity orientation (not turned), as\n"
    "'tavex new' gives the world frame; an orientation among the PROPERTY=VALUE wins.\n"
    "A value the host refuses changes nothing; one no body or frame can have (a mass\n"
    "of -1) is written with a warning, as set writes it.\n",
    add_options,
    run_add,
};

}  // namespace tavex::tool
