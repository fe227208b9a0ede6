// Python values to host values and back.
//
//   Python                                      host
//   float (a "double" property)          <->    1 x 1 double matrix
//   numpy array, read-only               <--    other matrices: one row as shape (n,), else
//                                               shape (rows, columns), [i, j] = row i, column j
//   anything numpy converts to reals     -->    matrix: shape () 1 x 1, (n,) 1 x n,
//                                               (r, c) r x c; complex values are refused
//   str (UTF-8, undecodable bytes kept   <->    text
//   as surrogates), bytes as they are    -->
//   tavex object, None for no object     <->    handle
//   tavex.List; any iterable of objects  <->    list of handles
#pragma once

#include <Python.h>

#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_python {

// What a receiving end takes, from its data type; it decides how a Python value is read
// (None: no object, or no value) and how a host matrix is given back (a float or an array).
enum class Want { any, real, matrix, text, handle, handles };

// The Want of a property or argument of that data type (any for none).
Want want_of(const KDDataType* type);
// True when a host value of that kind is what the receiving end takes, so that a refusal is
// about the value itself (ValueError) rather than its kind (TypeError).
bool kind_fits(Want want, vornel::ValueKind kind);

// The host value of a Python value; PythonError (TypeError, ValueError) for values the host
// has no kind for, complex numbers, and arrays of more than two dimensions.
vornel::Value to_host(PyObject* value, Want want);
// The handles of a sequence of tavex objects; PythonError naming the first element that is
// not one.
std::vector<vornel::Ref> handles_of(PyObject* sequence);
// The reals of a Python value: a double array of any shape, converted as to_host converts.
// Returns a new reference to a C-contiguous float64 numpy array.
PyObject* real_array(PyObject* value);

// A new reference to the Python value of a host value.
PyObject* to_python(const vornel::Value& value, Want want);
// A new read-only numpy array of a host matrix, laid out as to_python gives it.
PyObject* matrix_array(const vornel::Matrix& matrix);

}  // namespace tavex_python
