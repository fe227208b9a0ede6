/*
 * Looks unit names and units properties up in two fixed tables and words the problem when a name
 * does not fit. The tables share the dimension strings: unit_dimension_of gives the one a property
 * calls for, and check_unit compares such a string with that of the unit found. Lookups go through
 * the tables in order, which suits their small size.
 */
#include "tools/check/units.hpp"

#include <algorithm>

#include "tools/check/diagnostic.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

namespace {

// SI units and the engineering units met in CAD exports, written as those tools write them.
constexpr unit_name units[] = {
    {"kg", "mass"},         {"g", "mass"},          {"mg", "mass"},
    {"t", "mass"},          {"lb", "mass"},         {"lbm", "mass"},
    {"oz", "mass"},         {"slug", "mass"},       {"m", "length"},
    {"cm", "length"},       {"mm", "length"},       {"um", "length"},
    {"km", "length"},       {"in", "length"},       {"ft", "length"},
    {"yd", "length"},       {"kg*m^2", "inertia"},  {"g*cm^2", "inertia"},
    {"g*mm^2", "inertia"},  {"kg*mm^2", "inertia"}, {"kg*cm^2", "inertia"},
    {"lb*in^2", "inertia"}, {"lb*ft^2", "inertia"}, {"slug*ft^2", "inertia"},
    {"m^2", "area"},        {"cm^2", "area"},       {"mm^2", "area"},
    {"in^2", "area"},       {"ft^2", "area"},       {"m^3", "volume"},
    {"cm^3", "volume"},     {"mm^3", "volume"},     {"l", "volume"},
    {"in^3", "volume"},     {"ft^3", "volume"},     {"rad", "angle"},
    {"deg", "angle"},
};

struct units_property {
  std::string_view property;
  const char* dimension;
};

// Each dimension here must be spelled as in the units table, or fitting units would be reported as
// being of another dimension.
constexpr units_property properties[] = {
    {"massUnits", "mass"},        {"inertiaUnits", "inertia"}, {"volumeUnits", "volume"},
    {"surfaceAreaUnits", "area"}, {"positionUnits", "length"}, {"orientationUnits", "angle"},
};

}  // namespace

std::span<const unit_name> known_units() {
  return units;
}

// The match is exact, case included, so "KG" is not found. The pointer leads into the constant
// table and stays valid while the program runs.
const unit_name* find_unit(std::string_view name) {
  auto it = std::find_if(std::begin(units), std::end(units),
                         [&](const unit_name& u) { return name == u.name; });
  return it == std::end(units) ? nullptr : &*it;
}

const char* unit_dimension_of(std::string_view property) {
  auto it = std::find_if(std::begin(properties), std::end(properties),
                         [&](const units_property& p) { return p.property == property; });
  return it == std::end(properties) ? nullptr : it->dimension;
}

// The dimension must not be null, so a null from unit_dimension_of has to be handled before
// calling this.
std::optional<unit_problem> check_unit(const std::string& name, const char* dimension) {
  if (name.empty()) return std::nullopt;
  const unit_name* known = find_unit(name);
  if (known == nullptr) {
    return unit_problem{warning::unknown_unit,
                        format_text(name) + " is no unit name the tool knows for " + dimension};
  }
  // Compares the text, not the pointers, so a dimension from elsewhere works too. "mm" given for a
  // mass is reported as a unit of length, not of mass.
  if (std::string_view(known->dimension) != dimension) {
    return unit_problem{warning::unit_dimension, format_text(name) + " is a unit of " +
                                                     known->dimension + ", not of " + dimension};
  }
  return std::nullopt;
}

}  // namespace tavex::tool
