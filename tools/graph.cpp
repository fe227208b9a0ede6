// tavex graph: the model as a Graphviz graph, as DOT text or drawn by Graphviz's dot.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "frontend/property.hpp"
#include "host_module.hpp"
#include "output.hpp"
#include "output_file.hpp"
#include "program.hpp"
#include "value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// A text as a DOT string: in double quotes, with quotes, backslashes and line ends escaped.
std::string dot_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A backslash needs escaping as much as a quote: a name ending in one would otherwise escape
    // the closing quote and run on into the rest of the statement. The name a"b comes out as
    // "a\"b".
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // A line end becomes the two characters \n, which DOT reads as a line break in a label; edge
      // relies on this to stack the lines of its label.
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The name, or the class when the object has no name.
std::string label_of(const Ref& object) {
  const std::string name = name_of(object);
  return name.empty() ? vornel::class_name(object.class_of()) : name;
}

class dot_graph {
 public:
  std::string text(const Ref& root) {
    out_ =
        "digraph model {\n  graph [fontname=\"Helvetica\"];\n  node [shape=box, "
        "fontname=\"Helvetica\"];\n"
        "  edge [fontname=\"Helvetica\", fontsize=10];\n";
    // The root is either a Subsystem itself or holds one as its "subsystem" property; with
    // neither, the graph has only its settings and its legend.
    Ref top = is_instance(root, "Subsystem") ? root : object_of(root, "subsystem");
    if (top) subsystem(top, 1);
    // Edges wait until the whole tree is walked, because nodes_ must be complete first: end_of
    // would miss a body not yet entered and could mark its side as not connected.
    for (const Ref& joint : joints_) edge(joint);
    // The legend's settings come after the clusters because DOT subgraphs inherit graph attributes
    // set before them; placed earlier, labelloc and fontsize would apply to the clusters' labels
    // too.
    out_ +=
        "  label=\"An arrow goes from the body a joint's base side connects to, to the body its "
        "follower side connects to. A red dashed end: a side connected to nothing.\";\n"
        "  labelloc=b;\n  fontsize=10;\n";
    out_ += "}\n";
    return out_;
  }

 private:
  // A node for the object; a small one carries its name beside it.
  std::string node(const Ref& object, const std::string& attributes, bool small = false) {
    // Ids are numbered (n1, n2, n3), not made from names, since two objects may share a name and a
    // name may hold characters an id cannot. The count is read before the object is entered.
    const std::string id = "n" + std::to_string(nodes_.size() + 1);
    nodes_.emplace(object.get(), id);
    kept_.push_back(object);
    const std::string label = dot_string(label_of(object));
    // A small node is too small for text inside, so its label is empty and xlabel puts the name
    // next to it. The attributes follow the label directly, so a non-empty string must begin with
    // a comma.
    return id + (small ? " [label=\"\", xlabel=" + label : " [label=" + label) + attributes +
           "];\n";
  }

  // A subsystem as a cluster holding its bodies, grounds, ports and nested subsystems, by a
  // stack of its own: subsystems nest deeper than a thread's stack would take. An entry
  // without a subsystem closes the cluster at its depth.
  void subsystem(const Ref& top, int top_depth) {
    std::vector<std::pair<Ref, int>> pending{{top, top_depth}};
    while (!pending.empty()) {
      const auto [next, depth] = std::move(pending.back());
      pending.pop_back();
      if (!next) {
        out_ += std::string(2 * static_cast<std::size_t>(depth), ' ') + "}\n";
        continue;
      }
      cluster_begins(next, depth);
      pending.emplace_back(Ref(), depth);
      const std::vector<Ref> inner = list_of(next, "subsystems");
      for (auto it = inner.rbegin(); it != inner.rend(); ++it) pending.emplace_back(*it, depth + 1);
    }
  }

  // The cluster's label and its own nodes.
  void cluster_begins(const Ref& subsystem, int depth) {
    const std::string pad(2 * static_cast<std::size_t>(depth), ' ');
    out_ += pad + "subgraph cluster_" + std::to_string(++clusters_) + " {\n";
    out_ += pad + "  label=" + dot_string(label_of(subsystem)) + ";\n";
    for (const Ref& body : list_of(subsystem, "bodies")) out_ += pad + "  " + node(body, "");
    for (const Ref& ground : list_of(subsystem, "grounds")) {
      out_ += pad + "  " + node(ground, ", style=filled, fillcolor=\"#d9d9d9\"");
    }
    for (const Ref& port : list_of(subsystem, "connectionPorts")) {
      out_ +=
          pad + "  " + node(port, ", shape=circle, fixedsize=true, width=0.2, fontsize=9", true);
    }
    for (const Ref& joint : list_of(subsystem, "joints")) joints_.push_back(joint);
  }

  // The node a joint side is attached to: the body, ground or port that holds what its
  // connection refers to; a small mark of its own when there is none.
  std::string end_of(const Ref& joint, const char* which) {
    const Ref side = object_of(joint, which);
    // A connection may refer to something inside a body that has no node of its own, so the search
    // climbs until it meets an object that has one. A null connection, or a climb that ends
    // without meeting a node, falls through to the mark below.
    for (Ref at = connection_of(side); at; at = vornel::above(at)) {
      auto it = nodes_.find(at.get());
      if (it != nodes_.end()) return it->second;
    }
    // The "u" keeps these ids apart from the "n" ids of real nodes, and each loose side gets a new
    // number, so two unconnected joints do not appear to meet in one circle.
    const std::string id = "u" + std::to_string(++loose_ends_);
    out_ += "  " + id +
            " [shape=circle, style=dashed, color=red, fontcolor=red, fontsize=9, width=0.15, "
            "fixedsize=true, label=\"\", xlabel=" +
            dot_string(std::string(which) + " not connected") +
            ", tooltip=" + dot_string(label_of(joint) + " " + which + ": not connected") + "];\n";
    loose_.insert(id);
    return id;
  }

