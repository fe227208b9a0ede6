// The tool is written on the front-end layer: the layer's names are the tool's own.
#pragma once

namespace tavex::frontend {}

namespace tavex::tool {
using namespace tavex::frontend;
}  // namespace tavex::tool
