// Start-up of the loadable module: while the library loads, the element factories are
// registered, then the host classes, then the class "xml". The entry point the host
// looks for does nothing; all work happens through the classes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/tavex_base.hpp"
#include "host/class_objects.hpp"
#include "host/document_io.hpp"
#include "host/failure_record.hpp"
#include "host/xml_KDC.hpp"
#include "model/class_table.hpp"
#include "vn/vn.h"
#include "xml/reader.hpp"

#ifdef _WIN32
#include <windows.h>
#define TAVEX_EXPORT extern "C" __declspec(dllexport)
#else
#define TAVEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// One result per start-up step, in the order they run (kept, never read). The three
// initialisers are in this one file, so they run in this order.
const int factories_registered = [] {
  tavex::set_host_class_resolver(&tavex::host_class_named);
  return tavex::register_model_factories(tavex::element_factory_registry::instance());
}();
const bool classes_registered = tavex::register_host_classes();
KDClass* const xml_class_object = tavex::xml_class();

}  // namespace

TAVEX_EXPORT void vnkFunction(int /*nlhs*/, vnArray** /*plhs*/, int /*nrhs*/,
                              const vnArray** /*prhs*/) {}

// For tests and fuzzers: model objects alive in the module.
TAVEX_EXPORT long long tavex_live_object_count() {
  return static_cast<long long>(tavex::live_object_count());
}

// What the last parse or emit on this thread failed at, beside the message the host was
// given, and forgotten once told: the operation (0 none, 1 read, 2 write) as the result, the
// system's error number and the refusal (0 none, 1 read-only, 2 other names) through the
// pointers, and the reason copied into reason[0 .. size) (cut short and ended by a 0 byte,
// when size > 0). Null pointers are passed over.
TAVEX_EXPORT int tavex_take_failure(int* system_error, int* refusal, char* reason,
                                    std::size_t size) {
  tavex::failure_record& record = tavex::last_failure();
  if (system_error != nullptr) *system_error = record.system_error;
  if (refusal != nullptr) *refusal = static_cast<int>(record.refusal);
  if (reason != nullptr && size > 0) {
    const std::size_t n = std::min(size - 1, std::strlen(record.reason));
    std::memcpy(reason, record.reason, n);
    reason[n] = '\0';
  }
  const int operation = static_cast<int>(record.operation);
  record = {};
  return operation;
}

// For front ends: what reads on this thread pass over and undo (xml/read_observer.hpp).
TAVEX_EXPORT void tavex_observe_reading(tavex::read_callback callback, void* context) {
  tavex::observe_reading(callback, context);
}
TAVEX_EXPORT void tavex_observe_reading_kinds(tavex::read_callback callback, void* context,
                                              tavex::read_event_kinds kinds) {
  tavex::observe_reading(callback, context, kinds);
}
TAVEX_EXPORT void tavex_observe_documents(tavex::document_callback callback, void* context) {
  tavex::observe_documents(callback, context);
}

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
