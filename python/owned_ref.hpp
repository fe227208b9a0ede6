// One owned reference to a Python object, given back when the owner goes out of scope, so
// that a C++ exception on the way leaks nothing.
#pragma once

#include <Python.h>

#include <utility>

#include "python_error.hpp"

namespace tavex_python {

class OwnedRef {
 public:
  OwnedRef() = default;
  // Takes over a new reference, which may be null.
  explicit OwnedRef(PyObject* object) : object_(object) {}
  OwnedRef(OwnedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  OwnedRef& operator=(OwnedRef&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  OwnedRef(const OwnedRef&) = delete;
  OwnedRef& operator=(const OwnedRef&) = delete;
  ~OwnedRef() { Py_XDECREF(object_); }

  // The new reference a Python call returned; PythonErrorSet when the call failed.
  static OwnedRef checked(PyObject* result) { return OwnedRef(tavex_python::checked(result)); }

  PyObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference over to the caller.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  PyObject* object_ = nullptr;
};

}  // namespace tavex_python
