// Bulk reading and setting of one property.
#include "columns.hpp"

#include <climits>
#include <vector>

#include "list_type.hpp"
#include "numpy_arrays.hpp"
#include "object_type.hpp"
#include "owned_ref.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "values.hpp"

namespace tavex_python {

namespace {

// The Want of the property for every object; AttributeError when a class lacks it (or,
// for setting, has it read-only), TypeError when the classes disagree on its kind.
Want property_want(const std::vector<vornel::Ref>& objects, const std::string& property,
                   bool for_setting) {
  // With no objects the loop never runs and Want::any comes back, which numeric() refuses.
  Want want = Want::any;
  // Holds the class of the object before, so a run of objects of one class costs one lookup.
  // Classes A, A, B, A are looked up three times: the second A is skipped, the last is not.
  const KDClass* seen = nullptr;
  for (const vornel::Ref& object : objects) {
    const KDClass* cls = object.class_of();
    if (cls == seen) continue;
    const KDPropInfo* info = cls == nullptr ? nullptr : cls->findProperty(property.c_str());
    const std::string what = "class " + vornel::quoted(vornel::class_name(cls));
    if (info == nullptr) {
      throw PythonError(PyExc_AttributeError,
                        what + " has no property " + vornel::quoted(property));
    }
    if (for_setting && info->isReadOnly()) {
      throw PythonError(PyExc_AttributeError,
                        "property " + vornel::quoted(property) + " of " + what + " is read-only");
    }
    const Want own = want_of(info->getDataType());
    // Different classes may share a column as long as their properties have the same Want. Real
    // and matrix count as different here, although numeric() accepts both, because one column is
    // converted under a single Want.
    if (seen != nullptr && own != want) {
      throw PythonError(PyExc_TypeError, "property " + vornel::quoted(property) +
                                             " holds values of another kind in " + what);
    }
    want = own;
    seen = cls;
  }
  return want;
}

bool numeric(Want want) {
  // Chooses the path in both get_column and set_column: these two kinds go through one bulk host
  // matrix, the others value by value.
  return want == Want::real || want == Want::matrix;
}

std::string count_text(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " object" : " objects");
}

// The numbers of values as one host matrix of objects.size() values side by side.
vornel::Matrix stacked(const std::vector<vornel::Ref>& objects, PyObject* values) {
  const std::size_t n = objects.size();
  const OwnedRef reals(real_array(values));
  const RealsView array(reals.get());
  if (array.ndim() == 0) {
    const double x = *array.data();
    return vornel::Matrix{1, static_cast<int>(n), vnDOUBLE_CLASS, std::vector<double>(n, x), {}};
  }
  if (static_cast<std::size_t>(array.shape(0)) != n) {
    throw PythonError(PyExc_ValueError, "expected one value for each of the " + count_text(n) +
                                            ", got " + std::to_string(array.shape(0)));
  }
  if (array.ndim() > 3) {
    throw PythonError(PyExc_ValueError,
                      "each object's value must have at most two dimensions, not " +
                          std::to_string(array.ndim() - 1));
  }
  const auto rows = array.ndim() == 3 ? array.shape(1) : 1;
  const auto columns = array.ndim() == 1 ? 1 : array.shape(array.ndim() - 1);
  const auto size = static_cast<std::size_t>(rows * columns);
  if (n * static_cast<std::size_t>(columns) > INT_MAX || rows > INT_MAX) {
    throw PythonError(PyExc_ValueError, "too many values for the host's matrices");
  }
  vornel::Matrix m{static_cast<int>(rows),
                   static_cast<int>(n * static_cast<std::size_t>(columns)),
                   vnDOUBLE_CLASS,
                   std::vector<double>(n * size),
                   {}};
  const double* in = array.data();
  // numpy holds each object's value row by row, the host column by column.
  for (std::size_t k = 0; k < n; ++k) {
    for (Py_ssize_t i = 0; i < rows; ++i) {
      for (Py_ssize_t j = 0; j < columns; ++j) {
        m.real[k * size + static_cast<std::size_t>(j * rows + i)] =
            in[k * size + static_cast<std::size_t>(i * columns + j)];
      }
    }
  }
  return m;
}

// The numpy array of get_numbers's result for n objects.
PyObject* unstacked(const vornel::Matrix& m, std::size_t n) {
  const auto count = static_cast<Py_ssize_t>(n);
  const auto rows = static_cast<Py_ssize_t>(m.rows);
  const auto columns = static_cast<Py_ssize_t>(m.columns) / count;
  double* out = nullptr;
  if (rows == 1) {
    OwnedRef array =
        columns == 1 ? new_real_array({count}, out) : new_real_array({count, columns}, out);
    std::copy(m.real.begin(), m.real.end(), out);
    return array.release();
  }
  OwnedRef array = new_real_array({count, rows, columns}, out);
  const auto size = rows * columns;
  for (Py_ssize_t k = 0; k < count; ++k) {
    for (Py_ssize_t i = 0; i < rows; ++i) {
      for (Py_ssize_t j = 0; j < columns; ++j) {
        out[k * size + i * columns + j] = m.real[static_cast<std::size_t>(k * size + j * rows + i)];
      }
    }
  }
  return array.release();
}

// A value given once for all objects, rather than one per object.
bool single(PyObject* values, Want want) {
  // A str or bytes is itself a sequence, so without this test set_column would take "abc" apart
  // into one character for each object.
  if (want == Want::text) return PyUnicode_Check(values) || PyBytes_Check(values);
  if (want == Want::handle) return values == Py_None || is_object(values);
  // A property holding lists has no single form: a list given for it is read as one element per
  // object.
  return false;
}

}  // namespace

