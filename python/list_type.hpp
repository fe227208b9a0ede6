// tavex.List: a list property's objects as they were when it was read, as an immutable
// sequence: len, indexing (negative indices too) and slicing in constant time per element,
// iteration, `in` and ==, index and count. It is a snapshot: objects added to the model
// later appear when the property is read again, and the list itself cannot be changed
// (assign a sequence to the property instead, which stores copies).
#pragma once

#include <Python.h>

#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_python {

void add_list_type(PyObject* module);

// A new reference to a new List of the handles.
PyObject* make_list(std::vector<vornel::Ref> handles);
// The handles of a List, or null for any other value.
const std::vector<vornel::Ref>* list_items(PyObject* value);

}  // namespace tavex_python
