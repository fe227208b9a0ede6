// The module tavex.so, loaded through the host's runtime as any host loads it, and the
// few things of it the tool names: the package "tavex", its classes, an "xml" instance.
#pragma once

#include <string>

#include "runtime/runtime.hpp"

namespace tavex::tool {

class host_module {
 public:
  // Loads the module on first use: $TAVEX_MODULE when set, else the module next to the tool
  // (build tree: ../host/tavex.so; installed: ../lib/tavex/tavex.so). failure, naming every
  // place tried, when it cannot be loaded.
  static host_module& get();

  KDApplication* package() const { return package_; }
  // The class of that name in the package; failure when there is none.
  KDClass* model_class(const std::string& name) const;
  // An instance of the class "xml", whose parse and emit read and write documents.
  const vornel::Ref& xml() const { return xml_; }
  const std::string& path() const { return path_; }

 private:
  host_module(std::string path, KDApplication* package);
  std::string path_;
  KDApplication* package_;
  vornel::Ref xml_;
};

// True when the handle is an object of the named class of the package, or of a subclass.
bool is_instance(const vornel::Ref& object, const std::string& class_name);

}  // namespace tavex::tool
