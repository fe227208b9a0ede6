// numpy arrays through numpy's C interface.
#include "numpy_arrays.hpp"

// Converts, inspects and creates numpy arrays for the rest of the extension. numpy's function
// table is empty in this file until import_numpy fills it, so that call must come before any array
// is touched. as_reals yields the layout RealsView insists on, and new_real_array allocates
// results to be filled through a raw pointer. The macro must stand before the numpy header to take
// effect.
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <vector>

namespace tavex_python {

namespace {

PyArrayObject* array_of(PyObject* value) {
  if (!PyArray_Check(value)) throw PythonError(PyExc_TypeError, "expected a numpy array");
  return reinterpret_cast<PyArrayObject*>(value);
}

// import_array returns from the function it is used in; this one gives whether it worked.
int import_numpy_interface() {
  import_array1(-1);
  return 0;
}

}  // namespace

void import_numpy() {
  if (import_numpy_interface() != 0) throw PythonErrorSet();
}

PyObject* numpy_function(const char* name) {
  // The module reference is kept for good; a failed import throws out of the initialisation, so
  // the next call tries again. The returned function is a new reference the caller must release.
  static PyObject* numpy = checked(PyImport_ImportModule("numpy"));
  return checked(PyObject_GetAttrString(numpy, name));
}

char dtype_kind(PyObject* array) {
  return PyArray_DESCR(array_of(array))->kind;
}

std::string dtype_name(PyObject* array) {
  const OwnedRef text =
      OwnedRef::checked(PyObject_Str(reinterpret_cast<PyObject*>(PyArray_DESCR(array_of(array)))));
  const char* utf8 = PyUnicode_AsUTF8(text.get());
  if (utf8 == nullptr) throw PythonErrorSet();
  return utf8;
}

PyObject* as_reals(PyObject* array) {
  // PyArray_FromAny takes over the dtype's reference. Depth limits of 0 allow any number of
  // dimensions, FORCECAST allows lossy casts, and an array that already fits may come back itself,
  // sharing its data.
  PyObject* converted = PyArray_FromAny(
      array, PyArray_DescrFromType(NPY_DOUBLE), 0, 0,
      NPY_ARRAY_ENSUREARRAY | NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_FORCECAST,
      nullptr);
  if (converted == nullptr) PyErr_Clear();
  return converted;
}

// The reference is borrowed: the caller keeps the array alive while the view or its data pointer
// is in use.
RealsView::RealsView(PyObject* array) : array_(array) {
  PyArrayObject* a = array_of(array);
  if (PyArray_TYPE(a) != NPY_DOUBLE || !PyArray_IS_C_CONTIGUOUS(a)) {
    throw PythonError(PyExc_TypeError, "expected a C-contiguous array of float64");
  }
}

int RealsView::ndim() const {
  return PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array_));
}

Py_ssize_t RealsView::shape(int i) const {
  return PyArray_DIM(reinterpret_cast<PyArrayObject*>(array_), i);
}

const double* RealsView::data() const {
  return static_cast<const double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array_)));
}

std::string RealsView::shape_text() const {
  std::string text = "(";
  for (int i = 0; i < ndim(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(shape(i));
  // One dimension needs Python's tuple comma: a shape of 4 builds "(4" and ends as "(4,)".
  return text + (ndim() == 1 ? ",)" : ")");
}

OwnedRef new_real_array(std::initializer_list<Py_ssize_t> shape, double*& data) {
  std::vector<npy_intp> extents(shape.begin(), shape.end());
  OwnedRef array = OwnedRef::checked(
      PyArray_SimpleNew(static_cast<int>(extents.size()), extents.data(), NPY_DOUBLE));
  data = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.get())));
  return array;
}

void make_read_only(PyObject* array) {
  PyArray_CLEARFLAGS(array_of(array), NPY_ARRAY_WRITEABLE);
}

}  // namespace tavex_python
