#include "model/connectable.hpp"

#include "core/field_description.hpp"
#include "model/port_handle.hpp"

namespace tavex {

namespace {
constexpr auto connectable_fields = std::tuple{
    host_only{slot_field{"port", &Connectable::port, &make_default<PortHandle>, "PortHandle"}}};
}  // namespace

Connectable::Connectable(tavex_base* parent) : KVObject(parent) {
  construct_fields(*this, connectable_fields);
}

Connectable::Connectable(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  read_fields(reader, *this, connectable_fields);
}

Connectable::Connectable(tavex_base* parent, const Connectable& source) : KVObject(parent, source) {
  copy_fields(source, *this, connectable_fields);
}

Connectable::~Connectable() {
  release_fields(*this, connectable_fields);
}

tavex_base* Connectable::clone(tavex_base* new_parent) const {
  return new Connectable(new_parent, *this);
}

const char* Connectable::element_name() const {
  return "Connectable";
}

std::span<const property_row> Connectable::host_properties() {
  static constexpr auto rows = host_rows<connectable_fields>();
  return rows;
}

}  // namespace tavex
