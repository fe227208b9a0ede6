// Host properties as Python data descriptors: reading obj.mass is vornel::get, assigning it
// vornel::set, with the values converted as values.hpp says. One descriptor per property,
// on the class that declares it; its __doc__ is the property's help text.
//
// Refusals: a value of another kind (a text for a real) is a TypeError, a value of the right
// kind the host refuses (a wrong shape) a ValueError, assigning a read-only property or
// deleting any an AttributeError; each carries the host's message. A refused value changes
// nothing.
#pragma once

#include <Python.h>

namespace tavex_python {

// Readies the type and adds it to the module as "Property": Property(host_class, name)
// makes the descriptor of the property of that name of a class of the package.
void add_property_type(PyObject* module);

}  // namespace tavex_python