PyObject* get_column(PyObject* objects, const std::string& property) {
  // A List's handles are used where they are; other sequences' are collected first.
  std::vector<vornel::Ref> collected;
  const std::vector<vornel::Ref>* items = list_items(objects);
  if (items == nullptr) {
    collected = handles_of(objects);
    items = &collected;
  }
  const std::vector<vornel::Ref>& handles = *items;
  if (handles.empty()) {
    double* out = nullptr;
    return new_real_array({0}, out).release();
  }
  const Want want = property_want(handles, property, false);
  if (numeric(want)) return unstacked(vornel::get_numbers(handles, property), handles.size());
  OwnedRef values = OwnedRef::checked(PyList_New(static_cast<Py_ssize_t>(handles.size())));
  for (std::size_t i = 0; i < handles.size(); ++i) {
    PyObject* value = checked(to_python(vornel::get(handles[i], property), want));
    PyList_SET_ITEM(values.get(), static_cast<Py_ssize_t>(i), value);
  }
  return values.release();
}

void set_column(PyObject* objects, const std::string& property, PyObject* values) {
  const std::vector<vornel::Ref> handles = handles_of(objects);
  const Want want = property_want(handles, property, true);
  if (numeric(want)) {
    const vornel::Matrix m = stacked(handles, values);
    try {
      vornel::set_numbers(handles, property, m);
    } catch (const vornel::Error& e) {
      throw PythonError(PyExc_ValueError, e.what());
    }
    return;
  }
  std::vector<vornel::Value> converted;
  if (single(values, want)) {
    converted.assign(handles.size(), to_host(values, want));
  } else {
    const OwnedRef sequence = OwnedRef::checked(
        PySequence_Fast(values, "expected a sequence of values, one for each object"));
    const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence.get()));
    if (count != handles.size()) {
      throw PythonError(PyExc_ValueError, "expected one value for each of the " +
                                              count_text(handles.size()) + ", got " +
                                              std::to_string(count));
    }
    for (std::size_t i = 0; i < count; ++i) {
      converted.push_back(
          to_host(PySequence_Fast_GET_ITEM(sequence.get(), static_cast<Py_ssize_t>(i)), want));
      if (!kind_fits(want, converted.back().kind())) {
        // The host's message for the first value of the wrong kind, before any is set.
        try {
          vornel::set(handles[i], property, converted.back());
        } catch (const vornel::Error& e) {
          throw PythonError(PyExc_TypeError, "value " + std::to_string(i + 1) + ": " + e.what());
        }
      }
    }
  }
  for (std::size_t i = 0; i < handles.size(); ++i) {
    try {
      vornel::set(handles[i], property, converted[i]);
    } catch (const vornel::Error& e) {
      throw PythonError(kind_fits(want, converted[i].kind()) ? PyExc_ValueError : PyExc_TypeError,
                        "value " + std::to_string(i + 1) + ": " + e.what());
    }
  }
}

}  // namespace tavex_python
