// The document root: six free-text header fields and the top-level subsystem below which
// the whole model hangs. It has no name of its own.
#pragma once

#include <span>
#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/property_table.hpp"
#include "core/tavex_base.hpp"

namespace tavex {

class KinovarXMLFile : public element_kind<KinovarXMLFile, tavex_base> {
 public:
  static constexpr const char* element = "KinovarXMLFile";

  // A root with empty header fields and a new default subsystem.
  explicit KinovarXMLFile(tavex_base* parent);
  KinovarXMLFile(tavex_base* parent, xml_reader& reader);
  KinovarXMLFile(tavex_base* parent, const KinovarXMLFile& source);
  ~KinovarXMLFile() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();
  KDClass* host_class() const override;

  std::string formatVersion;
  std::string createdUsing;
  std::string createdFrom;
  std::string createdOn;
  std::string createdBy;
  std::string modelName;
  tavex_base* subsystem = nullptr;  // owned, never null once constructed
};

}  // namespace tavex
