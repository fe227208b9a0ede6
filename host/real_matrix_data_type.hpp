// The module's two matrix data types, "three_by_three" and "three_vector": a value is a
// plain block of rows x columns reals, converted from and to host double arrays.
#pragma once

#include <memory>
#include <string>

#include "kdd/kdd.hpp"

namespace tavex {

// Converts host double arrays to blocks of rows x columns reals and back, keeping the
// order of the values (the host stores column by column).
class double_matrix_MC : public VornelConversion {
 public:
  double_matrix_MC(int rows, int columns) : rows(rows), columns(columns) {}
  // A new block (released with delete[]); GenericException* for an array of the wrong
  // class or shape.
  void* fromHost(const vnArray* array) override;
  // A new columns x rows host matrix (a "three_vector" reaches the host as a 1 x 3 row);
  // null gives zeros.
  vnArray* toHost(const void* value) override;
  int conversionFlags() override { return 0; }

  const int rows;
  const int columns;
};

class real_matrix_data_type : public KDDataType {
 public:
  real_matrix_data_type(const char* name, int rows, int columns);

  const char* getName() const override { return name.c_str(); }
  const char* getTypeName() const override { return name.c_str(); }
  int getCategory() const override { return 7; }
  const char* getCategoryName() const override { return "Fundamental"; }
  std::size_t getValueSize() const override { return count() * sizeof(double); }
  std::size_t getScaledSize() const override { return 8 * getValueSize(); }
  // Same block: equal; either null: not equal; else every real equal (so a NaN never is).
  bool isEqual(const void* a, const void* b) const override;
  int compare(const void* a, const void* b) const override { return isEqual(a, b) ? 0 : 2; }
  void* copyValue(const void* value) const override;
  void releaseValue(void* value) const override;
  VornelConversion* getConversion() const override { return conversion.get(); }
  bool isReadOnly() const override { return false; }
  bool isVariableSize() const override { return false; }

  std::size_t count() const { return static_cast<std::size_t>(rows) * columns; }

  const int rows;
  const int columns;
  const std::string name;
  const std::unique_ptr<double_matrix_MC> conversion;
};

// Register the two types with the host's repository on the first call; each returns the
// type's name.
const char* three_by_three_type_name();
const char* three_vector_type_name();

}  // namespace tavex
