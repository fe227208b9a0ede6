/*
 * Supplies blank static types with one reference and publishes filled-in ones in a module; Python
 * failures leave as PythonErrorSet.
 */
#include "type_setup.hpp"

#include "python_error.hpp"

namespace tavex_python {

PyTypeObject blank_type() {
  PyTypeObject type{};
  Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
  return type;
}

void add_type(PyObject* module, PyTypeObject* type, const char* name) {
  if (PyType_Ready(type) != 0) throw PythonErrorSet();
  Py_INCREF(type);
  if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) != 0) {
    // PyModule_AddObject takes over the reference only when it succeeds.
    Py_DECREF(type);
    throw PythonErrorSet();
  }
}

}  // namespace tavex_python
