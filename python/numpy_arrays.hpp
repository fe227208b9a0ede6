// numpy arrays of reals through numpy's C interface, which only numpy_arrays.cpp includes:
// the rest of the extension sees arrays as Python objects.
#pragma once

#include <Python.h>

#include <initializer_list>
#include <string>

#include "owned_ref.hpp"

namespace tavex_python {

// Makes numpy's C interface ready, once, as the extension starts; PythonErrorSet when
// numpy does not import.
void import_numpy();

// A function of the numpy module ("asarray"), imported once and kept.
PyObject* numpy_function(const char* name);

// The kind of an array's dtype, as numpy's dtype.kind gives it ('f', 'i', 'c', 'U', ...),
// and its name ("float64", "<M8[D]"); PythonError when the value is not an array.
char dtype_kind(PyObject* array);
std::string dtype_name(PyObject* array);

// A new reference to the array converted, as numpy's astype does, to a C-contiguous array
// of float64; null, with no error set, when its values are not numbers (a dict, a list
// holding one).
PyObject* as_reals(PyObject* array);

// The numbers of a C-contiguous array of float64 (as as_reals gives), read in place.
class RealsView {
 public:
  explicit RealsView(PyObject* array);

  int ndim() const;
  Py_ssize_t shape(int i) const;
  const double* data() const;
  // As numpy prints a shape: "(2, 3)", "(4,)", "()".
  std::string shape_text() const;

 private:
  PyObject* array_;
};

// A new, writable C-contiguous float64 array of that shape, its numbers not yet set; data
// is where they go, valid while the array lives.
OwnedRef new_real_array(std::initializer_list<Py_ssize_t> shape, double*& data);

// Refuses every later change to the array's numbers.
void make_read_only(PyObject* array);

}  // namespace tavex_python
