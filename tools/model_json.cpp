#include "model_json.hpp"

#include "frontend/property.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// An object owned by owner is written in full; one referred to (or held elsewhere) as its
// path (by index, which scripts can follow through the arrays), or null when it is outside
// the document.
void write_held(json_writer& out, const Ref& held, const Ref& owner, bool reference,
                path_finder& paths) {
  if (!held) {
    out.null();
  } else if (!reference && owned_by(held, owner)) {
    write_json(out, held, paths);
  } else if (auto path = paths.path_of(held, path_style::indices)) {
    out.string(*path);
  } else {
    out.null();
  }
}

}  // namespace

void write_json(json_writer& out, const Ref& object, path_finder& paths) {
  out.begin_object();
  out.key("class");
  out.string(vornel::class_name(object.class_of()));
  for (const property_info& property : properties_of(object.class_of())) {
    out.key(property.name);
    if (property.kind == property_kind::other) {
      out.null();
      continue;
    }
    const Value value = vornel::get(object, property.name);
    switch (value.kind()) {
      case ValueKind::empty:
        out.null();
        break;
      case ValueKind::text:
        out.string(value.as_text());
        break;
      case ValueKind::matrix: {
        const auto& numbers = value.as_matrix().real;
        if (property.kind == property_kind::real && numbers.size() == 1) {
          out.number(numbers[0]);
          break;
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
          break;
        }
        out.numbers(numbers);
        break;
      }
      case ValueKind::handle:
        write_held(out, value.as_handle(), object, property.reference, paths);
        break;
      case ValueKind::handles:
        out.begin_array();
        for (const Ref& element : value.as_handles()) {
          write_held(out, element, object, property.reference, paths);
        }
        out.end_array();
        break;
    }
  }
  out.end_object();
}

}  // namespace tavex::tool
