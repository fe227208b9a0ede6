// Host references and host values.
#include <algorithm>
#include <utility>

#include "runtime/runtime.hpp"

namespace vornel {

// ---------------------------------------------------------------------------------------------
// Ref

Ref Ref::share(KDInterface* handle) {
  return Ref(handle == nullptr ? nullptr : handle->getReference());
}

Ref::Ref(const Ref& other)
    : handle_(other.handle_ == nullptr ? nullptr : other.handle_->getReference()) {}

Ref& Ref::operator=(const Ref& other) {
  if (this != &other) {
    // The new reference is taken before the old one is given back: reset may destroy the old
    // object, and if other lives inside something that object owns, reading it afterwards would
    // touch freed memory.
    KDInterface* taken = other.handle_ == nullptr ? nullptr : other.handle_->getReference();
    reset();
    handle_ = taken;
  }
  return *this;
}

Ref& Ref::operator=(Ref&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

KDInterface* Ref::release() noexcept {
  KDInterface* handle = handle_;
  handle_ = nullptr;
  return handle;
}

void Ref::reset() noexcept {
  // Cleared first: giving the reference back runs module code, which must not find this Ref
  // still pointing at a handle that may be gone.
  KDInterface* handle = release();
  // An empty Ref comes through here too, from its destructor for one, so Delete has to accept
  // null.
  KDInterface::Delete(handle);
}

// ---------------------------------------------------------------------------------------------
// Value

namespace {

std::size_t element_count(int rows, int columns) {
  // Tested before the casts, which would turn a negative dimension into a huge count. Each factor
  // is widened before multiplying, so that where size_t has 64 bits 65536 x 65536 gives 4294967296
  // instead of overflowing int.
  if (rows < 0 || columns < 0) throw Error("a matrix cannot have negative dimensions");
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

}  // namespace

const char* kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::empty:
      return "empty";
    case ValueKind::matrix:
      return "matrix";
    case ValueKind::text:
      return "text";
    case ValueKind::handle:
      return "handle";
    case ValueKind::handles:
      return "handles";
  }
  return "unknown";
}

Value Value::from_matrix(Matrix matrix) {
  const std::size_t count = element_count(matrix.rows, matrix.columns);
  // Matrices enter a Value through this check, so the other methods rely on real holding exactly
  // rows x columns values: as_scalar reads real[0] and to_array copies the whole vector without
  // testing sizes again.
  if (matrix.real.size() != count) {
    throw Error("a " + std::to_string(matrix.rows) + "x" + std::to_string(matrix.columns) +
                " matrix needs " + std::to_string(count) + " values, not " +
                std::to_string(matrix.real.size()));
  }
  // An empty imag marks a real matrix, so only a non-empty one is measured. A matrix with no
  // elements therefore counts as real.
  if (!matrix.imag.empty() && matrix.imag.size() != count) {
    throw Error("the imaginary part of a matrix must be as long as its real part");
  }
  Value v;
  v.data_ = std::move(matrix);
  return v;
}

Value Value::from_scalar(double value) {
  return from_doubles(1, 1, {value});
}

Value Value::from_doubles(int rows, int columns, std::vector<double> column_major) {
  return from_matrix(Matrix{rows, columns, vnDOUBLE_CLASS, std::move(column_major), {}});
}

Value Value::from_array(const vnArray* array) {
  if (array == nullptr) throw Error("no host array");
  Matrix m;
  m.rows = vnGetM(array);
  m.columns = vnGetN(array);
  m.class_id = vnGetClassID(array);
  const std::size_t count = element_count(m.rows, m.columns);
  const double* real = vnGetPr(array);
  const double* imag = vnGetPi(array);
  // An array without a real part reads as zeros: 2 x 3 gives six of them. This keeps the length
  // that from_matrix checks for.
  if (real != nullptr)
    m.real.assign(real, real + count);
  else
    m.real.assign(count, 0.0);
  if (imag != nullptr) m.imag.assign(imag, imag + count);
  return from_matrix(std::move(m));
}

Value Value::from_text(std::string text) {
  Value v;
  v.data_ = std::move(text);
  return v;
}

Value Value::from_handle(Ref handle) {
  Value v;
  // The parameter's reference is moved in, so none is taken here. An empty Ref still makes a value
  // of kind handle, and empty() is false for it.
  v.data_ = std::move(handle);
  return v;
}

Value Value::from_handles(std::vector<Ref> handles) {
  Value v;
  v.data_ = std::move(handles);
  return v;
}

namespace {
[[noreturn]] void wrong_kind(ValueKind wanted, ValueKind got) {
  throw Error(std::string("expected a ") + kind_name(wanted) + " value, got " +
              (got == ValueKind::empty ? "an empty value" : std::string("a ") + kind_name(got)));
}

// The alternative T of a value's data (const or not); Error when it holds another.
template <class T, class Data>
auto& held(Data& data, ValueKind wanted) {
  // The cast below depends on ValueKind listing its kinds in the order of the variant's
  // alternatives, as kind() does: index 2 is both std::string and text. Changing one order means
  // changing the other.
  if (auto* value = std::get_if<T>(&data)) return *value;
  wrong_kind(wanted, static_cast<ValueKind>(data.index()));
}
}  // namespace

const Matrix& Value::as_matrix() const& {
  return held<Matrix>(data_, ValueKind::matrix);
}
Matrix Value::as_matrix() && {
  // The Value keeps its kind but loses its contents: rows and columns stay while real is left
  // empty, so it should not be read again.
  return std::move(held<Matrix>(data_, ValueKind::matrix));
}

double Value::as_scalar() const {
  const Matrix& m = as_matrix();
  if (m.rows != 1 || m.columns != 1 || m.class_id != vnDOUBLE_CLASS || !m.imag.empty()) {
    throw Error("expected a real 1x1 double matrix, got a " + std::to_string(m.rows) + "x" +
                std::to_string(m.columns) + (m.imag.empty() ? "" : " complex") + " matrix" +
                (m.class_id == vnDOUBLE_CLASS ? "" : " of another class"));
  }
  return m.real[0];
}

const std::string& Value::as_text() const& {
  return held<std::string>(data_, ValueKind::text);
}
std::string Value::as_text() && {
  return std::move(held<std::string>(data_, ValueKind::text));
}

const Ref& Value::as_handle() const& {
  return held<Ref>(data_, ValueKind::handle);
}
Ref Value::as_handle() && {
  return std::move(held<Ref>(data_, ValueKind::handle));
}

const std::vector<Ref>& Value::as_handles() const& {
  return held<std::vector<Ref>>(data_, ValueKind::handles);
}
std::vector<Ref> Value::as_handles() && {
  return std::move(held<std::vector<Ref>>(data_, ValueKind::handles));
}

ArrayPtr Value::to_array() const {
  const Matrix& m = as_matrix();
  // Whether imag is empty decides between vnREAL and vnCOMPLEX, the same test that guards the copy
  // through vnGetPi below.
  ArrayPtr array(
      vnCreateNumericMatrix(m.rows, m.columns, m.class_id, m.imag.empty() ? vnREAL : vnCOMPLEX));
  if (!array) throw Error("out of memory for a host array");
  std::copy(m.real.begin(), m.real.end(), vnGetPr(array.get()));
  if (!m.imag.empty()) std::copy(m.imag.begin(), m.imag.end(), vnGetPi(array.get()));
  return array;
}

}  // namespace vornel
