// tavex stats: what a model is made of, what it weighs, and how it hangs together in numbers.
#include <map>
#include <string>
#include <vector>

#include "command.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "frontend/object_walk.hpp"
#include "frontend/property.hpp"
#include "mechanism.hpp"
#include "output.hpp"
#include "value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// How many objects of each class the root and everything it owns hold.
std::map<std::string, std::size_t> class_counts(const Ref& root) {
  std::map<std::string, std::size_t> counts;
  // operator[] starts a new class at zero, so a class is listed only if at least one object has
  // it. The map keeps the printed list sorted by name.
  walk_owned(root, [&](const Ref& object) { ++counts[vornel::class_name(object.class_of())]; });
  return counts;
}

// Masses by their unit: units as the files give them, never converted.
using mass_by_unit = std::map<std::string, double>;

// Gives one term per unit in the map's order: 2.5 under "kg" and 1 under "lb" become "2.5 kg + 1
// lb (mixed units, not added)". An empty unit sorts first. written_form rounds each number to six
// significant digits.
std::string mass_text(const mass_by_unit& masses) {
  if (masses.empty()) return "no bodies";
  std::string text;
  for (const auto& [unit, mass] : masses) {
    if (!text.empty()) text += " + ";
    text += written_form(mass) + (unit.empty() ? " (no unit)" : " " + unit);
  }
  if (masses.size() > 1) text += " (mixed units, not added)";
  return text;
}

int run_stats(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("stats takes one FILE");
  const input_file input(args.operands()[0]);
  const Ref root = read_document(input);
  const mechanism m(root);

  std::string text = "objects:\n";
  const auto counts = class_counts(root);
  std::size_t width = 0;
  // The longest name sets the column: if it has 9 characters, a name of 4 gets 9 - 4 + 2 = 7
  // spaces. The subtraction is unsigned, so width must not be less than a name's length.
  for (const auto& [name, count] : counts) width = std::max(width, name.size());
  for (const auto& [name, count] : counts) {
    text += "  " + name + std::string(width - name.size() + 2, ' ') + std::to_string(count) + "\n";
  }

  // Each subsystem's mass holds its own bodies' and its nested subsystems'.
  const auto& subsystems = m.subsystems();
  std::vector<mass_by_unit> masses(subsystems.size());
  for (const auto& node : m.nodes()) {
    // none has to be ruled out before the subsystem is used as an index into masses.
    if (node.kind != "Body" || node.subsystem == mechanism::none) continue;
    const Value mass = vornel::get(node.object, "mass");
    const Value unit = vornel::get(node.object, "massUnits");
    // Anything but a matrix of a single number counts as 0. The unit's entry is still created
    // below, so the subsystem then shows 0 rather than "no bodies".
    const double value = mass.kind() == ValueKind::matrix && mass.as_matrix().real.size() == 1
                             ? mass.as_matrix().real[0]
                             : 0;
    masses[node.subsystem][unit.kind() == ValueKind::text ? unit.as_text() : ""] += value;
  }
  // Going from the last index to the first adds finished totals to the parent. This relies on
  // parents standing before their children: with root 0, child 1 and grandchild 2, the
  // grandchild's mass reaches 1 before 1 is added to 0.
  for (std::size_t s = subsystems.size(); s-- > 0;) {
    if (subsystems[s].parent == mechanism::none) continue;
    for (const auto& [unit, mass] : masses[s]) masses[subsystems[s].parent][unit] += mass;
  }
  text += "mass:\n";
  width = 11;  // "whole model"
  for (const auto& s : subsystems) width = std::max(width, s.path.size());
  mass_by_unit whole;
  for (std::size_t s = 0; s < subsystems.size(); ++s) {
    const std::string& path = subsystems[s].path.empty() ? "(root)" : subsystems[s].path;
    text += "  " + path + std::string(width - path.size() + 2, ' ') + mass_text(masses[s]) + "\n";
    // Subsystems without a parent already include all that is nested in them. A root with 1 kg of
    // its own and a child with 2 kg gives 3 kg, not 5.
    if (subsystems[s].parent == mechanism::none) {
      for (const auto& [unit, mass] : masses[s]) whole[unit] += mass;
    }
  }
  text += "  whole model" + std::string(width - 11 + 2, ' ') + mass_text(whole) + "\n";
  text += "loops: " + std::to_string(m.loops()) + "\n";
  text += "unconnected sides: " + std::to_string(m.unconnected_sides()) + "\n";
  write_display(text);
  return exit_success;
}

}  // namespace

// The description states the rules run_stats keeps for units and nesting, so the two must change
// together.
const command stats_command = {
    "stats",
    "count the model's objects, add up its masses",
    "tavex stats FILE",
    "Prints what the model in FILE is made of: the number of objects of each class;\n"
    "the mass of each subsystem (its bodies' and its nested subsystems') and of the\n"
    "whole model, in the units the file gives (masses in different units are listed\n"
    "side by side, not added); the number of loops the joints close, as 'tavex tree'\n"
    "finds them; and the number of joint sides connected to nothing.\n",
    {},
    run_stats,
};

}  // namespace tavex::tool
