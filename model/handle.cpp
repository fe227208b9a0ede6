/*
 * Carries the single number of a handle through reading, copying and writing, and describes it to
 * the host.
 */
#include "model/handle.hpp"

#include "core/field_description.hpp"

namespace tavex {

namespace {
// This entry is not host-only, so a handle's own write includes h; it is Block that marks its
// whole handle slot host-only and so keeps the number out of a block's element.
constexpr auto handle_fields = std::tuple{leaf_field{"h", &Handle::h}};
}  // namespace

Handle::Handle(tavex_base* parent) : element_kind(parent) {}

Handle::Handle(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, handle_fields);
}

Handle::Handle(tavex_base* parent, const Handle& source) : element_kind(parent, source) {
  copy_fields(source, *this, handle_fields);
}

void Handle::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_fields(writer, *this, handle_fields);
}

std::span<const property_row> Handle::host_properties() {
  static constexpr auto rows = host_rows<handle_fields>();
  return rows;
}

std::span<const field_info> Handle::field_infos() {
  static constexpr auto infos = tavex::field_infos<handle_fields>();
  return infos;
}

}  // namespace tavex
