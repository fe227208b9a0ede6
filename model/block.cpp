/*
 * Runs a model class from one field table: construction, reading, copying, release and writing all
 * pass over block_fields, and both tables handed out at the end are made from it. A field added
 * there is therefore taken up by each of these.
 */
#include "model/block.hpp"

#include "core/field_description.hpp"
#include "model/handle.hpp"

namespace tavex {

namespace {
constexpr auto block_fields = std::tuple{
    host_only{slot_field{"handle", &Block::handle, &make_default<Handle>, "Handle"}},
    leaf_field{"status", &Block::status},
};
}  // namespace

Block::Block(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, block_fields);
}

Block::Block(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, block_fields);
}

Block::Block(tavex_base* parent, const Block& source) : element_kind(parent, source) {
  copy_fields(source, *this, block_fields);
}

Block::~Block() {
  release_fields(*this, block_fields);
}

void Block::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_fields(writer, *this, block_fields);
}

std::span<const property_row> Block::host_properties() {
  // Static storage, since the returned span only points at the rows and is used after the call.
  static constexpr auto rows = host_rows<block_fields>();
  return rows;
}

std::span<const field_info> Block::field_infos() {
  static constexpr auto infos = tavex::field_infos<block_fields>();
  return infos;
}

}  // namespace tavex
