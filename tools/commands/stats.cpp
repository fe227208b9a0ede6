// tavex stats: what a model is made of, what it weighs, and how it hangs together in numbers.
#include <map>
#include <string>
#include <vector>

#include "frontend/object_walk.hpp"
#include "frontend/property.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/graph/mechanism.hpp"
#include "tools/json_writer.hpp"
#include "tools/output.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// How many objects of each class the root and everything it owns hold.
std::map<std::string, std::size_t> class_counts(const Ref& root) {
  // A class gets its entry when its first object is met, operator[] starting it at 0, so a class
  // without objects is absent rather than listed as 0. The map keeps the names sorted, and both
  // output forms list them in that order.
  std::map<std::string, std::size_t> counts;
  walk_owned(root, [&](const Ref& object) { ++counts[vornel::class_name(object.class_of())]; });
  return counts;
}

// Masses by their unit: units as the files give them, never converted.
using mass_by_unit = std::map<std::string, double>;

// Joins one sum per unit in the map's order: 5 under "g" and 2 under "kg" give "5 g + 2 kg (mixed
// units, not added)". An empty unit sorts first and reads "(no unit)"; it counts as a unit of its
// own, so it too brings the closing remark when another unit is present.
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

// What stats reports, found once and then printed as text or as JSON.
struct model_stats {
  std::map<std::string, std::size_t> counts;
  // Runs parallel to masses: the same index means the same subsystem in both.
  std::vector<std::string> subsystem_paths;
  std::vector<mass_by_unit> masses;  // one per subsystem
  // Summed from the subsystems without a parent only, since their sums already hold the nested
  // ones.
  mass_by_unit whole;
  std::size_t loops = 0;
  std::size_t unconnected_sides = 0;
};

// Works in three passes that must keep their order: each body's mass goes to its own subsystem,
// then each subsystem's sum goes to its parent, then the top sums make the whole. The counts come
// from a separate walk of the owned objects, not from the mechanism.
model_stats gather(const Ref& root) {
  const mechanism m(root);
  model_stats found;
  found.counts = class_counts(root);
  // Each subsystem's mass holds its own bodies' and its nested subsystems'.
  const auto& subsystems = m.subsystems();
  // Sized before the loop below, which indexes it by subsystem. A subsystem with no bodies keeps
  // an empty map, which is printed as "no bodies".
  found.masses.resize(subsystems.size());
  for (const auto& node : m.nodes()) {
    // The nodes include grounds and ports, which carry no mass here. A body outside any subsystem
    // is passed over too, as none is no index into masses; it adds to no sum, the whole model's
    // included.
    if (node.kind != "Body" || node.subsystem == mechanism::none) continue;
    const Value mass = vornel::get(node.object, "mass");
    const Value unit = vornel::get(node.object, "massUnits");
    // Only a matrix of exactly one element is taken as a mass; anything else counts as 0. The
    // unit's entry is still made below, so such a body shows as 0 in its unit and not as "no
    // bodies".
    const double value = mass.kind() == ValueKind::matrix && mass.as_matrix().real.size() == 1
                             ? mass.as_matrix().real[0]
                             : 0;
    found.masses[node.subsystem][unit.kind() == ValueKind::text ? unit.as_text() : ""] += value;
  }
  // Runs from the last subsystem to the first and relies on a parent standing before its children
  // in the list: a sum is then complete before it is passed up. With 2 inside 1 inside 0, 3 kg in
  // subsystem 2 reaches 1 and then 0. The test comes before the decrement, so the unsigned index
  // ends at 0 without wrapping, and an empty list runs no round.
  for (std::size_t s = subsystems.size(); s-- > 0;) {
    if (subsystems[s].parent == mechanism::none) continue;
    for (const auto& [unit, mass] : found.masses[s]) {
      found.masses[subsystems[s].parent][unit] += mass;
    }
  }
  for (std::size_t s = 0; s < subsystems.size(); ++s) {
    found.subsystem_paths.push_back(subsystems[s].path);
    // Nested subsystems are left out here because their masses were passed up already. A parent
    // with 3 kg of its own and a child with 2 kg holds 5, and the whole is 5, not 7.
    if (subsystems[s].parent == mechanism::none) {
      for (const auto& [unit, mass] : found.masses[s]) found.whole[unit] += mass;
    }
  }
  found.loops = m.loops();
  found.unconnected_sides = m.unconnected_sides();
  return found;
}

