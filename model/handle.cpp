#include "model/handle.hpp"

#include "core/element_rules.hpp"

namespace tavex {

namespace {
constexpr auto handle_children = std::tuple{real_child{"h", &Handle::h}};
}  // namespace

Handle::Handle(tavex_base* parent) : KVObject(parent) {}

Handle::Handle(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  read_children(reader, *this, handle_children);
}

Handle::Handle(tavex_base* parent, const Handle& source) : KVObject(parent, source), h(source.h) {}

tavex_base* Handle::clone(tavex_base* new_parent) const {
  return new Handle(new_parent, *this);
}

void Handle::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_children(writer, *this, handle_children);
}

const char* Handle::element_name() const {
  return "Handle";
}

}  // namespace tavex
