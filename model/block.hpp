// The common base of what stands side by side in a subsystem (bodies, grounds, joints,
// ports, subsystems): a status text and an owned handle object.
#pragma once

#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/kv_object.hpp"

namespace tavex {

class Block : public element_kind<Block, KVObject> {
 public:
  static constexpr const char* element = "Block";

  explicit Block(tavex_base* parent);
  Block(tavex_base* parent, xml_reader& reader);
  Block(tavex_base* parent, const Block& source);
  ~Block() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  // Owned, normally a Handle; never null once constructed. Not stored in the file: every
  // block read gets a new default one.
  tavex_base* handle = nullptr;
  std::string status;
};

}  // namespace tavex
