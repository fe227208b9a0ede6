// Matrix data types: shape checks with the host's messages, value blocks, registration.
#include "host/real_matrix_data_type.hpp"

#include <algorithm>
#include <cstdio>

namespace tavex {

namespace {

// Carries fixed-size blocks of reals between the host's double arrays and the model. fromHost
// checks class and shape before it copies, toHost builds the host array, and real_matrix_data_type
// compares, copies and frees such blocks. Blocks come zeroed from new_block, which uses new[], so
// they must be freed with delete[], as releaseValue does. The two name functions register their
// type once and then return the kept name.
double* new_block(std::size_t count) {
  return new double[count]();
}

// A format with a single %d leaves b unused, which snprintf allows.
[[noreturn]] void reject(const char* format, int a, int b = 0) {
  char message[1024];
  std::snprintf(message, sizeof message, format, a, b);
  throw new GenericException(message);
}

}  // namespace

void* double_matrix_MC::fromHost(const vnArray* array) {
  const int wanted = rows * columns;
  bool fits = array != nullptr && vnGetClassID(array) == vnDOUBLE_CLASS &&
              vnGetNumberOfDimensions(array) >= 1;
  const bool vector_type = rows == 1 || columns == 1;
  if (fits) {
    const long long first = vnGetDimensions(array)[0];
    const long long n = vnGetN(array);
    // For a vector only the product counts, so a 3 x 1 type takes a 1 x 3 array as well as a 3 x 1
    // one. A matrix must arrive as columns x rows, the shape toHost gives out.
    fits = vector_type ? first * n == wanted : first == columns && n == rows;
  }
  const double* data = fits ? vnGetPr(array) : nullptr;
  if (data == nullptr) {
    if (vector_type) reject("Parameter must be double array of length %d.", wanted);
    reject("Parameter must be an %dx%d double matrix.", columns, rows);
  }
  double* block = new_block(static_cast<std::size_t>(wanted));
  std::copy(data, data + wanted, block);
  return block;
}

vnArray* double_matrix_MC::toHost(const void* value) {
  // The dimensions are swapped because the host stores column by column: block entry r * columns +
  // c lands in host row c, column r, so a straight copy keeps every value in its place.
  vnArray* array = vnCreateDoubleMatrix(columns, rows, vnREAL);
  if (array == nullptr) return nullptr;
  double* data = vnGetPr(array);
  const int count = rows * columns;
  if (value != nullptr) {
    const double* block = static_cast<const double*>(value);
    std::copy(block, block + count, data);
  } else {
    std::fill(data, data + count, 0.0);
  }
  return array;
}

real_matrix_data_type::real_matrix_data_type(const char* name, int rows, int columns)
    : rows(rows),
      columns(columns),
      name(name),
      conversion(std::make_unique<double_matrix_MC>(rows, columns)) {}

bool real_matrix_data_type::isEqual(const void* a, const void* b) const {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const double* x = static_cast<const double*>(a);
  const double* y = static_cast<const double*>(b);
  for (std::size_t i = 0; i < count(); ++i) {
    if (!(x[i] == y[i])) return false;
  }
  return true;
}

void* real_matrix_data_type::copyValue(const void* value) const {
  if (value == nullptr) return nullptr;
  const double* source = static_cast<const double*>(value);
  double* block = new_block(count());
  std::copy(source, source + count(), block);
  return block;
}

void real_matrix_data_type::releaseValue(void* value) const {
  delete[] static_cast<double*>(value);
}

namespace {

// Made on the first call, handed to the repository and kept for the life of the module.
const char* registered_name(const char* name, int rows, int columns) {
  // A type already in the repository under this name is used as it stands, and no second one is
  // added.
  KDDataType* type = KDTypeRepository::getType(name, false);
  if (type == nullptr) {
    type = new real_matrix_data_type(name, rows, columns);
    KDTypeRepository::addType(type);
  }
  return type->getName();
}

}  // namespace

const char* three_by_three_type_name() {
  static const char* const name = registered_name("three_by_three", 3, 3);
  return name;
}

const char* three_vector_type_name() {
  static const char* const name = registered_name("three_vector", 3, 1);
  return name;
}

}  // namespace tavex
