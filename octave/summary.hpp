// The short text disp() shows for a wrapper object: its class, each property with a brief
// form of its value, and its methods.
#pragma once

#include <string>

#include "runtime/runtime.hpp"

namespace tavex_octave {

// Never throws for a property that cannot be read: its line says why instead.
std::string summary(const vornel::Ref& object, const std::string& octave_class);

}  // namespace tavex_octave
