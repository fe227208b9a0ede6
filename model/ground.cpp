#include "model/ground.hpp"

#include "core/field_description.hpp"
#include "model/frame.hpp"

namespace tavex {

namespace {
constexpr auto ground_fields =
    std::tuple{slot_field{"frame", &Ground::frame, &make_default<Frame>, "Frame"}};
}  // namespace

Ground::Ground(tavex_base* parent) : Block(parent) {
  construct_fields(*this, ground_fields);
}

Ground::Ground(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  read_fields(reader, *this, ground_fields);
}

Ground::Ground(tavex_base* parent, const Ground& source) : Block(parent, source) {
  copy_fields(source, *this, ground_fields);
}

Ground::~Ground() {
  release_fields(*this, ground_fields);
}

tavex_base* Ground::clone(tavex_base* new_parent) const {
  return new Ground(new_parent, *this);
}

void Ground::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, ground_fields);
}

const char* Ground::element_name() const {
  return "Ground";
}

std::span<const property_row> Ground::host_properties() {
  static constexpr auto rows = host_rows<ground_fields>();
  return rows;
}

}  // namespace tavex
