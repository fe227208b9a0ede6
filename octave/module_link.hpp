// The module as Octave reaches it: loaded once per Octave process, on first use, through the
// host runtime, together with the "xml" instance through which files are parsed and emitted.
#pragma once

#include <string>

#include "runtime/runtime.hpp"

namespace tavex_octave {

class ModuleLink {
 public:
  // The link, loading the module on the first call. The module is the file named by the
  // environment variable TAVEX_MODULE when it is set and not empty; otherwise it is looked
  // for next to this oct-file, one folder up (the installed layout) and where the build tree
  // puts it. std::runtime_error (or vornel::Error) when it cannot be found or loaded; a later
  // call tries again.
  static ModuleLink& get();

  const std::string& module_path() const { return module_->path(); }
  const vornel::Module& module() const { return *module_; }
  KDApplication* package() const { return package_; }
  const vornel::Ref& xml() const { return xml_; }

 private:
  ModuleLink(const vornel::Module* module, KDApplication* package, vornel::Ref xml)
      : module_(module), package_(package), xml_(std::move(xml)) {}

  const vornel::Module* module_;
  KDApplication* package_;
  vornel::Ref xml_;
};

}  // namespace tavex_octave
