// Defining a static Python type, readying it and adding it to the extension module.
#pragma once

#include <Python.h>

namespace tavex_python {

// A type object with every slot empty, ready to be filled in.
PyTypeObject blank_type();

// PythonErrorSet when Python refuses the type.
void add_type(PyObject* module, PyTypeObject* type, const char* name);

}  // namespace tavex_python
