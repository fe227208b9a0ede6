#include "tools/model_json.hpp"

#include <optional>
#include <vector>

#include "frontend/property.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// An object held elsewhere (or referred to) as its path (by index, which scripts can follow
// through the arrays), or null when it is outside the document.
void write_path(json_writer& out, const Ref& held, path_finder& paths) {
  if (auto path = held ? paths.path_of(held, path_style::indices) : std::nullopt) {
    out.string(*path);
  } else {
    out.null();
  }
}

// A property's value other than objects.
void write_plain(json_writer& out, const property_info& property, const Value& value) {
  switch (value.kind()) {
    case ValueKind::text:
      out.string(value.as_text());
      return;
    case ValueKind::matrix: {
      const auto& numbers = value.as_matrix().real;
      if (property.kind == field_kind::real && numbers.size() == 1) {
        out.number(numbers[0]);
        return;
      }
      const vornel::Matrix& matrix = value.as_matrix();
      if (matrix.rows > 1 && matrix.columns > 1) {
        // Row by row, as the host's matrix shows it and as readers of JSON take nested
        // arrays; the host and the file hold it column by column.
        out.begin_array();
        for (int r = 0; r < matrix.rows; ++r) {
          std::vector<double> row;
          for (int c = 0; c < matrix.columns; ++c) {
            row.push_back(numbers[static_cast<std::size_t>(c * matrix.rows + r)]);
          }
          out.numbers(row);
        }
        out.end_array();
        return;
      }
      out.numbers(numbers);
      return;
    }
    default:
      out.null();
  }
}

// An object being written: its next property, and within a list property its next element.
struct open_object {
  Ref object;
  const std::vector<property_info>* properties;
  std::size_t next_property = 0;
  std::vector<Ref> elements;  // of the list being written
  std::size_t next_element = 0;
  bool in_list = false;
  bool reference = false;  // the list's elements are references
};

}  // namespace

void write_json(json_writer& out, const Ref& root, path_finder& paths) {
  // An object owned by its holder is written in full, in place; by a stack of its own, since
  // models nest deeper than a thread's stack would take.
  std::vector<open_object> open;
  auto begin = [&](const Ref& object) {
    out.begin_object();
    out.key("class");
    out.string(vornel::class_name(object.class_of()));
    open.push_back({object, &properties_of(object.class_of()), 0, {}, 0, false, false});
  };
  // What an object holds: begun in full when its holder owns it, else as its path.
  auto held = [&](const Ref& value, const Ref& owner, bool reference) {
    if (value && !reference && owned_by(value, owner)) {
      begin(value);
      return;
    }
    write_path(out, value, paths);
  };
  begin(root);
  while (!open.empty()) {
    open_object& top = open.back();
    if (top.in_list) {
      if (top.next_element < top.elements.size()) {
        const Ref element = top.elements[top.next_element++];
        held(element, top.object, top.reference);
      } else {
        top.in_list = false;
        top.elements.clear();
        out.end_array();
      }
      continue;
    }
    if (top.next_property == top.properties->size()) {
      out.end_object();
      open.pop_back();
      continue;
    }
    const property_info& property = (*top.properties)[top.next_property++];
    out.key(property.name);
    if (!property.kind) {
      out.null();
      continue;
    }
    Value value = vornel::get(top.object, property.name);
    if (value.kind() == ValueKind::handle) {
      const Ref owner = top.object;
      held(value.as_handle(), owner, property.kind == field_kind::reference);
    } else if (value.kind() == ValueKind::handles) {
      out.begin_array();
      top.elements = value.as_handles();
      top.next_element = 0;
      top.in_list = true;
      top.reference = property.kind == field_kind::reference;
    } else {
      write_plain(out, property, value);
    }
  }
}

}  // namespace tavex::tool
