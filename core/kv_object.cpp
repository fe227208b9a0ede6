#include "core/kv_object.hpp"

#include "core/element_rules.hpp"

namespace tavex {

namespace {
constexpr auto kv_object_children = std::tuple{text_child{"name", &KVObject::name}};
}  // namespace

KVObject::KVObject(tavex_base* parent) : tavex_base(parent) {}

KVObject::KVObject(tavex_base* parent, xml_reader& reader) : tavex_base(parent) {
  read_children(reader, *this, kv_object_children);
}

KVObject::KVObject(tavex_base* parent, const KVObject& source)
    : tavex_base(parent, source), name(source.name), tag(source.tag) {}

tavex_base* KVObject::clone(tavex_base* new_parent) const {
  return new KVObject(new_parent, *this);
}

void KVObject::write(xml_writer& writer) const {
  tavex_base::write(writer);
  write_children(writer, *this, kv_object_children);
}

const char* KVObject::element_name() const {
  return "KVObject";
}

KDClass* KVObject::host_class() const {
  return resolve_host_class(element_name());
}

}  // namespace tavex