  void edge(const Ref& joint) {
    // Both ends are settled before the edge's own text is added, because end_of may append a node
    // statement to out_.
    const std::string from = end_of(joint, "base");
    const std::string to = end_of(joint, "follower");
    const std::string kind = vornel::class_name(joint.class_of());
    const std::string name = name_of(joint);
    // The label grows by one line per primitive: a joint j1 of class K with one unnamed primitive
    // that has no axis reads j1, K, primitive. Without a name the class comes first, so no empty
    // line leads.
    std::string label = name.empty() ? kind : name + "\n" + kind;
    for (const Ref& primitive : list_of(joint, "primitives")) {
      const std::string primitive_name = name_of(primitive);
      std::string line = primitive_name.empty() ? "primitive" : primitive_name;
      if (find_property(primitive.class_of(), "axis") != nullptr) {
        line += " axis " + format_value(vornel::get(primitive, "axis"));
      }
      label += "\n" + line;
    }
    // One loose end is enough to turn the whole edge red and dashed.
    const bool loose = loose_.count(from) != 0 || loose_.count(to) != 0;
    out_ += "  " + from + " -> " + to + " [label=" + dot_string(label) +
            (loose ? ", style=dashed, color=red" : "") + "];\n";
  }

  std::string out_;
  // Holds bodies, grounds and ports only, by address; that other objects are absent is what makes
  // end_of climb.
  std::map<const KDInterface*, std::string> nodes_;
  std::vector<Ref> kept_;  // keeps the handles, and so their identity, while the graph is made
  std::vector<Ref> joints_;
  int clusters_ = 0;
  int loose_ends_ = 0;
  std::set<std::string> loose_;  // the marks of sides connected to nothing
};

std::string extension_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// Where a user of this platform gets Graphviz.
#if defined(_WIN32)
constexpr const char* where_to_get_graphviz =
    "install Graphviz from https://graphviz.org/download/ and add its bin folder to PATH";
#elif defined(__APPLE__)
constexpr const char* where_to_get_graphviz = "install Graphviz: brew install graphviz";
#else
constexpr const char* where_to_get_graphviz =
    "install the package 'graphviz': apt install graphviz on Debian and Ubuntu, dnf install "
    "graphviz on Fedora";
#endif

// The drawing dot makes of the graph, taken from its standard output: dot says nothing of a
// drawing it could not write, so the tool writes it.
std::string drawing(const std::string& dot_text, const std::string& output,
                    const std::string& format) {
  const program_result result = run_program({"dot", "-T" + format}, dot_text);
  if (!result.found) {
    throw failure("cannot draw " + output + ": Graphviz's 'dot' program was not found (" +
                  where_to_get_graphviz + "), or write DOT text with -o FILE.dot");
  }
  if (result.status != 0) {
    throw failure("cannot draw " + output + ": dot failed" +
                  (result.status > 0 ? " with exit status " + std::to_string(result.status)
                                     : std::string(" (ended by a signal)")));
  }
  if (result.output.empty()) throw failure("cannot draw " + output + ": dot gave no drawing");
  return result.output;
}

int run_graph(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("graph takes one FILE");
  const std::string output = args.value_or("output", "-");
  // Standard output has no name to take a format from and is treated as DOT text. The name is
  // checked before the input is read, so a wrong ending is a usage error whatever FILE holds.
  const std::string extension = output == "-" ? "dot" : extension_of(output);
  if (extension != "dot" && extension != "gv" && extension != "svg" && extension != "png" &&
      extension != "pdf") {
    throw usage_error("-o " + output + ": the name must end in .dot, .gv, .svg, .png or .pdf");
  }
  const input_file input(args.operands()[0]);
  const Ref root = read_document(input);
  const std::string text = dot_graph().text(root);
  if (output == "-") {
    write_data(text);
    return exit_success;
  }
  // The bytes are complete before the output file object is made, so a missing or failing dot ends
  // the command before OUT is opened for writing.
  const std::string bytes =
      extension == "dot" || extension == "gv" ? text : drawing(text, output, extension);
  output_file file(output, args.has("force"));
  file.write(bytes);
  file.commit();
  return exit_success;
}

const option_info graph_options[] = {
    {"output", 'o', 1, "OUT",
     "write to OUT: DOT text for .dot or .gv, a drawing for .svg, .png or .pdf (default: DOT on "
     "standard output)"},
    {"force", 'f', 0, "", "replace an OUT that is read-only or has other names (hard links)"},
};

}  // namespace

const command graph_command = {
    "graph",
    "draw the model as a Graphviz graph",
    "tavex graph FILE [-o OUT.dot|OUT.svg|OUT.png|OUT.pdf] [--force]",
    "Prints the model as a Graphviz graph: bodies and grounds as nodes, grouped in one\n"
    "cluster per subsystem; joints as edges from the body its base side connects to,\n"
    "to the body its follower side connects to, labelled with the joint's name, its\n"
    "kind and its primitives with their axes (a legend under the graph says which way\n"
    "the arrows go); ports as small round nodes. A side connected to nothing ends in a\n"
    "red dashed circle, on a red dashed edge. For .svg, .png and .pdf, Graphviz's\n"
    "'dot' program draws the graph (package 'graphviz').\n",
    graph_options,
    run_graph,
};

}  // namespace tavex::tool
