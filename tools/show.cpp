// tavex show: the model as an indented tree, or as JSON.
#include <iterator>
#include <string>
#include <vector>

#include "command.hpp"
#include "display_text.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "host_module.hpp"
#include "model_json.hpp"
#include "output.hpp"
#include "value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// Unlike list_of and object_of, this does not check that the class has the property. Callers must
// ask only for one that the object's class is known to have.
std::string text_of(const Ref& object, const char* property) {
  const Value value = vornel::get(object, property);
  return value.kind() == ValueKind::text ? value.as_text() : std::string();
}

// One line of the tree. Names and texts come from the file, which may be from anywhere:
// their control bytes are shown escaped, never sent to the terminal.
void show_line(const std::string& line) {
  // The escaping is applied to the whole line, so the line break is added after it.
  write_output(display_text(line) + "\n");
}

// Class and name, as in: Body "link1".
std::string title(const Ref& object) {
  std::string text = vornel::class_name(object.class_of());
  const std::string name = name_of(object);
  if (!name.empty()) text += " " + format_text(name);
  return text;
}

// Prints the tree one object at a time. The private method object prints an object's own lines and
// hands back what it holds; show decides when those parts get their turn.
class tree_view {
 public:
  // The finder is built on the document's root, so the paths printed for joint sides start there.
  explicit tree_view(const Ref& root) : paths_(root) {}

  // The object and everything it holds, each object's lines before those of what it holds,
  // by a stack of its own: models nest deeper than a thread's stack would take.
  void show(const Ref& root) {
    std::vector<part> pending{{root, "", 0}};
    std::vector<part> parts;
    while (!pending.empty()) {
      // Moved out before the pop, since the later insert into `pending` may also move its storage.
      const part next = std::move(pending.back());
      pending.pop_back();
      parts.clear();
      object(next.object, next.label, next.depth, parts);
      // Added in reverse because the stack is taken from its end. For parts a, b, c the stack ends
      // in c, b, a: a comes next, and all it holds is printed before b.
      pending.insert(pending.end(), std::make_move_iterator(parts.rbegin()),
                     std::make_move_iterator(parts.rend()));
    }
  }

 private:
  struct part {
    Ref object;
    // How the holder reaches the object, such as "bodies[0]"; empty for the root.
    std::string label;
    int depth;
  };

  // The object's own lines; what it holds goes to `parts`, in order.
  void object(const Ref& object, const std::string& label, int depth, std::vector<part>& parts) {
    // A subsystem named "arm" right below the root gives a line indented by two spaces: subsystem:
    // Subsystem "arm".
    std::string line = indent(depth) + (label.empty() ? "" : label + ": ") + title(object);
    if (is_instance(object, "Body")) line += body_summary(object);
    if (is_instance(object, "Joint")) line += primitives_summary(object);
    if (is_instance(object, "Port")) line += port_summary(object);
    show_line(line);

    if (is_instance(object, "KinovarXMLFile")) {
      // The file object's texts are printed at once, under its own line and ahead of the
      // subsystem, which waits in `parts`. Empty texts are left out.
      for (const property_info& property : properties_of(object.class_of())) {
        if (property.kind != property_kind::text) continue;
        const std::string text = text_of(object, property.name.c_str());
        if (!text.empty()) {
          show_line(indent(depth + 1) + property.name + ": " + format_text(text));
        }
      }
      if (Ref subsystem = object_of(object, "subsystem"))
        parts.push_back({subsystem, "subsystem", depth + 1});
    }
    if (is_instance(object, "Joint")) {
      // Sides are printed here and not put in `parts`, so they stand directly below their joint's
      // line, one level deeper.
      side(object, "base", depth + 1);
      side(object, "follower", depth + 1);
    }
    if (is_instance(object, "Subsystem")) {
      // Going through the class's list properties, not a fixed set of names, shows the elements of
      // each list a subsystem has. The label repeats property and index, which makes it a path
      // step the user can type.
      for (const property_info& property : properties_of(object.class_of())) {
        if (property.kind != property_kind::list) continue;
        const std::vector<Ref> elements = list_of(object, property.name.c_str());
        for (std::size_t i = 0; i < elements.size(); ++i) {
          parts.push_back({elements[i], property.name + "[" + std::to_string(i) + "]", depth + 1});
        }
      }
    }
  }

  static std::string indent(int depth) {
    // Two spaces a level: depth 3 gives six. The depth starts at 0 and only grows, so the cast
    // does not meet a negative number.
    return std::string(2 * static_cast<std::size_t>(depth), ' ');
  }

