#include "model/block.hpp"

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"
#include "model/handle.hpp"

namespace tavex {

namespace {
constexpr auto block_children = std::tuple{text_child{"status", &Block::status}};
}  // namespace

Block::Block(tavex_base* parent) : KVObject(parent) {
  handle = make_default<Handle>(this);
}

Block::Block(tavex_base* parent, xml_reader& reader) : KVObject(parent, reader) {
  read_children(reader, *this, block_children);
  handle = make_default<Handle>(this);
}

Block::Block(tavex_base* parent, const Block& source)
    : KVObject(parent, source), status(source.status) {
  clone_into(source.handle, this, handle);
}

Block::~Block() {
  release_fields(this, handle);
}

tavex_base* Block::clone(tavex_base* new_parent) const {
  return new Block(new_parent, *this);
}

void Block::write(xml_writer& writer) const {
  KVObject::write(writer);
  write_children(writer, *this, block_children);
}

const char* Block::element_name() const {
  return "Block";
}

}  // namespace tavex
