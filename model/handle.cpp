#include "model/handle.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
constexpr auto handle_fields = std::tuple{real_field{"h", &Handle::h}};
}  // namespace

Handle::Handle(tavex_base* parent) : KVObject(parent) {}

Handle::Handle(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  read_fields(reader, *this, handle_fields);
}

Handle::Handle(tavex_base* parent, const Handle& source) : KVObject(parent, source) {
  copy_fields(source, *this, handle_fields);
}

tavex_base* Handle::clone(tavex_base* new_parent) const {
  return new Handle(new_parent, *this);
}

void Handle::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_fields(writer, *this, handle_fields);
}

const char* Handle::element_name() const {
  return "Handle";
}

std::span<const property_row> Handle::host_properties() {
  static constexpr auto rows = host_rows<handle_fields>();
  return rows;
}

}  // namespace tavex
