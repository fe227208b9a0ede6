/*
 * Reads, copies and writes a named object and lists its properties for the host, all from the one
 * table kv_object_fields, so a field added there reaches each of these.
 */
#include "core/kv_object.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
constexpr auto kv_object_fields = std::tuple{
    leaf_field{"name", &KVObject::name},
    host_only{leaf_field{"tag", &KVObject::tag}},
};
}  // namespace

KVObject::KVObject(tavex_base* parent) : element_kind(parent) {}

KVObject::KVObject(tavex_base* parent, xml_reader& reader) : element_kind(parent) {
  read_fields(reader, *this, kv_object_fields);
}

KVObject::KVObject(tavex_base* parent, const KVObject& source) : element_kind(parent, source) {
  copy_fields(source, *this, kv_object_fields);
}

void KVObject::write(xml_writer& writer) const {
  tavex_base::write(writer);
  write_fields(writer, *this, kv_object_fields);
}

// Null until a host class resolver is installed.
KDClass* KVObject::host_class() const {
  return resolve_host_class(element_name());
}

std::span<const property_row> KVObject::host_properties() {
  // Static, because the returned span only points at the rows, which must outlive the call.
  static constexpr auto rows = host_rows<kv_object_fields>();
  return rows;
}

std::span<const field_info> KVObject::field_infos() {
  static constexpr auto infos = tavex::field_infos<kv_object_fields>();
  return infos;
}

}  // namespace tavex
