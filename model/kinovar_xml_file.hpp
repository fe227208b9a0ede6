// The document root: six free-text header fields and the top-level subsystem below which
// the whole model hangs. It has no name of its own. A new root has empty header fields and
// a new default subsystem.
#pragma once

#include <string>
#include <tuple>

#include "base/tavex_base.hpp"
#include "core/described.hpp"
#include "model/subsystem.hpp"

namespace tavex {

struct root_members : tavex_base {
  using tavex_base::tavex_base;
  std::string formatVersion;
  std::string createdUsing;
  std::string createdFrom;
  std::string createdOn;
  std::string createdBy;
  std::string modelName;
  tavex_base* subsystem = nullptr;  // owned, never null once constructed
};

class KinovarXMLFile : public described<KinovarXMLFile, root_members, "KinovarXMLFile"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"formatVersion", &KinovarXMLFile::formatVersion},
      leaf_field{"createdUsing", &KinovarXMLFile::createdUsing},
      leaf_field{"createdFrom", &KinovarXMLFile::createdFrom},
      leaf_field{"createdOn", &KinovarXMLFile::createdOn},
      leaf_field{"createdBy", &KinovarXMLFile::createdBy},
      leaf_field{"modelName", &KinovarXMLFile::modelName},
      slot_of<Subsystem>("subsystem", &KinovarXMLFile::subsystem),
  };
};

}  // namespace tavex
