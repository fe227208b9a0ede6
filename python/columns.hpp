// One property of many objects at once: all masses of a list as one numpy array, and set
// from one. Numbers go through the runtime's bulk access (one runtime call for the whole
// column); other values are read and set object by object, in C++.
#pragma once

#include <Python.h>

#include <string>

namespace tavex_python {

// A new reference to the values of the property of every object of the sequence: reals as
// an array of shape (n,), matrices that the host gives as one row of c values as (n, c),
// other matrices as (n, rows, columns) (a fresh, writable array); texts, objects and lists
// as a Python list. No objects give an empty array.
PyObject* get_column(PyObject* objects, const std::string& property);
// Sets the property of every object from values: numbers from anything numpy converts to
// an array of shape (n, ...) (element i for object i; a single number for all), texts and
// objects from a sequence of n (a single text or object for all). Everything is converted
// and checked before the first object is set.
void set_column(PyObject* objects, const std::string& property, PyObject* values);

}  // namespace tavex_python
