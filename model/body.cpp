#include "model/body.hpp"

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"

namespace tavex {

namespace {
constexpr auto body_children = std::tuple{
    real_child{"mass", &Body::mass},
    text_child{"massUnits", &Body::massUnits},
    real_array_child{"inertia", &Body::inertia},
    text_child{"inertiaUnits", &Body::inertiaUnits},
    real_child{"volume", &Body::volume},
    text_child{"volumeUnits", &Body::volumeUnits},
    real_child{"surfaceArea", &Body::surfaceArea},
    text_child{"surfaceAreaUnits", &Body::surfaceAreaUnits},
    list_child{"frames", &Body::frames},
    text_child{"geometryFileName", &Body::geometryFileName},
};
}  // namespace

Body::Body(tavex_base* parent) : Block(parent) {}

Body::Body(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  unwind_release guard(this, frames);
  read_children(reader, *this, body_children);
}

Body::Body(tavex_base* parent, const Body& source)
    : Block(parent, source),
      mass(source.mass),
      massUnits(source.massUnits),
      inertia(source.inertia),
      inertiaUnits(source.inertiaUnits),
      volume(source.volume),
      volumeUnits(source.volumeUnits),
      surfaceArea(source.surfaceArea),
      surfaceAreaUnits(source.surfaceAreaUnits),
      geometryFileName(source.geometryFileName) {
  unwind_release guard(this, frames);
  clone_list(source.frames, this, frames);
}

Body::~Body() {
  release_fields(this, frames);
}

tavex_base* Body::clone(tavex_base* new_parent) const {
  return new Body(new_parent, *this);
}

void Body::write(xml_writer& writer) const {
  Block::write(writer);
  write_children(writer, *this, body_children);
}

const char* Body::element_name() const {
  return "Body";
}

}  // namespace tavex
