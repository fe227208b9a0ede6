// The module as Python reaches it: loaded once per process through the host runtime,
// together with the "xml" instance through which files are parsed and emitted.
#pragma once

#include <string>

#include "runtime/runtime.hpp"

namespace tavex_python {

class ModuleLink {
 public:
  // Loads the module at path (once; a later call with any path gives the link made first).
  // vornel::Error when it cannot be loaded or registers no package "tavex".
  static ModuleLink& load(const std::string& path);
  // The link; std::logic_error before load.
  static ModuleLink& get();

  const vornel::Module& module() const { return *module_; }
  KDApplication* package() const { return package_; }
  const vornel::Ref& xml() const { return xml_; }
  // The module's own count of its live model objects, or -1 when it exports none.
  long long live_objects() const;

 private:
  ModuleLink(const vornel::Module* module, KDApplication* package, vornel::Ref xml)
      : module_(module), package_(package), xml_(std::move(xml)) {}

  const vornel::Module* module_;
  KDApplication* package_;
  vornel::Ref xml_;
};

}  // namespace tavex_python
