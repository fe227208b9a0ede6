#include "core/kv_object.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
constexpr auto kv_object_fields = std::tuple{
    text_field{"name", &KVObject::name},
    host_only{real_field{"tag", &KVObject::tag}},
};
}  // namespace

KVObject::KVObject(tavex_base* parent) : tavex_base(parent) {}

KVObject::KVObject(tavex_base* parent, xml_reader& reader) : tavex_base(parent) {
  read_fields(reader, *this, kv_object_fields);
}

KVObject::KVObject(tavex_base* parent, const KVObject& source) : tavex_base(parent, source) {
  copy_fields(source, *this, kv_object_fields);
}

tavex_base* KVObject::clone(tavex_base* new_parent) const {
  return new KVObject(new_parent, *this);
}

void KVObject::write(xml_writer& writer) const {
  tavex_base::write(writer);
  write_fields(writer, *this, kv_object_fields);
}

const char* KVObject::element_name() const {
  return "KVObject";
}

KDClass* KVObject::host_class() const {
  return resolve_host_class(element_name());
}

std::span<const property_row> KVObject::host_properties() {
  static constexpr auto rows = host_rows<kv_object_fields>();
  return rows;
}

}  // namespace tavex
