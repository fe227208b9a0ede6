// Converting values between Python and the host.
#include "values.hpp"

#include <climits>
#include <string>

#include "list_type.hpp"
#include "numpy_arrays.hpp"
#include "object_type.hpp"
#include "owned_ref.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"

namespace tavex_python {

namespace {

// numpy.asarray, found once and kept.
PyObject* asarray() {
  // Looked up on the first call; if the lookup throws, the static stays uninitialized and the next
  // call tries again.
  static PyObject* function = numpy_function("asarray");
  return function;
}

// Checks before narrowing, so a length of 2147483648 is refused instead of wrapping to a negative
// int.
int host_extent(Py_ssize_t n) {
  if (n > INT_MAX)
    throw PythonError(PyExc_ValueError, "the host takes at most 2^31-1 rows or columns");
  return static_cast<int>(n);
}

// Floats and ints, including bool, which is a subclass of int, take a short path without numpy;
// everything else goes through real_array and becomes a matrix by its number of dimensions.
vornel::Value numbers(PyObject* value) {
  if (PyFloat_Check(value)) return vornel::Value::from_scalar(PyFloat_AS_DOUBLE(value));
  if (PyLong_Check(value)) {
    const double x = PyLong_AsDouble(value);
    // -1.0 is also the result for the int -1, so only a set error tells a failure, such as an int
    // too large for a double.
    if (x == -1.0 && PyErr_Occurred()) throw PythonErrorSet();
    return vornel::Value::from_scalar(x);
  }
  // Holds the array until the end of the function, because data points into its elements.
  const OwnedRef reals(real_array(value));
  const RealsView array(reals.get());
  vornel::Matrix m;
  const double* data = array.data();
  switch (array.ndim()) {
    case 0:
      m.rows = m.columns = 1;
      m.real.assign(data, data + 1);
      break;
    // A flat array becomes one row: shape (3,) gives 1 x 3, and an empty one gives 1 x 0.
    case 1:
      m.rows = 1;
      m.columns = host_extent(array.shape(0));
      m.real.assign(data, data + m.columns);
      break;
    case 2: {
      // numpy's [i, j] is row i, column j; the host holds a matrix column by column.
      m.rows = host_extent(array.shape(0));
      m.columns = host_extent(array.shape(1));
      // Both factors are widened first, since the product of two valid int extents can overflow an
      // int.
      m.real.resize(static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns));
      for (int i = 0; i < m.rows; ++i) {
        for (int j = 0; j < m.columns; ++j) {
          // In a 2 x 3 matrix, element [1, 0] is read from data[3] and stored in real[1].
          m.real[static_cast<std::size_t>(j) * m.rows + i] =
              data[static_cast<std::size_t>(i) * m.columns + j];
        }
      }
      break;
    }
    default:
      throw PythonError(
          PyExc_ValueError,
          "the host takes matrices of at most two dimensions, not an array of shape " +
              array.shape_text());
  }
  return vornel::Value::from_matrix(std::move(m));
}

vornel::Value text(PyObject* value) {
  if (PyBytes_Check(value)) {
    // The explicit size keeps zero bytes inside the text.
    return vornel::Value::from_text(
        std::string(PyBytes_AS_STRING(value), static_cast<std::size_t>(PyBytes_GET_SIZE(value))));
  }
  // Bytes that were not UTF-8 when read came as surrogates, and go back as those bytes.
  const OwnedRef bytes =
      OwnedRef::checked(PyUnicode_AsEncodedString(value, "utf-8", "surrogateescape"));
  return vornel::Value::from_text(std::string(
      PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get()))));
}

// True for the values taken as a list of objects where a list is wanted.
bool iterable(PyObject* value) {
  // These would iterate as characters or integers, never as objects, so they are kept out before
  // the general test.
  if (PyUnicode_Check(value) || PyBytes_Check(value) || PyByteArray_Check(value)) return false;
  return Py_TYPE(value)->tp_iter != nullptr || PySequence_Check(value);
}

}  // namespace

Want want_of(const KDDataType* type) {
  if (type == nullptr) return Want::any;
  switch (type->kind()) {
    case KDTypeKind::real:
      return Want::real;
    case KDTypeKind::string:
      return Want::text;
    case KDTypeKind::interface:
      return Want::handle;
    case KDTypeKind::interface_vector:
      return Want::handles;
    case KDTypeKind::custom:
      return Want::matrix;
  }
  return Want::any;
}

// Compares kinds only: a matrix fits a real whatever its shape, so a wrong shape counts as a fault
// of the value.
bool kind_fits(Want want, vornel::ValueKind kind) {
  switch (want) {
    case Want::any:
      return true;
    case Want::real:
    case Want::matrix:
      return kind == vornel::ValueKind::matrix;
    case Want::text:
      return kind == vornel::ValueKind::text;
    case Want::handle:
      return kind == vornel::ValueKind::handle;
    case Want::handles:
      return kind == vornel::ValueKind::handles;
  }
  return false;
}

