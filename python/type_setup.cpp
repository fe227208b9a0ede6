/*
 * Prepares static Python types: a caller fills the slots of a blank type, then add_type readies it
 * and puts it in the module.
 */
#include "type_setup.hpp"

#include <pybind11/pybind11.h>

namespace tavex_python {

PyTypeObject blank_type() {
  PyTypeObject type{};
  Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
  return type;
}

void add_type(PyObject* module, PyTypeObject* type, const char* name) {
  if (PyType_Ready(type) != 0) throw pybind11::error_already_set();
  Py_INCREF(type);
  if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) != 0) {
    // PyModule_AddObject takes over the reference only when it succeeds.
    Py_DECREF(type);
    throw pybind11::error_already_set();
  }
}

}  // namespace tavex_python