  // Builds the end of a body's line, as in: , mass 2.5 kg, 3 frames. The unit is left out when its
  // text is empty. Frames are only counted; they get no lines of their own.
  static std::string body_summary(const Ref& body) {
    std::string text = ", mass " + format_value(vornel::get(body, "mass"));
    const std::string units = text_of(body, "massUnits");
    if (!units.empty()) text += " " + units;
    const std::size_t frames = list_of(body, "frames").size();
    return text + ", " + std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  }

  static std::string primitives_summary(const Ref& joint) {
    std::string text;
    for (const Ref& primitive : list_of(joint, "primitives")) {
      // The text is still empty only for the first primitive, so the list opens with a comma and
      // goes on with semicolons: , primitive "a"; primitive "b".
      text += text.empty() ? ", primitive" : "; primitive";
      const std::string name = name_of(primitive);
      if (!name.empty()) text += " " + format_text(name);
      // Not each primitive class has an axis, so the class is asked before the value is fetched.
      if (find_property(primitive.class_of(), "axis") != nullptr) {
        text += " axis " + format_value(vornel::get(primitive, "axis"));
      }
    }
    return text;
  }

  // Names what each end of the port holds by class and name, or says "nothing". This is text on
  // the port's own line; the held objects are not walked from here.
  static std::string port_summary(const Ref& port) {
    std::string text;
    for (const char* end : {"outside", "inside"}) {
      const Ref held = object_of(port, end);
      text += std::string(", ") + end + " " + (held ? title(held) : "nothing");
    }
    return text;
  }

  // A joint side: where its connection leads.
  void side(const Ref& joint, const char* which, int depth) {
    // Stays as it is when the joint has no such side or the side has no connection.
    std::string target = "not connected";
    if (const Ref connection = connection_of(object_of(joint, which))) {
      auto path = paths_.path_of(connection, path_style::names);
      // Three cases: no path means the object is not in this tree, an empty path means the root
      // itself, and any other path is shown with the class behind it, as in:
      // subsystem.bodies["arm"] (Body).
      target = path ? (path->empty() ? "the root object" : *path) + " (" +
                          vornel::class_name(connection.class_of()) + ")"
                    : "an object outside this document";
    }
    show_line(indent(depth) + which + ": " + target);
  }

  // Kept for the whole run, so that one finder serves the sides of all joints.
  path_finder paths_;
};

int run_show(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("show takes one FILE");
  const input_file input(args.operands()[0]);
  const Ref root = read_document(input);
  // The whole document has been read by now, so a file that cannot be read fails before either
  // form prints anything.
  if (args.has("json")) {
    json_writer out;
    path_finder paths(root);
    write_json(out, root, paths);
    out.finish();
  } else {
    // The same root goes in twice: to the constructor for finding paths, and to show as the place
    // to start printing.
    tree_view(root).show(root);
  }
  return exit_success;
}

// The option takes no value and has no short letter; run_show only asks whether it was given.
const option_info show_options[] = {
    {"json", 0, 0, "", "print every object and property as JSON instead"},
};

}  // namespace

const command show_command = {
    "show",
    "print the model as a tree (or as JSON)",
    "tavex show [--json] FILE",
    "Prints the model in FILE as an indented tree: subsystems, bodies (name, mass and\n"
    "its unit, number of frames), grounds, joints (kind, primitives, and the path of\n"
    "what each side connects to) and ports. Each line starts with the path step that\n"
    "'tavex get' takes to reach the object. Control bytes in names and texts (an\n"
    "escape sequence in a file from elsewhere) are shown as \\xHH, never sent to the\n"
    "terminal.\n\n"
    "With --json, prints the whole object tree instead: one member per property by\n"
    "its host name and \"class\" for the object's class; a 3-vector as an array of its\n"
    "three numbers, a 3 x 3 matrix as an array of its three rows,\n"
    "[[r1c1, r1c2, r1c3], [r2c1, r2c2, r2c3], [r3c1, r3c2, r3c3]], as the host's\n"
    "matrix shows it (the file and the host store it column by column, so the file's\n"
    "nine numbers are r1c1, r2c1, r3c1, r1c2, ...); an infinity, which JSON cannot\n"
    "hold, as null; references to objects elsewhere in the\n"
    "document (joint side connections) as paths with list indices, e.g.\n"
    "\"subsystem.bodies[1].frames[0]\", and null when a side is not connected.\n"
    "Control characters in texts are written as JSON escapes (\\u001b).\n",
    show_options,
    run_show,
};

}  // namespace tavex::tool
