// A model object and everything it owns as JSON: one member per host property, by its host
// name, plus "class"; references to objects elsewhere in the document as paths.
#pragma once

#include "front_end_layer.hpp"
#include "frontend/path_finder.hpp"
#include "json_writer.hpp"
#include "runtime/runtime.hpp"

namespace tavex::tool {

void write_json(json_writer& out, const vornel::Ref& object, path_finder& paths);

}  // namespace tavex::tool
