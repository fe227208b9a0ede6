/*
 * Keeps the port slot of a connectable filled and owned through construction, reading, copying and
 * destruction, all from a one-entry table. No write is defined here, because that entry is
 * host-only and has nothing to put in the file.
 */
#include "model/connectable.hpp"

#include "core/field_description.hpp"
#include "model/port_handle.hpp"

namespace tavex {

namespace {
constexpr auto connectable_fields = std::tuple{
    host_only{slot_field{"port", &Connectable::port, &make_default<PortHandle>, "PortHandle"}}};
}  // namespace

// The slot is still null when this body starts; construct_fields gives it its PortHandle.
Connectable::Connectable(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, connectable_fields);
}

// The file holds no port, but the table is still passed so that the slot gets its default object.
Connectable::Connectable(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, connectable_fields);
}

Connectable::Connectable(tavex_base* parent, const Connectable& source)
    : element_kind(parent, source) {
  copy_fields(source, *this, connectable_fields);
}

Connectable::~Connectable() {
  release_fields(*this, connectable_fields);
}

std::span<const property_row> Connectable::host_properties() {
  static constexpr auto rows = host_rows<connectable_fields>();
  return rows;
}

std::span<const field_info> Connectable::field_infos() {
  static constexpr auto infos = tavex::field_infos<connectable_fields>();
  return infos;
}

}  // namespace tavex
