#include "model/ground.hpp"

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"
#include "model/frame.hpp"

namespace tavex {

namespace {
constexpr auto ground_children =
    std::tuple{slot_child{"frame", &Ground::frame, &make_default<Frame>}};
}  // namespace

Ground::Ground(tavex_base* parent) : Block(parent) {
  frame = make_default<Frame>(this);
}

Ground::Ground(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  read_children(reader, *this, ground_children);
}

Ground::Ground(tavex_base* parent, const Ground& source) : Block(parent, source) {
  clone_into(source.frame, this, frame);
}

Ground::~Ground() {
  release_fields(this, frame);
}

tavex_base* Ground::clone(tavex_base* new_parent) const {
  return new Ground(new_parent, *this);
}

void Ground::write(xml_writer& writer) const {
  Block::write(writer);
  write_children(writer, *this, ground_children);
}

const char* Ground::element_name() const {
  return "Ground";
}

}  // namespace tavex
