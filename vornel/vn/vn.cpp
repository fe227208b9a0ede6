// Matrices of the host: a class id, two dimensions and column-major double data.
#include "vn/vn.h"

#include <atomic>
#include <limits>
#include <new>

// Owns both buffers, each from new[] and sized for rows times columns, so element (i, j) is at
// index i + j * dimensions[0]. Once create_array has handed the array out, real is set even for an
// empty matrix, while imaginary is null unless the array is complex.
struct vnArray {
  vnClassID class_id;
  int dimensions[2];
  double* real;
  double* imaginary;
};

namespace {

// Raised only after a creation has fully succeeded, so failed ones need no undoing. Relaxed order
// is enough because no other data is published through the count.
std::atomic<long> live_arrays{0};

// Zero-filled storage for count doubles, or null when it cannot be had.
double* allocate_data(std::size_t count) {
  // One element at least, so an empty matrix still has a valid data pointer.
  return new (std::nothrow) double[count == 0 ? 1 : count]();
}

vnArray* create_array(int rows, int columns, vnClassID class_id, vnComplexity complexity) {
  if (rows < 0 || columns < 0) return nullptr;
  const auto r = static_cast<std::size_t>(rows);
  const auto c = static_cast<std::size_t>(columns);
  // Dividing the limit keeps the test itself from overflowing, and c != 0 guards the division.
  // With a 32-bit size_t and 8-byte doubles, 65536 columns allow 8191 rows; 8192 are refused.
  if (c != 0 && r > std::numeric_limits<std::size_t>::max() / sizeof(double) / c) return nullptr;
  const std::size_t count = r * c;
  auto* array = new (std::nothrow) vnArray{class_id, {rows, columns}, nullptr, nullptr};
  if (array == nullptr) return nullptr;
  array->real = allocate_data(count);
  if (array->real != nullptr && complexity == vnCOMPLEX) array->imaginary = allocate_data(count);
  // Whichever allocation failed, imaginary is null here, so only real and the struct need freeing;
  // delete[] accepts a null real.
  if (array->real == nullptr || (complexity == vnCOMPLEX && array->imaginary == nullptr)) {
    delete[] array->real;
    delete array;
    return nullptr;
  }
  live_arrays.fetch_add(1, std::memory_order_relaxed);
  return array;
}

}  // namespace

extern "C" {

vnArray* vnCreateDoubleMatrix(int rows, int columns, vnComplexity complexity) {
  return create_array(rows, columns, vnDOUBLE_CLASS, complexity);
}

vnArray* vnCreateNumericMatrix(int rows, int columns, vnClassID class_id, vnComplexity complexity) {
  // The class id is only recorded; the storage is doubles whatever it says.
  return create_array(rows, columns, class_id, complexity);
}

void vnDestroyArray(vnArray* array) {
  if (array == nullptr) return;
  delete[] array->real;
  delete[] array->imaginary;
  delete array;
  live_arrays.fetch_sub(1, std::memory_order_relaxed);
}

int vnGetM(const vnArray* array) {
  return array == nullptr ? 0 : array->dimensions[0];
}

int vnGetN(const vnArray* array) {
  return array == nullptr ? 0 : array->dimensions[1];
}

const int* vnGetDimensions(const vnArray* array) {
  // Points into the array itself, so it must not be used after vnDestroyArray.
  return array == nullptr ? nullptr : array->dimensions;
}

int vnGetNumberOfDimensions(const vnArray* array) {
  return array == nullptr ? 0 : 2;
}

vnClassID vnGetClassID(const vnArray* array) {
  return array == nullptr ? vnUNKNOWN_CLASS : array->class_id;
}

double* vnGetPr(const vnArray* array) {
  return array == nullptr ? nullptr : array->real;
}

double* vnGetPi(const vnArray* array) {
  return array == nullptr ? nullptr : array->imaginary;
}

long vnLiveArrayCount(void) {
  return live_arrays.load(std::memory_order_relaxed);
}
}
