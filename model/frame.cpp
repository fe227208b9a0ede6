/*
 * Reads, copies and writes a frame's position and orientation, with the texts that qualify them,
 * from one table. The port and the other inherited parts are left to Connectable, whose
 * constructor or write runs first.
 */
#include "model/frame.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
// Wrapping an entry in host_only keeps it out of the file but not out of copies: a frame read from
// a file starts with an empty show, while a copy takes the source's text.
constexpr auto frame_fields = std::tuple{
    leaf_field{"position", &Frame::position},
    leaf_field{"positionOrigin", &Frame::positionOrigin},
    leaf_field{"positionReferenceFrame", &Frame::positionReferenceFrame},
    leaf_field{"positionUnits", &Frame::positionUnits},
    leaf_field{"orientation", &Frame::orientation},
    leaf_field{"orientationType", &Frame::orientationType},
    leaf_field{"orientationUnits", &Frame::orientationUnits},
    leaf_field{"orientationReferenceFrame", &Frame::orientationReferenceFrame},
    host_only{leaf_field{"show", &Frame::show}},
};
}  // namespace

// Every field here is a plain value, so nothing has to be built, and no destructor is needed to
// release anything.
Frame::Frame(tavex_base* parent) : element_kind(parent) {}

Frame::Frame(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, frame_fields);
}

Frame::Frame(tavex_base* parent, const Frame& source) : element_kind(parent, source) {
  copy_fields(source, *this, frame_fields);
}

void Frame::write(xml_writer& writer) const {
  Connectable::write(writer);
  write_fields(writer, *this, frame_fields);
}

std::span<const property_row> Frame::host_properties() {
  static constexpr auto rows = host_rows<frame_fields>();
  return rows;
}

std::span<const field_info> Frame::field_infos() {
  static constexpr auto infos = tavex::field_infos<frame_fields>();
  return infos;
}

}  // namespace tavex
