#include "tools/graph/graph_dot.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/host_module.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

namespace {

constexpr std::size_t none = mechanism::none;

// A node with more leaves than this below it in one subsystem has them drawn in rows, and so
// does a subsystem with more nodes than this that no joint touches: dot puts them all side
// by side otherwise, a picture wider than any bitmap.
constexpr std::size_t widest_row = 16;
// About how much room dot gives one node across, and one step of the tree down, with the
// joints' labels (inches). Used only for the ratio of the two.
constexpr double column_width = 1.8;
constexpr double rank_height = 1.5;
// A tree drawn more than this many times as high as wide is folded into columns, when it
// is more than this many steps deep: a small one reads well as it falls.
constexpr double tallest = 2.0;
constexpr std::size_t deepest_unfolded = 24;

std::string label_of(const std::string& name, const std::string& kind) {
  return name.empty() ? kind : name;
}

// How many in a row, for many leaves: about as many rows as columns in the picture.
std::size_t row_length(std::size_t count) {
  const auto fitting = static_cast<std::size_t>(std::ceil(std::sqrt(1.2 * double(count))));
  return std::max(widest_row, fitting);
}

// How the automatic layout changes the plain tree.
struct wrapping {
  struct bus {
    std::size_t subsystem;
    std::size_t parent;  // the node the joints start from
    std::size_t row;     // 0 for the first
  };
  std::vector<bus> buses;
  std::vector<std::size_t> bus_of_joint;  // per joint: its bus, or none
  std::vector<bool> folded;               // per joint: an edge that starts a new column
  std::vector<std::pair<std::size_t, std::size_t>> stacked;  // node above node, unseen
  // The first nodes of two columns of a folded tree, the one left of the other, unseen.
  std::vector<std::pair<std::size_t, std::size_t>> side_by_side;
};

wrapping wrap(const mechanism& model) {
  const auto& nodes = model.nodes();
  const auto& joints = model.joints();
  wrapping plan;
  plan.bus_of_joint.assign(joints.size(), none);
  plan.folded.assign(joints.size(), false);

  // The tree the walks make: each node's depth, the joint that reaches it, its children.
  std::vector<std::size_t> depth(nodes.size(), 0), reached_by(nodes.size(), none),
      parent(nodes.size(), none);
  std::vector<std::vector<std::size_t>> children(nodes.size());
  for (const auto* steps : {&model.from_grounds(), &model.unreached()}) {
    for (const mechanism::step& s : *steps) {
      if (s.node == none || s.closes_loop) continue;
      depth[s.node] = s.depth;
      if (s.joint == none) continue;
      const mechanism::joint& j = joints[s.joint];
      reached_by[s.node] = s.joint;
      parent[s.node] = s.reversed ? j.follower : j.base;
      children[parent[s.node]].push_back(s.node);
    }
  }

  // Many leaves below one node: rows of them, each hanging from a point of its own.
  std::vector<bool> in_rows(nodes.size(), false);
  std::size_t deepest = 0;
  std::map<std::size_t, std::size_t> width;  // nodes at each depth
  for (std::size_t parent = 0; parent < nodes.size(); ++parent) {
    std::map<std::size_t, std::vector<std::size_t>> leaves;  // by subsystem
    for (std::size_t child : children[parent]) {
      if (children[child].empty()) leaves[nodes[child].subsystem].push_back(child);
    }
    for (const auto& [subsystem, group] : leaves) {
      if (group.size() <= widest_row) continue;
      const std::size_t length = row_length(group.size());
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (i % length == 0) plan.buses.push_back({subsystem, parent, i / length});
        plan.bus_of_joint[reached_by[group[i]]] = plan.buses.size() - 1;
        in_rows[group[i]] = true;
      }
      width[depth[parent] + 1] += length;
      deepest = std::max(deepest, depth[parent] + 2 * ((group.size() - 1) / length + 1));
    }
  }