PyObject* real_array(PyObject* value) {
  const OwnedRef array = OwnedRef::checked(PyObject_CallOneArg(asarray(), value));
  const char kind = dtype_kind(array.get());
  if (kind == 'c') {
    throw PythonError(PyExc_ValueError,
                      "complex values are refused: the host would keep only their real parts");
  }
  if (kind == 'U' || kind == 'S') {
    throw PythonError(PyExc_TypeError, "expected numbers, got texts");
  }
  // Object arrays pass here because they may still hold plain numbers; as_reals decides whether
  // they convert.
  if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f' && kind != 'O') {
    throw PythonError(PyExc_TypeError, "the host has no kind of value for an array of dtype " +
                                           dtype_name(array.get()));
  }
  PyObject* converted = as_reals(array.get());
  if (converted == nullptr) {
    throw PythonError(PyExc_TypeError, "the host has no kind of value for a value of type " +
                                           vornel::quoted(type_name(value)));
  }
  return converted;
}

std::vector<vornel::Ref> handles_of(PyObject* sequence) {
  // A tavex list gives a copy of its handles directly, without wrapping each one in a Python
  // object.
  if (const std::vector<vornel::Ref>* items = list_items(sequence)) return *items;
  const OwnedRef iterator = OwnedRef::checked(PyObject_GetIter(sequence));
  std::vector<vornel::Ref> handles;
  // Counts from 1, so the error message calls the first element "element 1".
  for (std::size_t i = 1;; ++i) {
    const OwnedRef item(PyIter_Next(iterator.get()));
    if (!item) {
      // PyIter_Next returns null both at the end and on failure; only the error indicator tells
      // them apart.
      if (PyErr_Occurred()) throw PythonErrorSet();
      break;
    }
    if (!is_object(item.get())) {
      throw PythonError(PyExc_TypeError, "element " + std::to_string(i) +
                                             " of the sequence is not a tavex object but a " +
                                             vornel::quoted(type_name(item.get())));
    }
    handles.push_back(ref_of(item.get()));
  }
  return handles;
}

// The value's own type decides first; want matters only for None and for iterables. A str given
// for a real therefore still becomes a text here, and kind_fits can tell that mismatch afterwards.
vornel::Value to_host(PyObject* value, Want want) {
  if (value == Py_None) {
    // Only a single handle has a null form; for every other want, None becomes the empty value.
    return want == Want::handle ? vornel::Value::from_handle(vornel::Ref()) : vornel::Value();
  }
  if (is_object(value)) return vornel::Value::from_handle(ref_of(value));
  if (list_items(value) != nullptr) return vornel::Value::from_handles(*list_items(value));
  if (PyUnicode_Check(value) || PyBytes_Check(value)) return text(value);
  // Must come before numbers, which would hand the sequence to numpy. An empty Python list thus
  // becomes an empty handle list here, but a 1 x 0 matrix for other wants.
  if (want == Want::handles && iterable(value))
    return vornel::Value::from_handles(handles_of(value));
  return numbers(value);
}

PyObject* matrix_array(const vornel::Matrix& m) {
  if (!m.imag.empty())
    throw PythonError(tavex_error(),
                      "the host gave a complex matrix, which tavex objects never hold");
  const auto rows = static_cast<Py_ssize_t>(m.rows);
  const auto columns = static_cast<Py_ssize_t>(m.columns);
  double* out = nullptr;
  // Only a single row is flattened: 1 x 3 gives shape (3,), while 3 x 1 stays (3, 1).
  // new_real_array points out at the elements to fill.
  OwnedRef array =
      m.rows == 1 ? new_real_array({columns}, out) : new_real_array({rows, columns}, out);
  if (m.rows == 1) {
    std::copy(m.real.begin(), m.real.end(), out);
  } else {
    for (Py_ssize_t i = 0; i < rows; ++i) {
      for (Py_ssize_t j = 0; j < columns; ++j) {
        // The reverse of the copy in numbers: for 2 x 3, real[1] goes to out[3], which is [1, 0].
        out[i * columns + j] = m.real[static_cast<std::size_t>(j * rows + i)];
      }
    }
  }
  // A change to the array could not reach the model: refuse it instead of dropping it.
  make_read_only(array.get());
  return array.release();
}

PyObject* to_python(const vornel::Value& value, Want want) {
  switch (value.kind()) {
    case vornel::ValueKind::empty:
      Py_RETURN_NONE;
    case vornel::ValueKind::matrix: {
      const vornel::Matrix& m = value.as_matrix();
      // Only a single number wanted as a real becomes a float; the same 1 x 1 matrix under another
      // want is an array of shape (1,).
      if (want == Want::real && m.real.size() == 1) return PyFloat_FromDouble(m.real[0]);
      return matrix_array(m);
    }
    case vornel::ValueKind::text: {
      const std::string& t = value.as_text();
      // Mirrors the encoding in text: a stray byte 0xFF becomes the surrogate U+DCFF and turns
      // back into 0xFF when written.
      return PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "surrogateescape");
    }
    case vornel::ValueKind::handle:
      return wrap(value.as_handle());
    case vornel::ValueKind::handles:
      return make_list(value.as_handles());
  }
  Py_RETURN_NONE;
}

}  // namespace tavex_python
