// Failures on their way to Python. C++ code throws PythonError, or PythonErrorSet where a
// Python call failed with its own error (or lets vornel::Error and standard exceptions
// through); each entry point called by Python turns whatever reaches it
// into the Python exception it stands for, so no failure of the module or the runtime ever
// leaves the interpreter.
#pragma once

#include <Python.h>

#include <exception>
#include <string>

namespace tavex_python {

// A Python exception of a given type with a message, raised when it reaches Python.
class PythonError : public std::exception {
 public:
  PythonError(PyObject* type, std::string message) : type_(type), message_(std::move(message)) {}
  PyObject* type() const { return type_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  PyObject* type_;
  std::string message_;
};

// A failure Python has already set its error for: the Python call that failed returned null
// (or -1), and the error stays set until the entry point returns.
class PythonErrorSet : public std::exception {
 public:
  const char* what() const noexcept override { return "a Python call failed"; }
};

// The new reference a Python call returned; PythonErrorSet when the call failed (null).
inline PyObject* checked(PyObject* result) {
  if (result == nullptr) throw PythonErrorSet();
  return result;
}

// tavex.Error, the exception of failures that are neither a wrong argument nor a file's: a
// module's own failure, or the runtime's. Made once, by the extension's start.
PyObject* tavex_error();
void make_tavex_error(PyObject* module);

// Sets the Python error for the exception being handled; call inside catch (...).
// vornel::Error becomes tavex.Error, std::bad_alloc MemoryError, a Python error already set
// (PythonErrorSet) stays, anything else becomes tavex.Error.
void set_python_error() noexcept;

// Runs f and returns its result; a failure sets the Python error and gives failed.
template <typename F, typename R>
R guarded(F&& f, R failed) noexcept {
  try {
    return f();
  } catch (...) {
    set_python_error();
    return failed;
  }
}

// Python's name of an object's type, for messages: "int", "numpy.ndarray".
std::string type_name(PyObject* object);

}  // namespace tavex_python
