#include "model/port.hpp"

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"
#include "model/connectable.hpp"

namespace tavex {

namespace {
constexpr auto port_children = std::tuple{
    slot_child{"outside", &Port::outside, &make_default<Connectable>},
    slot_child{"inside", &Port::inside, &make_default<Connectable>},
};
}  // namespace

Port::Port(tavex_base* parent) : Block(parent) {
  unwind_release guard(this, outside, inside);
  outside = make_default<Connectable>(this);
  inside = make_default<Connectable>(this);
}

Port::Port(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  unwind_release guard(this, outside, inside);
  read_children(reader, *this, port_children);
}

Port::Port(tavex_base* parent, const Port& source) : Block(parent, source) {
  unwind_release guard(this, outside, inside);
  clone_into(source.outside, this, outside);
  clone_into(source.inside, this, inside);
}

Port::~Port() {
  release_fields(this, outside, inside);
}

tavex_base* Port::clone(tavex_base* new_parent) const {
  return new Port(new_parent, *this);
}

void Port::write(xml_writer& writer) const {
  Block::write(writer);
  write_children(writer, *this, port_children);
}

const char* Port::element_name() const {
  return "Port";
}

}  // namespace tavex
