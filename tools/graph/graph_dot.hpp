// A mechanism as a Graphviz graph: bodies, grounds and ports as nodes, one cluster per
// subsystem, joints as edges from the node the base side leads to, to the node the
// follower side leads to. The layout follows the model's shape, so that a model of
// hundreds of bodies still gives a picture whose text can be read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/graph/mechanism.hpp"

namespace tavex::tool {

enum class graph_layout {
  automatic,  // the tree from top to bottom, wrapped where it grows too wide or too deep
  tree,       // the tree from top to bottom as it falls, nothing wrapped
  radial,     // the grounds in the middle, the tree around them (Graphviz's twopi)
  spring,     // a force-directed layout keeping the subsystems' clusters (Graphviz's fdp)
};

// The layout of that name (auto, tree, radial, spring), or nothing.
std::optional<graph_layout> layout_named(std::string_view name);

struct dot_options {
  graph_layout layout = graph_layout::automatic;
  // Each node "n<k>" and each joint's edge "e<j>" (its place among the mechanism's joints,
  // from 1) carries its name as its id, for a page that finds them in the drawing.
  bool ids = false;
};

// The node of each of the mechanism's nodes, in the DOT text: "n<k>", numbered from 1 in
// the order they are drawn (each subsystem's bodies, grounds and ports, then its inner
// subsystems).
std::vector<std::string> dot_node_ids(const mechanism& model);

std::string dot_text(const mechanism& model, const dot_options& options);

// A text as a DOT string: in double quotes, with quotes, backslashes and line ends escaped.
std::string dot_string(const std::string& text);

}  // namespace tavex::tool
