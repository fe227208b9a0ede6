/*
 * Forwards construction to Joint, which holds all the data, and supplies the concrete kind: clone
 * makes another MasslessConnector from this one, and element_name gives its own element name.
 */
#include "model/massless_connector.hpp"

namespace tavex {

MasslessConnector::MasslessConnector(tavex_base* parent) : Joint(parent) {}

MasslessConnector::MasslessConnector(tavex_base* parent, xml_reader& reader)
    : Joint(parent, reader) {}

MasslessConnector::MasslessConnector(tavex_base* parent, const MasslessConnector& source)
    : Joint(parent, source) {}

tavex_base* MasslessConnector::clone(tavex_base* new_parent) const {
  return new MasslessConnector(new_parent, *this);
}

const char* MasslessConnector::element_name() const {
  return "MasslessConnector";
}

}  // namespace tavex
