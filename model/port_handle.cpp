/*
 * Forwards construction to Handle, which holds the data, and supplies the concrete kind through
 * clone and element_name, so a copy stays a PortHandle.
 */
#include "model/port_handle.hpp"

namespace tavex {

PortHandle::PortHandle(tavex_base* parent) : Handle(parent) {}

PortHandle::PortHandle(tavex_base* parent, xml_reader& reader) : Handle(parent, reader) {}

PortHandle::PortHandle(tavex_base* parent, const PortHandle& source) : Handle(parent, source) {}

tavex_base* PortHandle::clone(tavex_base* new_parent) const {
  return new PortHandle(new_parent, *this);
}

const char* PortHandle::element_name() const {
  return "PortHandle";
}

}  // namespace tavex
