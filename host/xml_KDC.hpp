// The host class "xml": reads model files into objects (parse) and writes them (emit).
#pragma once

#include "kdd/kdd.hpp"

namespace tavex {

// Every "xml" instance is a handle on the class object itself and holds no state.
class xml_KDC : public KDClass {
 public:
  xml_KDC();
  KDInterface* create_instance(void* argument) override;
  void release_instance(KDInterface* handle) override;
};

// parse ("xml" handle, file name) -> "tavex_base" handle or none.
class kd_xml_parse_method : public KDMethodInfo {
 public:
  kd_xml_parse_method();
  void invoke(KDMethodSignature* matched, void** results, void** args) override;
};

// emit ("xml" handle, root, file name [, DOCTYPE name, word, literal]).
class kd_xml_emit_method : public KDMethodInfo {
 public:
  kd_xml_emit_method();
  void invoke(KDMethodSignature* matched, void** results, void** args) override;

  KDMethodSignature* short_signature;
  KDMethodSignature* long_signature;
};

// The class object "xml", made on first use and added to the package "tavex".
xml_KDC* xml_class();

}  // namespace tavex
