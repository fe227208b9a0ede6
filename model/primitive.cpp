#include "model/primitive.hpp"

#include "core/element_rules.hpp"

namespace tavex {

namespace {
constexpr auto primitive_children = std::tuple{
    text_child{"referenceFrame", &Primitive::referenceFrame},
    real_array_child{"axis", &Primitive::axis},
};
}  // namespace

Primitive::Primitive(tavex_base* parent) : KVObject(parent) {}

Primitive::Primitive(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  read_children(reader, *this, primitive_children);
}

Primitive::Primitive(tavex_base* parent, const Primitive& source)
    : KVObject(parent, source), referenceFrame(source.referenceFrame), axis(source.axis) {}

tavex_base* Primitive::clone(tavex_base* new_parent) const {
  return new Primitive(new_parent, *this);
}

void Primitive::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_children(writer, *this, primitive_children);
}

const char* Primitive::element_name() const {
  return "Primitive";
}

}  // namespace tavex
