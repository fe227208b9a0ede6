// Values that read as written but cannot describe a physical body or frame: a negative mass,
// an inertia that is not symmetric positive semi-definite, an orientation that is not a
// rotation. Checked by property name, on the numbers as the file holds them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavex::tool {

struct physical_problem {
  const char* name;  // the warning's short name
  std::string message;
};

// A value an object of a class needs to describe anything: missing or all zero, it is
// reported under the warning's name.
struct required_value {
  const char* class_name;
  const char* property;
  const char* warning;
  const char* message;  // about the property, when missing or all zero
};
std::span<const required_value> required_values();

// True when the property's values are checked here.
bool physically_checked(std::string_view property);

// What is wrong with the numbers of a property (a 3 x 3 matrix in file order, column by
// column), or nothing. orientation_type: the frame's orientationType, named in the message
// about its orientation.
std::optional<physical_problem> check_physical(std::string_view property,
                                               const std::vector<double>& numbers,
                                               const std::string& orientation_type);

}  // namespace tavex::tool