std::string stats_text(const model_stats& found) {
  std::string text = "objects:\n";
  std::size_t width = 0;
  for (const auto& [name, count] : found.counts) width = std::max(width, name.size());
  for (const auto& [name, count] : found.counts) {
    text += "  " + name + std::string(width - name.size() + 2, ' ') + std::to_string(count) + "\n";
  }
  text += "mass:\n";
  // Also the least width, so that no padding below can go under zero and wrap: the last line
  // subtracts 11, and "(root)", which stands for an empty path measured as 0, needs 6.
  width = 11;  // "whole model"
  for (const std::string& path : found.subsystem_paths) width = std::max(width, path.size());
  for (std::size_t s = 0; s < found.subsystem_paths.size(); ++s) {
    // The two arms differ in type, so the conditional makes a new string, and binding it to this
    // const reference keeps it alive to the end of the round.
    const std::string& path =
        found.subsystem_paths[s].empty() ? "(root)" : found.subsystem_paths[s];
    text +=
        "  " + path + std::string(width - path.size() + 2, ' ') + mass_text(found.masses[s]) + "\n";
  }
  text += "  whole model" + std::string(width - 11 + 2, ' ') + mass_text(found.whole) + "\n";
  text += "loops: " + std::to_string(found.loops) + "\n";
  text += "unconnected sides: " + std::to_string(found.unconnected_sides) + "\n";
  return text;
}

// Masses as an array of {"mass", "unit"}, one per unit in the order text lists them; a body
// without a unit counts under null.
void write_masses(json_writer& out, const mass_by_unit& masses) {
  out.begin_array();
  for (const auto& [unit, mass] : masses) {
    out.begin_object();
    out.key("mass");
    out.number(mass);
    out.key("unit");
    unit.empty() ? out.null() : out.string(unit);
    out.end_object();
  }
  out.end_array();
}

// Writes the same figures as the text, but a subsystem's path as it is: an empty one stays an
// empty string and is not replaced by "(root)".
void write_stats_json(const model_stats& found) {
  json_writer out;
  out.begin_object();
  out.key("objects");
  out.begin_object();
  for (const auto& [name, count] : found.counts) {
    out.key(name);
    // A double holds whole numbers exactly up to 2^53, far above what a model in memory could
    // count.
    out.number(static_cast<double>(count));
  }
  out.end_object();
  out.key("subsystems");
  out.begin_array();
  for (std::size_t s = 0; s < found.subsystem_paths.size(); ++s) {
    out.begin_object();
    out.key("path");
    out.string(found.subsystem_paths[s]);
    out.key("masses");
    write_masses(out, found.masses[s]);
    out.end_object();
  }
  out.end_array();
  out.key("masses");
  write_masses(out, found.whole);
  out.key("loops");
  out.number(static_cast<double>(found.loops));
  out.key("unconnectedSides");
  out.number(static_cast<double>(found.unconnected_sides));
  out.end_object();
  out.finish();
}

int run_stats(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("stats takes one FILE");
  const input_file input(args.operands()[0]);
  // The result holds only strings and numbers and no Ref, so neither form of output needs the root
  // once gather has returned.
  const model_stats found = gather(read_document(input));
  if (args.has("json")) {
    write_stats_json(found);
  } else {
    write_display(stats_text(found));
  }
  return exit_success;
}

const option_info stats_options[] = {
    {"json", 0, 0, "", "print the counts, masses and numbers as JSON instead"},
};

}  // namespace

const command stats_command = {
    "stats",
    "count the model's objects, add up its masses",
    "tavex stats [--json] FILE",
    "Prints what the model in FILE is made of: the number of objects of each class;\n"
    "the mass of each subsystem (its bodies' and its nested subsystems') and of the\n"
    "whole model, in the units the file gives (masses in different units are listed\n"
    "side by side, not added); the number of loops the joints close, as 'tavex tree'\n"
    "finds them; and the number of joint sides connected to nothing.\n\n"
    "With --json, prints the same as data: \"objects\" maps each class to its count;\n"
    "\"subsystems\" holds each subsystem's \"path\" and \"masses\", \"masses\" the whole\n"
    "model's, each an array of {\"mass\", \"unit\"}, one per unit (null for bodies\n"
    "with no unit), the sums as computed rather than in the text's six digits; then\n"
    "\"loops\" and \"unconnectedSides\".\n",
    stats_options,
    run_stats,
};

}  // namespace tavex::tool
