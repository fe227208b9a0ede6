// Internal to the runtime: the conversion between host values and the representations a
// module's data types use, and the guard around every call into module code.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/runtime.hpp"

namespace vornel::detail {

// Runs module code. A GenericException thrown by pointer becomes an Error with the module's
// message unchanged, and the exception object is deleted.
template <typename F>
decltype(auto) call_module(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (GenericException* e) {
    std::string message = e != nullptr ? e->getMessage() : "a module failed without a message";
    delete e;
    throw Error(message);
  }
}

// Why a value does not fit a data type ("expects a text, got a handle of class 'Body'"),
// or an empty text when it fits. Nothing of the module is called.
std::string misfit(const KDDataType* type, const Value& value);

// A value read from a module (not null) as a host value; handles get their own references.
Value to_host(const KDDataType* type, const void* raw);

// Host values converted for one call into a module: the converted values stay valid until
// release(), which gives module values back to their data types. Values must outlive it.
class ModuleArguments {
 public:
  ModuleArguments() = default;
  ModuleArguments(const ModuleArguments&) = delete;
  ModuleArguments& operator=(const ModuleArguments&) = delete;
  // Releases what release() has not; failures at that point are dropped.
  ~ModuleArguments();

  // The module representation of value for type; Error (prefixed with what) when it does
  // not fit, or the conversion's own message when the type's conversion rejects it.
  void* add(KDDataType* type, const Value& value, const std::string& what);
  // Gives the converted values back; the first failure is reported after all are released.
  void release();

 private:
  std::deque<double> reals_;  // a deque keeps the addresses handed out stable
  std::vector<std::unique_ptr<Vector>> vectors_;
  std::vector<std::pair<KDDataType*, void*>> converted_;
};

}  // namespace vornel::detail
