/*
 * Adds a frame name and an axis to a KVObject, with primitive_fields as the one table behind
 * reading, copying, writing and the host's view of them.
 */
#include "model/primitive.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
constexpr auto primitive_fields = std::tuple{
    leaf_field{"referenceFrame", &Primitive::referenceFrame},
    leaf_field{"axis", &Primitive::axis},
};
}  // namespace

// Calls no field helper: the member initializers already give an empty name and the axis 0, 0, 0.
Primitive::Primitive(tavex_base* parent) : element_kind(parent) {}

Primitive::Primitive(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, primitive_fields);
}

Primitive::Primitive(tavex_base* parent, const Primitive& source) : element_kind(parent, source) {
  copy_fields(source, *this, primitive_fields);
}

// Inherited fields come before the class's own, the order in which the reader constructor takes
// them.
void Primitive::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_fields(writer, *this, primitive_fields);
}

std::span<const property_row> Primitive::host_properties() {
  static constexpr auto rows = host_rows<primitive_fields>();
  return rows;
}

std::span<const field_info> Primitive::field_infos() {
  static constexpr auto infos = tavex::field_infos<primitive_fields>();
  return infos;
}

}  // namespace tavex
