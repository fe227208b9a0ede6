// tavex.List: a list property's objects as they were when it was read, as a sequence: len,
// indexing (negative indices too) and slicing in constant time per element, iteration, `in`
// and ==, index and count. It is a snapshot: objects added to the model later appear when
// the property is read again, and elements cannot be set one by one (assign a sequence to
// the property instead, which stores copies). Elements are taken out of the model's list
// through it (del, pop, remove) with the front-end layer's removal.
#pragma once

#include <Python.h>

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_python {

void add_list_type(PyObject* module);

// A new reference to a new List of the handles; owner and property: where they were read,
// for removing elements (none for a list of objects gathered otherwise).
PyObject* make_list(std::vector<vornel::Ref> handles, vornel::Ref owner = vornel::Ref(),
                    std::string property = std::string());
// The handles of a List, or null for any other value.
const std::vector<vornel::Ref>* list_items(PyObject* value);

}  // namespace tavex_python
