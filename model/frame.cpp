#include "model/frame.hpp"

#include "core/element_rules.hpp"

namespace tavex {

namespace {
constexpr auto frame_children = std::tuple{
    real_array_child{"position", &Frame::position},
    text_child{"positionOrigin", &Frame::positionOrigin},
    text_child{"positionReferenceFrame", &Frame::positionReferenceFrame},
    text_child{"positionUnits", &Frame::positionUnits},
    real_array_child{"orientation", &Frame::orientation},
    text_child{"orientationType", &Frame::orientationType},
    text_child{"orientationUnits", &Frame::orientationUnits},
    text_child{"orientationReferenceFrame", &Frame::orientationReferenceFrame},
};
}  // namespace

Frame::Frame(tavex_base* parent) : Connectable(parent) {}

Frame::Frame(tavex_base* parent, xml_reader& reader) : Connectable(parent, reader) {
  read_children(reader, *this, frame_children);
}

Frame::Frame(tavex_base* parent, const Frame& source)
    : Connectable(parent, source),
      position(source.position),
      positionOrigin(source.positionOrigin),
      positionReferenceFrame(source.positionReferenceFrame),
      positionUnits(source.positionUnits),
      orientation(source.orientation),
      orientationType(source.orientationType),
      orientationUnits(source.orientationUnits),
      orientationReferenceFrame(source.orientationReferenceFrame),
      show(source.show) {}

tavex_base* Frame::clone(tavex_base* new_parent) const {
  return new Frame(new_parent, *this);
}

void Frame::write(xml_writer& writer) const {
  Connectable::write(writer);
  write_children(writer, *this, frame_children);
}

const char* Frame::element_name() const {
  return "Frame";
}

}  // namespace tavex