  // Many nodes no joint touches: rows of them too.
  std::vector<bool> touched(nodes.size(), false);
  for (const mechanism::joint& j : joints) {
    if (j.base != none) touched[j.base] = true;
    if (j.follower != none) touched[j.follower] = true;
  }
  std::map<std::size_t, std::vector<std::size_t>> alone;  // by subsystem
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (!touched[n]) alone[nodes[n].subsystem].push_back(n);
  }
  for (const auto& [subsystem, group] : alone) {
    if (group.size() <= widest_row) continue;
    const std::size_t length = row_length(group.size());
    for (std::size_t i = 0; i + length < group.size(); ++i) {
      plan.stacked.emplace_back(group[i], group[i + length]);
    }
    for (std::size_t n : group) in_rows[n] = true;
    width[0] += length;
    deepest = std::max(deepest, (group.size() - 1) / length);
  }

  // A tree far higher than wide: folded into columns side by side, each edge into the
  // first node of a column left out of the ranking.
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (in_rows[n]) continue;
    ++width[depth[n]];
    deepest = std::max(deepest, depth[n]);
  }
  std::size_t widest = 1;
  for (const auto& [at, count] : width) widest = std::max(widest, count);
  const double ratio =
      rank_height * double(deepest + 1) / (column_width * static_cast<double>(widest));
  if (ratio > tallest && deepest > deepest_unfolded) {
    const auto columns = static_cast<std::size_t>(std::lround(std::sqrt(ratio)));
    const std::size_t length = (deepest + 1 + columns - 1) / columns;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (in_rows[n] || reached_by[n] == none || depth[n] % length != 0) continue;
      plan.folded[reached_by[n]] = true;
      // The columns read from left to right: each column's first node stands right of the
      // first node of the column before it.
      const std::size_t before = depth[n] == length ? 1 : depth[n] - length;
      std::size_t head = n;
      while (head != none && depth[head] > before) head = parent[head];
      if (head != none && head != n && nodes[head].subsystem == nodes[n].subsystem) {
        plan.side_by_side.emplace_back(head, n);
      }
    }
  }
  return plan;
}

enum class node_group { body, ground, port };

node_group group_of(const mechanism::node& n) {
  if (is_instance(n.object, "Ground")) return node_group::ground;
  if (is_instance(n.object, "Port")) return node_group::port;
  return node_group::body;
}

// The nodes of each subsystem in the order they are drawn: bodies, grounds, ports.
struct drawing_order {
  std::vector<node_group> groups;            // per node
  std::vector<std::vector<std::size_t>> of;  // per subsystem
  explicit drawing_order(const mechanism& model) : of(model.subsystems().size()) {
    const auto& nodes = model.nodes();
    for (const mechanism::node& n : nodes) groups.push_back(group_of(n));
    for (node_group group : {node_group::body, node_group::ground, node_group::port}) {
      for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (groups[n] == group) of[nodes[n].subsystem].push_back(n);
      }
    }
  }
};

class dot_writer {
 public:
  dot_writer(const mechanism& model, const dot_options& options)
      : model_(model), options_(options), order_(model), ids_(dot_node_ids(model)) {
    if (options.layout == graph_layout::automatic) {
      plan_ = wrap(model);
    } else {
      plan_.bus_of_joint.assign(model.joints().size(), none);
      plan_.folded.assign(model.joints().size(), false);
    }
  }

  std::string text() {
    out_ =
        "digraph model {\n  graph [fontname=\"Helvetica\"];\n  node [shape=box, "
        "fontname=\"Helvetica\"];\n"
        "  edge [fontname=\"Helvetica\", fontsize=10];\n";
    layout_attributes();
    clusters();
    for (std::size_t j = 0; j < model_.joints().size(); ++j) edge(j);
    for (std::size_t b = 0; b < plan_.buses.size(); ++b) {
      const wrapping::bus& bus = plan_.buses[b];
      out_ += "  " + ids_[bus.parent] + " -> b" + std::to_string(b + 1) +
              " [arrowhead=none, minlen=" + std::to_string(1 + 2 * bus.row) + "];\n";
    }
    for (const auto& [above, below] : plan_.stacked) {
      out_ += "  " + ids_[above] + " -> " + ids_[below] + " [style=invis];\n";
    }
    std::string legend =
        "An arrow goes from the body a joint's base side connects to, to the body its follower "
        "side connects to. A red dashed end: a side connected to nothing.";
    if (!plan_.buses.empty()) legend += " A dot: where the joints of one body to many branch.";
    out_ += "  label=" + dot_string(legend) + ";\n  labelloc=b;\n  fontsize=10;\n";
    out_ += "}\n";
    return out_;
  }

 private:
  void layout_attributes() {
    if (options_.layout == graph_layout::radial) {
      out_ += "  layout=twopi;\n  ranksep=1.5;\n  overlap=false;\n";
      const auto ground = std::find(order_.groups.begin(), order_.groups.end(), node_group::ground);
      if (ground != order_.groups.end()) {
        out_ += "  root=" + ids_[static_cast<std::size_t>(ground - order_.groups.begin())] + ";\n";
      }
    } else if (options_.layout == graph_layout::spring) {
      out_ += "  layout=fdp;\n  overlap=false;\n";
    }
  }

  // One cluster per subsystem, nested as the subsystems are; the subsystems come in the
  // order of a walk from the top, each after the one holding it.
  void clusters() {
    const auto& subsystems = model_.subsystems();
    std::vector<std::size_t> open;
    for (std::size_t s = 0; s < subsystems.size(); ++s) {
      while (!open.empty() && open.back() != subsystems[s].parent) close(open);
      const std::string pad = padding(open.size() + 1);
      out_ += pad + "subgraph cluster_" + std::to_string(s + 1) + " {\n";
      out_ += pad + "  label=" +
              dot_string(label_of(subsystems[s].name,
                                  vornel::class_name(subsystems[s].object.class_of()))) +
              ";\n";
      open.push_back(s);
      nodes_of(s, pad + "  ");
    }
    while (!open.empty()) close(open);
  }

