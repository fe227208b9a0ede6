/*
 * Ties one owned frame to a ground block: the slot is filled on construction, read or copied with
 * the block, written after the Block part and released on destruction.
 */
#include "model/ground.hpp"

#include "core/field_description.hpp"
#include "model/frame.hpp"

namespace tavex {

namespace {
constexpr auto ground_fields =
    std::tuple{slot_field{"frame", &Ground::frame, &make_default<Frame>, "Frame"}};
}  // namespace

Ground::Ground(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, ground_fields);
}

Ground::Ground(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, ground_fields);
}

Ground::Ground(tavex_base* parent, const Ground& source) : element_kind(parent, source) {
  copy_fields(source, *this, ground_fields);
}

// The slot is a raw pointer, so it must be released here; its own destruction would free nothing.
Ground::~Ground() {
  release_fields(*this, ground_fields);
}

void Ground::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, ground_fields);
}

// The rows have static storage, so the returned span stays valid after the call.
std::span<const property_row> Ground::host_properties() {
  static constexpr auto rows = host_rows<ground_fields>();
  return rows;
}

std::span<const field_info> Ground::field_infos() {
  static constexpr auto infos = tavex::field_infos<ground_fields>();
  return infos;
}

}  // namespace tavex
