// The unit names the tool knows, each with the kind of quantity it measures, and which
// property of a model names the unit of which kind of quantity.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavex::tool {

struct unit_name {
  const char* name;
  const char* dimension;  // "mass", "length", ...
};

// Every unit name known, grouped by dimension, in the order the help lists them.
std::span<const unit_name> known_units();

// The known unit of that name, or null.
const unit_name* find_unit(std::string_view name);

// The dimension a units property (massUnits, positionUnits, ...) names a unit of, or null
// for a property that names none.
const char* unit_dimension_of(std::string_view property);

// What is wrong with a unit name given for a quantity of that dimension: a name the tool
// does not know, or one of another dimension. Nothing for an empty name or a fitting one.
struct unit_problem {
  const char* warning;  // the warning's short name
  std::string message;
};
std::optional<unit_problem> check_unit(const std::string& name, const char* dimension);

}  // namespace tavex::tool
