// Converting values between Octave and the host.
#include "values.hpp"

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

#include "runtime/quoted.hpp"
#include "wrappers.hpp"

namespace tavex_octave {

namespace {

// Joins the sizes with x, so a 2-by-3-by-4 array gives "2x3x4".
std::string dimensions(const octave_value& value) {
  return value.dims().str('x');
}

// The check comes before the cast because octave_idx_type can be 64 bits wide, and a larger count
// would not survive the narrowing to int.
int host_extent(octave_idx_type n) {
  if (n > INT_MAX) throw std::runtime_error("the host takes matrices of at most 2^31-1 rows");
  return static_cast<int>(n);
}

// Classes other than these three, logical and int8 for example, come out as unknown.
vnClassID host_class(const octave_value& value) {
  if (value.is_double_type()) return vnDOUBLE_CLASS;
  if (value.is_single_type()) return vnSINGLE_CLASS;
  if (value.is_int32_type()) return vnINT32_CLASS;
  return vnUNKNOWN_CLASS;
}

vornel::Value host_matrix(const octave_value& value) {
  if (value.ndims() > 2) {
    throw std::runtime_error("the host takes 2-D matrices, not a " + dimensions(value) + " array");
  }
  vornel::Matrix m;
  m.rows = host_extent(value.rows());
  m.columns = host_extent(value.columns());
  // Taken from the original value, because the data below is converted to double whatever its
  // class was.
  m.class_id = host_class(value);
  // A sparse value stores only its nonzero elements; expanding it gives rows times columns values,
  // zeros included.
  const octave_value full = value.issparse() ? value.full_value() : value;
  // The host reads real parts only; a complex value would lose its imaginary part silently.
  if (full.iscomplex()) {
    throw std::runtime_error("tavex takes real numbers only, not complex ones");
  }
  const NDArray data = full.array_value();
  // Octave stores arrays column by column, so [1 2; 3 4] is copied as 1, 3, 2, 4.
  m.real.assign(data.data(), data.data() + data.numel());
  return vornel::Value::from_matrix(std::move(m));
}

// An empty cell gives an empty list, and one unsuitable element rejects the whole cell. A list
// inside the cell is rejected too, since is_wrapper is false for lists.
vornel::Value host_handles(const Cell& cell) {
  std::vector<vornel::Ref> handles;
  handles.reserve(cell.numel());
  for (octave_idx_type i = 0; i < cell.numel(); ++i) {
    if (!is_wrapper(cell(i))) {
      // Octave counts from 1, so the message adds one to the index.
      throw std::runtime_error("element " + std::to_string(i + 1) +
                               " of the cell array is not a tavex object but a value of class " +
                               vornel::quoted(cell(i).class_name()));
    }
    handles.push_back(unwrap(cell(i)));
  }
  return vornel::Value::from_handles(std::move(handles));
}

// Array decides the class of the result. The single index runs down the columns, the same order
// host_matrix writes.
template <typename Array>
octave_value octave_matrix(const vornel::Matrix& m) {
  Array a(dim_vector(m.rows, m.columns));
  for (std::size_t i = 0; i < m.real.size(); ++i) {
    a(static_cast<octave_idx_type>(i)) = m.real[i];
  }
  return a;
}

// An imaginary part is looked at first; class_id matters only for real matrices, and a class
// without its own case becomes double.
octave_value octave_matrix(const vornel::Matrix& m) {
  if (!m.imag.empty()) {
    ComplexNDArray a(dim_vector(m.rows, m.columns));
    for (std::size_t i = 0; i < m.real.size(); ++i) {
      a(static_cast<octave_idx_type>(i)) = Complex(m.real[i], m.imag[i]);
    }
    return a;
  }
  switch (m.class_id) {
    case vnSINGLE_CLASS:
      return octave_matrix<FloatNDArray>(m);
    case vnINT32_CLASS:
      return octave_matrix<int32NDArray>(m);
    default:
      return octave_matrix<NDArray>(m);
  }
}

}  // namespace

std::string describe(const octave_value& value) {
  std::string kind = value.class_name();
  // Complex is prefixed before sparse, which makes the text read "sparse complex double 3x3".
  if (value.iscomplex()) kind = "complex " + kind;
  if (value.issparse()) kind = "sparse " + kind;
  // The length comes from the snapshot's elements, not from the dimensions of the wrapper object.
  if (is_list(value)) return kind + " 1x" + std::to_string(unwrap_list(value)->elements.size());
  if (value.is_classdef_object() && value.numel() == 1) return kind;
  return kind + " " + dimensions(value);
}

vornel::Value to_host(const octave_value& value, Expect expect) {
  // Lists must be tested before other classdef objects: they are classdef objects too, and unwrap
  // throws for them.
  if (is_list(value)) return vornel::Value::from_handles(unwrap_list(value)->elements);
  if (value.is_classdef_object()) return vornel::Value::from_handle(unwrap(value));
  if (value.iscell()) return host_handles(value.cell_value());
  if (value.is_string()) {
    // An empty '' has zero rows and passes as empty text.
    if (value.ndims() > 2 || value.rows() > 1) {
      throw std::runtime_error("a text must be a char row vector, not a " + dimensions(value) +
                               " char array");
    }
    return vornel::Value::from_text(value.string_value());
  }
  if (value.isnumeric() || value.islogical()) {
    // Only double empties count, including shapes such as 0x3; an empty int32 or logical array
    // stays a matrix.
    if (value.is_double_type() && value.isempty() && value.ndims() == 2) {
      if (expect == Expect::handle) return vornel::Value::from_handle(vornel::Ref());
      if (expect == Expect::handles) return vornel::Value::from_handles({});
    }
    return host_matrix(value);
  }
  throw std::runtime_error("the host has no kind of value for a value of class " +
                           vornel::quoted(value.class_name()));
}

// Each element is converted with Expect::value, so [] does not become an empty handle or list
// here. The first element that fails throws and no list is returned.
std::vector<vornel::Value> to_host_list(const Cell& values) {
  std::vector<vornel::Value> result;
  result.reserve(values.numel());
  for (octave_idx_type i = 0; i < values.numel(); ++i) result.push_back(to_host(values(i)));
  return result;
}

octave_value to_octave(const vornel::Value& value) {
  switch (value.kind()) {
    case vornel::ValueKind::empty:
      return Matrix();
    case vornel::ValueKind::matrix:
      return octave_matrix(value.as_matrix());
    case vornel::ValueKind::text:
      return octave_value(value.as_text());
    case vornel::ValueKind::handle:
      // An empty handle comes back as [], because wrap makes no object for it.
      return wrap(value.as_handle());
    case vornel::ValueKind::handles: {
      // Only the elements are filled in; the snapshot's owner keeps its default, which wrap_list
      // then passes on as the reference to hold.
      auto list = std::make_shared<ListSnapshot>();
      list->elements = value.as_handles();
      return wrap_list(std::move(list));
    }
  }
  // Reached when no case matched the kind; the result is then [].
  return Matrix();
}

}  // namespace tavex_octave
