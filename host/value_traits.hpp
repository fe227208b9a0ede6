// The value kinds of kd_custom_property: how a host value of each kind is read from and
// stored through a model access function, and which host data type carries it.
#pragma once

#include <string>

#include "base/tavex_base.hpp"
#include "host/real_matrix_data_type.hpp"
#include "kdd/kdd.hpp"

namespace tavex {

// Texts: the host gets the characters of the model's own field (borrowed, valid until the
// field changes) and gives NUL-terminated characters.
struct string_type {
  using accessor = text_accessor;
  static const char* type_name() { return "string"; }
  static void* read(accessor access, tavex_base* owner) {
    static const std::string neutral;
    return const_cast<char*>(access(owner, access_mode::get, neutral).c_str());
  }
  static void store(accessor access, tavex_base* owner, void* value) {
    access(owner, access_mode::set, std::string(static_cast<const char*>(value)));
  }
  static void release(void* /*value*/) {}
};

// The host's real type.
struct real_type_specifics {
  static const char* type_name() { return "double"; }
};

// Reals: each get hands the host a newly allocated real, which release frees.
template <class Specifics>
struct Builtin_Type {
  using accessor = real_accessor;
  static const char* type_name() { return Specifics::type_name(); }
  static void* read(accessor access, tavex_base* owner) {
    return new double(access(owner, access_mode::get, 0.0));
  }
  static void store(accessor access, tavex_base* owner, void* value) {
    access(owner, access_mode::set, *static_cast<const double*>(value));
  }
  static void release(void* value) { delete static_cast<double*>(value); }
};

// The registered matrix types, by tag.
struct three_by_three_kdd {
  static const char* type_name() { return three_by_three_type_name(); }
};
struct three_vector_kdd {
  static const char* type_name() { return three_vector_type_name(); }
};

// Fixed-size real matrices: get lends the host the owner's own reals; set hands the
// accessor a block of Rows x Columns reals, which it copies.
template <int Rows, int Columns, class Tag>
struct Double_Matrix {
  using accessor = matrix_accessor;
  static const char* type_name() { return Tag::type_name(); }
  static void* read(accessor access, tavex_base* owner) {
    return access(owner, access_mode::get, nullptr);
  }
  static void store(accessor access, tavex_base* owner, void* value) {
    access(owner, access_mode::set, static_cast<const double*>(value));
  }
  static void release(void* /*value*/) {}
};

}  // namespace tavex
