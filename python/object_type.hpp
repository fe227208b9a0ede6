// The Python type at the root of every tavex object: one host reference to a handle. The
// package derives one Python class per host class from it when it is imported; objects the
// host hands over are made of the class registered for their host class (or the nearest
// superclass that has one).
//
// Two objects of the same handle compare equal and hash alike; an object gives its
// reference back when Python deletes it. Instances have no __dict__: a misspelt property
// is an AttributeError, not a new attribute.
#pragma once

#include <Python.h>

#include <optional>
#include <string>

#include "runtime/runtime.hpp"

namespace tavex_python {

// The type, ready once add_object_type has run.
PyTypeObject* object_type();
// Readies the type and adds it to the module as "ObjectBase".
void add_object_type(PyObject* module);

// True when the value is a tavex object.
bool is_object(PyObject* value);
// The handle an object holds; PythonError (TypeError) for any other value.
const vornel::Ref& ref_of(PyObject* value);

// A new reference to a new object holding the handle, of the class registered for its host
// class; None for an empty handle.
PyObject* wrap(vornel::Ref handle);
// Objects of the host class (and of subclasses without a class of their own) are made of
// the Python class python_class, which must derive from the object type. A null host class
// registers the class used when none other fits.
void register_class(const KDClass* host_class, PyObject* python_class);

}  // namespace tavex_python
