#include "model/frame.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
constexpr auto frame_fields = std::tuple{
    real_array_field{"position", &Frame::position},
    text_field{"positionOrigin", &Frame::positionOrigin},
    text_field{"positionReferenceFrame", &Frame::positionReferenceFrame},
    text_field{"positionUnits", &Frame::positionUnits},
    real_array_field{"orientation", &Frame::orientation},
    text_field{"orientationType", &Frame::orientationType},
    text_field{"orientationUnits", &Frame::orientationUnits},
    text_field{"orientationReferenceFrame", &Frame::orientationReferenceFrame},
    host_only{text_field{"show", &Frame::show}},
};
}  // namespace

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

}  // namespace tavex
