// The interactive view of a model: one HTML page that needs nothing but itself (no network,
// no other file), holding the drawing dot made of the model as SVG, with pan and zoom, a
// search box that finds bodies, grounds, ports and joints by name and highlights them, and
// a panel that shows an element's path and main properties on hover or click.
#pragma once

#include <string>

#include "frontend/path_finder.hpp"
#include "tools/front_end_layer.hpp"
#include "tools/graph/mechanism.hpp"

namespace tavex::tool {

// The page for the model, whose drawing `svg` was made of dot_text with ids; `title` names
// it (the file).
std::string graph_page(const mechanism& model, path_finder& paths, const std::string& svg,
                       const std::string& title);

}  // namespace tavex::tool
