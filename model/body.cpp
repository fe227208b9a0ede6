/*
 * One constant table drives the reading, copying, writing and releasing of a body's own fields,
 * and yields the rows and infos handed to the host. The Block part is left to the base class,
 * which comes before these fields on construction and writing and after them on destruction.
 */
#include "model/body.hpp"

#include "core/field_description.hpp"
#include "model/frame.hpp"

namespace tavex {

namespace {
constexpr auto body_fields = std::tuple{
    leaf_field{"mass", &Body::mass},
    leaf_field{"massUnits", &Body::massUnits},
    leaf_field{"inertia", &Body::inertia},
    leaf_field{"inertiaUnits", &Body::inertiaUnits},
    leaf_field{"volume", &Body::volume},
    leaf_field{"volumeUnits", &Body::volumeUnits},
    leaf_field{"surfaceArea", &Body::surfaceArea},
    leaf_field{"surfaceAreaUnits", &Body::surfaceAreaUnits},
    list_field{"frames", &Body::frames, &make_default<Frame>, "Frame"},
    leaf_field{"geometryFileName", &Body::geometryFileName},
};
}  // namespace

// A body has no single-object slot to fill, so the member defaults are enough and construct_fields
// is not called.
Body::Body(tavex_base* parent) : element_kind(parent) {}

Body::Body(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, body_fields);
}

Body::Body(tavex_base* parent, const Body& source) : element_kind(parent, source) {
  copy_fields(source, *this, body_fields);
}

Body::~Body() {
  release_fields(*this, body_fields);
}

void Body::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, body_fields);
}

std::span<const property_row> Body::host_properties() {
  static constexpr auto rows = host_rows<body_fields>();
  return rows;
}

std::span<const field_info> Body::field_infos() {
  // The qualifier is needed: inside this member the plain name would find Body::field_infos
  // itself, not the template.
  static constexpr auto infos = tavex::field_infos<body_fields>();
  return infos;
}

}  // namespace tavex