  void close(std::vector<std::size_t>& open) {
    out_ += padding(open.size()) + "}\n";
    open.pop_back();
  }

  static std::string padding(std::size_t depth) { return std::string(2 * depth, ' '); }

  void nodes_of(std::size_t subsystem, const std::string& pad) {
    const auto& nodes = model_.nodes();
    for (std::size_t n : order_.of[subsystem]) {
      const std::string label = dot_string(label_of(nodes[n].name, nodes[n].kind));
      std::string attributes;
      if (order_.groups[n] == node_group::port) {
        attributes =
            "label=\"\", xlabel=" + label + ", shape=circle, fixedsize=true, width=0.2, fontsize=9";
      } else {
        attributes = "label=" + label;
        if (order_.groups[n] == node_group::ground) {
          attributes += ", style=filled, fillcolor=\"#d9d9d9\"";
        }
      }
      if (options_.ids) attributes += ", id=\"" + ids_[n] + "\"";
      out_ += pad + ids_[n] + " [" + attributes + "];\n";
    }
    for (const auto& [left, right] : plan_.side_by_side) {
      if (nodes[left].subsystem != subsystem) continue;
      out_ += pad + "{rank=same; " + ids_[left] + " -> " + ids_[right] + " [style=invis];}\n";
    }
    for (std::size_t b = 0; b < plan_.buses.size(); ++b) {
      if (plan_.buses[b].subsystem != subsystem) continue;
      out_ += pad + "b" + std::to_string(b + 1) + " [shape=point, width=0.08, label=\"\"];\n";
    }
  }

  // The node a joint side leads to; a small mark of its own when it leads nowhere.
  std::string end_of(std::size_t joint, std::size_t node, const char* which) {
    if (node != none) return ids_[node];
    const std::string id = "u" + std::to_string(++loose_ends_);
    out_ += "  " + id +
            " [shape=circle, style=dashed, color=red, fontcolor=red, fontsize=9, width=0.15, "
            "fixedsize=true, label=\"\", xlabel=" +
            dot_string(std::string(which) + " not connected") + ", tooltip=" +
            dot_string(label_of(model_.joints()[joint].name, model_.joints()[joint].kind) + " " +
                       which + ": not connected") +
            "];\n";
    return id;
  }

  void edge(std::size_t j) {
    const mechanism::joint& joint = model_.joints()[j];
    std::string from = end_of(j, joint.base, "base");
    std::string to = end_of(j, joint.follower, "follower");
    const bool loose = joint.base == none || joint.follower == none;
    std::string label = joint.name.empty() ? joint.kind : joint.name + "\n" + joint.kind;
    for (const mechanism::primitive& primitive : joint.primitives) {
      std::string line = primitive.name.empty() ? "primitive" : primitive.name;
      if (!primitive.axis.empty()) line += " axis " + format_numbers(primitive.axis);
      label += "\n" + line;
    }
    std::string attributes = "label=" + dot_string(label);
    if (loose) attributes += ", style=dashed, color=red";
    if (const std::size_t bus = plan_.bus_of_joint[j]; bus != none) {
      // The edge leaves from its row's point; it still points from base to follower.
      const std::string point = "b" + std::to_string(bus + 1);
      if (plan_.buses[bus].parent == joint.base) {
        from = point;
      } else {
        to = from;
        from = point;
        attributes += ", dir=back";
      }
    }
    if (plan_.folded[j]) attributes += ", constraint=false";
    if (options_.ids) attributes += ", id=\"e" + std::to_string(j + 1) + "\"";
    out_ += "  " + from + " -> " + to + " [" + attributes + "];\n";
  }

  const mechanism& model_;
  dot_options options_;
  drawing_order order_;
  std::vector<std::string> ids_;
  wrapping plan_;
  std::string out_;
  int loose_ends_ = 0;
};

}  // namespace

std::optional<graph_layout> layout_named(std::string_view name) {
  if (name == "auto") return graph_layout::automatic;
  if (name == "tree") return graph_layout::tree;
  if (name == "radial") return graph_layout::radial;
  if (name == "spring") return graph_layout::spring;
  return std::nullopt;
}

std::vector<std::string> dot_node_ids(const mechanism& model) {
  std::vector<std::string> ids(model.nodes().size());
  std::size_t next = 0;
  for (const std::vector<std::size_t>& nodes : drawing_order(model).of) {
    for (std::size_t n : nodes) ids[n] = "n" + std::to_string(++next);
  }
  return ids;
}

std::string dot_text(const mechanism& model, const dot_options& options) {
  return dot_writer(model, options).text();
}

std::string dot_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace tavex::tool
