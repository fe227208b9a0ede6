// A model object and everything it owns as JSON: one member per host property, by its host
// name, plus "class"; references to objects elsewhere in the document as paths.
#pragma once

#include "frontend/path_finder.hpp"
#include "runtime/runtime.hpp"
#include "tools/front_end_layer.hpp"
#include "tools/json_writer.hpp"

namespace tavex::tool {

void write_json(json_writer& out, const vornel::Ref& object, path_finder& paths);

}  // namespace tavex::tool
