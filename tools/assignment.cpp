#include "tools/assignment.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "runtime/quoted.hpp"
#include "tools/check/physical_checks.hpp"
#include "tools/check/units.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

path_assignment split_change(const std::string& operand) {
  if (std::optional<path_assignment> change = split_assignment(operand)) return *change;
  throw usage_error(vornel::quoted(operand) + " is not PATH=VALUE");
}

std::vector<path_assignment> split_changes(const std::vector<std::string>& operands,
                                           std::size_t first) {
  std::vector<path_assignment> changes;
  for (std::size_t i = first; i < operands.size(); ++i) {
    changes.push_back(split_change(operands[i]));
    // Run for its check alone; the path is kept as text and resolved again in assign.
    parse_path(changes.back().path);
  }
  return changes;
}

namespace {

// A value no body or frame can have is written as given, as the user may mean to mend it
// by a later change, but said at once rather than at the next check; so is a unit name
// that names no unit of its quantity.
void check_set_value(const path_target& target, const std::vector<double>& numbers,
                     const std::string& shown) {
  if (!physically_checked(target.property.name)) return;
  const KDClass* cls = target.owner.class_of();
  for (const required_value& need : required_values()) {
    if (cls != nullptr && target.property.name == need.property &&
        std::string_view(cls->getName()) == need.class_name &&
        std::all_of(numbers.begin(), numbers.end(), [](double x) { return x == 0; })) {
      print_warning(shown + ": " + need.message + " [-W" + need.warning + "]");
      return;
    }
  }
  std::string orientation_type;
  if (target.property.name == "orientation") {
    try {
      const Value type = vornel::get(target.owner, "orientationType");
      if (type.kind() == ValueKind::text) orientation_type = type.as_text();
    } catch (const vornel::Error&) {
      // An owner without an orientationType is named with an empty one.
    }
  }
  if (auto problem = check_physical(target.property.name, numbers, orientation_type)) {
    print_warning(shown + ": " + problem->message + " [-W" + problem->name + "]");
  }
}

void assign_one(const path_target& target, const std::string& path, const Ref& root,
                const path_assignment& change, const std::string& shown, connection_record* taken,
                bool force) {
  if (target.element) {
    throw failure(shown +
                  ": names an element of a list, not a property; set one of "
                  "the element's properties");
  }
  // A change the file cannot hold would be written as no change at all.
  if (!target.host_only.empty()) {
    const std::string what = target.host_only == path ? "the property" : target.host_only;
    throw failure(shown + ": " + what +
                  " is kept by the host only and never written to a file; the file would not "
                  "change");
  }
  if (!target.property.kind) throw failure(shown + ": the tool cannot set this property");
  Value value;
  switch (*target.property.kind) {
    case field_kind::text:
    case field_kind::real:
    case field_kind::reals:
      if (auto rows = host_value_from_json(change.value, target.property)) {
        value = std::move(*rows);
      } else {
        const std::vector<value_item> items = parse_values(change.value);
        for (const value_item& item : items) {
          if (item.fit == frontend::literal_fit::fits || force) continue;
          throw failure(shown + ": " + item.unheld_literal +
                        (item.fit == frontend::literal_fit::beyond_range
                             ? " is beyond the range of a real and would be an infinity "
                               "(written 1e999)"
                             : " is not 0 but too small for a real, and would be 0") +
                        "; --force sets it so");
        }
        value = host_value(items, target.property);
      }
      break;
    case field_kind::object:
    case field_kind::reference: {
      // An object is given by its path: an owned object then becomes a copy of it, a
      // reference refers to it.
      const path_target source = resolve_path(root, change.value);
      if (source.value.kind() != ValueKind::handle || !source.value.as_handle()) {
        throw failure(shown + ": " + vornel::quoted(change.value) + " names no object");
      }
      value = source.value;
      // An owned object is replaced, and leaves the document with everything in it.
      if (taken != nullptr && target.value.kind() == ValueKind::handle &&
          owned_by(target.value.as_handle(), target.owner)) {
        taken->taken_out(root, target.value.as_handle());
      }
      break;
    }
    case field_kind::list:
      throw failure(shown + ": a list cannot be set; set the properties of its elements");
  }
  try {
    vornel::set(target.owner, target.property.name, value);
  } catch (const vornel::Error& e) {
    throw failure(shown + ": " + e.what());
  }
  if (value.kind() == ValueKind::matrix) {
    for (double number : value.as_matrix().real) {
      if (!std::isnan(number) && !file_keeps(number)) {
        print_warning(shown + ": the file holds six significant digits: " + format_real(number) +
                      " is written as " + written_form(number));
      }
    }
    check_set_value(target, value.as_matrix().real, shown);
  } else if (const char* dimension = unit_dimension_of(target.property.name);
             dimension != nullptr && value.kind() == ValueKind::text) {
    if (auto problem = check_unit(value.as_text(), dimension)) {
      print_warning(shown + ": " + problem->message + " [-W" + problem->warning + "]");
    }
  }
}

}  // namespace

void assign(path_resolver& paths, const Ref& root, const path_assignment& change,
            const std::string& shown, connection_record* taken, bool force) {
  for (const path_match& match : paths.resolve_all(change.path)) {
    assign_one(match.target, match.path, root, change, shown + match.path, taken, force);
    // A new name, or an object replaced with everything under it, changes what the lists
    // on later paths hold.
    if (match.target.property.name == "name" || holds_one_object(match.target.property)) {
      paths.forget();
    }
  }
}

}  // namespace tavex::tool
