// Walking a model through the host runtime, knowing no model class: an object's object and
// list properties lead to the objects it owns (a child is owned when its handle sits below
// the object's handle, as the module places it) or to objects it only refers to (a joint
// side's connection). Paths are written as the command-line tool writes them, from the
// object the walk starts at: subsystem.bodies[2].frames[0].position.
#pragma once

#include <functional>
#include <string>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

// A path and one more step: a property ("mass") or a list element (index from 0).
std::string path_with_property(const std::string& path, const std::string& property);
std::string path_with_index(const std::string& path, std::size_t index);

// Walks the object and everything it owns, depth first in the host's order of properties:
// an object's own properties are visited one after the other, and an owned object (each
// element of a list in turn) is walked whole where its property stands; a reference (a
// joint side's connection) leads nowhere, and neither does an object or list property that
// cannot be read. With a twin (the same model read back from its document, or an empty
// Ref), each value property is handed to `value` (with the path of its object and its name)
// together with the twin's object in the same place (an empty Ref where the twin has none).
using value_visit = std::function<void(const std::string& object_path, const std::string& property,
                                       const vornel::Ref& object, const vornel::Ref& twin)>;
void walk_values(const vornel::Ref& start, const vornel::Ref& twin, const value_visit& value);

}  // namespace tavex::frontend
