/*
 * Adds two owned ends, outside and inside, to what a Block holds. One table, port_fields, drives
 * building, reading, copying, releasing and writing them, and also yields the host rows and field
 * infos.
 */
#include "model/port.hpp"

#include "core/field_description.hpp"
#include "model/connectable.hpp"

namespace tavex {

namespace {
constexpr auto port_fields = std::tuple{
    slot_field{"outside", &Port::outside, &make_default<Connectable>, "Connectable"},
    slot_field{"inside", &Port::inside, &make_default<Connectable>, "Connectable"},
};
}  // namespace

// Builds both ends at once, since neither may be null after construction.
Port::Port(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, port_fields);
}

Port::Port(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, port_fields);
}

Port::Port(tavex_base* parent, const Port& source) : element_kind(parent, source) {
  copy_fields(source, *this, port_fields);
}

Port::~Port() {
  release_fields(*this, port_fields);
}

// The Block part goes first, matching the reader constructor, whose base reads before port_fields
// does.
void Port::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, port_fields);
}

std::span<const property_row> Port::host_properties() {
  static constexpr auto rows = host_rows<port_fields>();
  return rows;
}

std::span<const field_info> Port::field_infos() {
  static constexpr auto infos = tavex::field_infos<port_fields>();
  return infos;
}

}  // namespace tavex
