/*
 * Turns a model object and what it holds into indented text lines, handed one by one to the
 * caller's function. The walk keeps its own stack of parts still to be shown: for each part taken
 * off, one step writes that object's lines and lists the parts it holds, which then go onto the
 * stack. Joint connections are not walked into but named by path, through the path finder built
 * from the root.
 */
#include "tools/object_tree_view.hpp"

#include <iterator>
#include <vector>

#include "frontend/module_link.hpp"
#include "frontend/property.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// Empty also when the property holds something other than text, so callers need to test only for
// an empty string.
std::string text_of(const Ref& object, const char* property) {
  const Value value = vornel::get(object, property);
  return value.kind() == ValueKind::text ? value.as_text() : std::string();
}

// Class and name, as in: Body "link1".
std::string title(const Ref& object) {
  std::string text = vornel::class_name(object.class_of());
  const std::string name = name_of(object);
  if (!name.empty()) text += " " + format_text(name);
  return text;
}

std::string indent(int depth) {
  return std::string(2 * static_cast<std::size_t>(depth), ' ');
}

// Continues the title's line, hence the leading comma. With units kg and a single frame it ends in
// " kg, 1 frame"; without units the frame count follows the mass directly.
std::string body_summary(const Ref& body) {
  std::string text = ", mass " + format_value(vornel::get(body, "mass"));
  const std::string units = text_of(body, "massUnits");
  if (!units.empty()) text += " " + units;
  const std::size_t frames = list_of(body, "frames").size();
  return text + ", " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

// The first primitive opens with a comma, later ones with a semicolon: two without name or axis
// give ", primitive; primitive". The axis is read only where the primitive's class has such a
// property.
std::string primitives_summary(const Ref& joint) {
  std::string text;
  for (const Ref& primitive : list_of(joint, "primitives")) {
    text += text.empty() ? ", primitive" : "; primitive";
    const std::string name = name_of(primitive);
    if (!name.empty()) text += " " + format_text(name);
    if (find_property(primitive.class_of(), "axis") != nullptr) {
      text += " axis " + format_value(vornel::get(primitive, "axis"));
    }
  }
  return text;
}

// Both ends are always named, an empty one as "nothing", so the two can be told apart.
std::string port_summary(const Ref& port) {
  std::string text;
  for (const char* end : {"outside", "inside"}) {
    const Ref held = object_of(port, end);
    text += std::string(", ") + end + " " + (held ? title(held) : "nothing");
  }
  return text;
}

}  // namespace

void object_tree_view::show(const Ref& root, const std::function<void(const std::string&)>& line,
                            int depth, const std::string& label) {
  std::vector<part> pending{{root, label, depth}};
  std::vector<part> parts;
  while (!pending.empty()) {
    const part next = std::move(pending.back());
    pending.pop_back();
    parts.clear();
    object(next.object, next.label, next.depth, parts, line);
    // Pushed in reverse because the stack is taken from its back: parts A, B go on as B, A, so A
    // and everything below it is shown before B.
    pending.insert(pending.end(), std::make_move_iterator(parts.rbegin()),
                   std::make_move_iterator(parts.rend()));
  }
}

// The object's own lines; what it holds goes to `parts`, in order.
void object_tree_view::object(const Ref& object, const std::string& label, int depth,
                              std::vector<part>& parts,
                              const std::function<void(const std::string&)>& line) {
  // At depth 1 with the label "subsystem" the line starts with two spaces, then "subsystem: " and
  // the title.
  std::string text = indent(depth) + (label.empty() ? "" : label + ": ") + title(object);
  if (is_instance(object, "Body")) text += body_summary(object);
  if (is_instance(object, "Joint")) text += primitives_summary(object);
  if (is_instance(object, "Port")) text += port_summary(object);
  line(text);

  if (is_instance(object, "KinovarXMLFile")) {
    for (const property_info& property : properties_of(object.class_of())) {
      if (property.kind != field_kind::text) continue;
      const std::string value = text_of(object, property.name.c_str());
      if (!value.empty()) {
        line(indent(depth + 1) + property.name + ": " + format_text(value));
      }
    }
    if (Ref subsystem = object_of(object, "subsystem"))
      parts.push_back({subsystem, "subsystem", depth + 1});
  }
  // Sides are written at once instead of becoming parts, so they stand directly below the joint's
  // line.
  if (is_instance(object, "Joint")) {
    side(object, "base", depth + 1, line);
    side(object, "follower", depth + 1, line);
  }
  // Only list properties of a subsystem become parts, labelled with an index from 0, so the third
  // element ends in "[2]". Body frames and joint primitives appear just in their summaries.
  if (is_instance(object, "Subsystem")) {
    for (const property_info& property : properties_of(object.class_of())) {
      if (property.kind != field_kind::list) continue;
      const std::vector<Ref> elements = list_of(object, property.name.c_str());
      for (std::size_t i = 0; i < elements.size(); ++i) {
        parts.push_back({elements[i], property.name + "[" + std::to_string(i) + "]", depth + 1});
      }
    }
  }
}

// A joint side: where its connection leads.
void object_tree_view::side(const Ref& joint, const char* which, int depth,
                            const std::function<void(const std::string&)>& line) {
  std::string target = "not connected";
  if (const Ref connection = connection_of(object_of(joint, which))) {
    auto path = paths_.path_of(connection, path_style::names);
    // An empty path means the connection is the root itself; no path at all means it lies outside
    // the document.
    target = path ? (path->empty() ? "the root object" : *path) + " (" +
                        vornel::class_name(connection.class_of()) + ")"
                  : "an object outside this document";
  }
  line(indent(depth) + which + ": " + target);
}

}  // namespace tavex::tool
