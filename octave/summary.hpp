// The short text disp() shows for a wrapper object: its class, each property with a brief
// form of its value, and its methods.
#pragma once

#include <string>
#include <vector>

#include "frontend/property.hpp"
#include "runtime/runtime.hpp"

namespace tavex_octave {

using tavex::frontend::object_text;

// One line per element of a list (the first ones of a long list): {2} Body "link1".
std::string list_summary(const std::vector<vornel::Ref>& elements, const std::string& indent);

// Never throws for a property that cannot be read: its line says why instead.
std::string summary(const vornel::Ref& object, const std::string& octave_class);

}  // namespace tavex_octave
