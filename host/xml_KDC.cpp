// The class "xml" and its two methods.
#include "host/xml_KDC.hpp"

#include "host/class_objects.hpp"
#include "host/document_io.hpp"
#include "host/kd_property.hpp"

namespace tavex {

xml_KDC::xml_KDC() {
  setName("xml", true);
  addConstructorSignature(new KDMethodSignature());
}

KDInterface* xml_KDC::create_instance(void* /*argument*/) {
  // The handle wraps the class object itself, not a tavex_base, so object_of must not be used on
  // it: its cast checks no class.
  return new KDInterface(this, this, nullptr);
}

// Nothing to give back: the handle refers to the class object, which xml_class keeps in its static
// slot.
void xml_KDC::release_instance(KDInterface* /*handle*/) {}

kd_xml_parse_method::kd_xml_parse_method() : KDMethodInfo(false) {
  auto* signature = new KDMethodSignature();
  signature->addArgument(KDInterfaceType::getType(xml_class()), nullptr);
  signature->addArgument(StringType::getType(), nullptr);
  signature->setResultType(KDInterfaceType::getType(base_class_object()));
  addMethodSignature(signature);
  setName("parse", true);
}

// args follows the signature: args[0] is the "xml" handle, which is not used, and args[1] the file
// name. The result stays null when the reader returns no root.
void kd_xml_parse_method::invoke(KDMethodSignature* /*matched*/, void** results, void** args) {
  results[0] = nullptr;
  tavex_base* root = read_document_file(static_cast<const char*>(args[1]), reading_observer());
  if (root == nullptr) return;
  // From here on the handle holds the tree: letting the handle go frees it.
  KDInterface* handle = nullptr;
  try {
    handle = root->get_handle();
  } catch (...) {
    tavex_base::release(root);
    throw;
  }
  // The reader's own reference goes only after get_handle has taken one for the handle; released
  // earlier, the tree would be freed before the host got it.
  tavex_base::release(root);
  results[0] = handle;
}

kd_xml_emit_method::kd_xml_emit_method()
    : KDMethodInfo(false),
      short_signature(new KDMethodSignature()),
      long_signature(new KDMethodSignature()) {
  KDDataType* const xml_type = KDInterfaceType::getType(xml_class());
  KDDataType* const object_type = KDInterfaceType::getType(base_class_object());
  KDDataType* const string_type = StringType::getType();
  for (KDMethodSignature* signature : {short_signature, long_signature}) {
    signature->addArgument(xml_type, nullptr);
    signature->addArgument(object_type, nullptr);
    signature->addArgument(string_type, nullptr);
  }
  // The long form thus takes six arguments, the DOCTYPE texts at args[3] to args[5].
  for (int i = 0; i < 3; ++i) long_signature->addArgument(string_type, nullptr);
  addMethodSignature(short_signature);
  addMethodSignature(long_signature);
  setName("emit", true);
}

void kd_xml_emit_method::invoke(KDMethodSignature* matched, void** /*results*/, void** args) {
  const auto* handle = static_cast<const KDInterface*>(args[1]);
  // Checked before object_of, which casts whatever the handle wraps: an "xml" handle would pass
  // there as a model object.
  if (handle == nullptr || handle->getClass() == nullptr ||
      !handle->getClass()->isA(base_class_object())) {
    throw new GenericException("emit writes model objects only.");
  }
  const tavex_base* root = object_of(handle);
  const char* path = static_cast<const char*>(args[2]);
  // The signature is told by its address; args[3] and beyond are read only for the long one, since
  // the short one declares three arguments.
  const bool with_doctype = matched == long_signature;
  write_document_file(root, path, with_doctype ? static_cast<const char*>(args[3]) : nullptr,
                      with_doctype ? static_cast<const char*>(args[4]) : nullptr,
                      with_doctype ? static_cast<const char*>(args[5]) : nullptr);
}

// The method constructors call this function again while it runs. A plain pointer, set before they
// start, gives them the class; a static initialised by the whole construction would be re-entered
// during its own initialisation.
xml_KDC* xml_class() {
  static xml_KDC* slot = nullptr;
  if (slot != nullptr) return slot;
  // In the slot before the methods are made: their signatures name this class.
  slot = new xml_KDC();
  host_package()->addClass(slot);
  slot->addMethod(new kd_xml_parse_method());
  slot->addMethod(new kd_xml_emit_method());
  return slot;
}

}  // namespace tavex
