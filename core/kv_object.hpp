// The named model object: a name kept in the file, and a tag that host users may set and
// read but that is never stored. Every element class except the document root builds on it.
#pragma once

#include <span>
#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/property_table.hpp"
#include "core/tavex_base.hpp"

namespace tavex {

class KVObject : public element_kind<KVObject, tavex_base> {
 public:
  static constexpr const char* element = "KVObject";

  explicit KVObject(tavex_base* parent);
  KVObject(tavex_base* parent, xml_reader& reader);
  KVObject(tavex_base* parent, const KVObject& source);

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();
  // The host class named like the element, for this class and every class below it.
  KDClass* host_class() const override;

  std::string name;
  double tag = 0.0;
};

}  // namespace tavex
