#include "model/connectable.hpp"

#include "core/owned_fields.hpp"
#include "model/port_handle.hpp"

namespace tavex {

Connectable::Connectable(tavex_base* parent) : KVObject(parent) {
  port = make_default<PortHandle>(this);
}

Connectable::Connectable(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  port = make_default<PortHandle>(this);
}

Connectable::Connectable(tavex_base* parent, const Connectable& source) : KVObject(parent, source) {
  clone_into(source.port, this, port);
}

Connectable::~Connectable() {
  release_fields(this, port);
}

tavex_base* Connectable::clone(tavex_base* new_parent) const {
  return new Connectable(new_parent, *this);
}

const char* Connectable::element_name() const {
  return "Connectable";
}

}  // namespace tavex
