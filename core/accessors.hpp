// The access functions through which the host reads and changes model fields, written once
// per kind of field as templates over a pointer to the member, and the property rows that
// carry them. A class's property table is then a short list of names and fields.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>

#include "base/tavex_base.hpp"
#include "core/owned_fields.hpp"
#include "core/ownership.hpp"
#include "core/property_table.hpp"

namespace tavex {

namespace accessor_detail {

template <class Member>
struct member_of;
template <class Owner, class Field>
struct member_of<Field Owner::*> {
  using owner = Owner;
  using field = Field;
};

template <auto Field>
using owner_of = typename member_of<decltype(Field)>::owner;

// The host binding hands every access function an object of the class whose host class
// holds the property, so the cast names the object's own class or one of its bases.
template <auto Field>
owner_of<Field>& owner_cast(tavex_base* owner) {
  return *static_cast<owner_of<Field>*>(owner);
}

template <class T>
struct array_size;
template <std::size_t N>
struct array_size<std::array<double, N>> : std::integral_constant<std::size_t, N> {};

}  // namespace accessor_detail

// A text field: set assigns the given text.
template <auto Field>
std::string& text_access(tavex_base* owner, int mode, const std::string& value) {
  std::string& field = accessor_detail::owner_cast<Field>(owner).*Field;
  if (mode == access_mode::set) field = value;
  return field;
}

// A real field: set assigns the given number.
template <auto Field>
double real_access(tavex_base* owner, int mode, double value) {
  double& field = accessor_detail::owner_cast<Field>(owner).*Field;
  if (mode == access_mode::set) field = value;
  return field;
}

// A fixed array of reals held by the owner: get gives the owner's own reals, set replaces
// them by a copy of as many given reals (which may be the owner's own).
template <auto Field>
double* matrix_access(tavex_base* owner, int mode, const double* value) {
  auto& field = accessor_detail::owner_cast<Field>(owner).*Field;
  if (mode == access_mode::set && value != nullptr) {
    std::remove_reference_t<decltype(field)> copy;
    std::copy_n(value, copy.size(), copy.begin());
    field = copy;
  }
  return field.data();
}

// An owned object: set stores a clone of the given object with the owner as parent. The
// clone is made before the old value is let go, since the given object may be that value,
// lie inside it, or contain it. No object leaves the field as it is.
template <auto Field>
tavex_base* owned_object_access(tavex_base* owner, int mode, tavex_base* value) {
  tavex_base*& field = accessor_detail::owner_cast<Field>(owner).*Field;
  if (mode == access_mode::set && value != nullptr)
    replace_owned(owner, field, clone_child(value, owner));
  return field;
}

// A shared object: set holds the given object itself with one more counted reference and
// gives back the old one, unless `Refuses` (called as Refuses(owner, value)) turns the
// object down, which leaves the field as it is. No object leaves it as it is too.
template <auto Field, auto Refuses>
tavex_base* shared_object_access(tavex_base* owner, int mode, tavex_base* value) {
  auto& self = accessor_detail::owner_cast<Field>(owner);
  tavex_base*& field = self.*Field;
  if (mode == access_mode::set && value != nullptr && !std::invoke(Refuses, self, value)) {
    tavex_base* old = field;
    field = value->retain();
    tavex_base::release(old);
  }
  return field;
}

// An owned list, with the five list modes. A new element is made by `MakeDefault` with
// the owner as parent; a copied one is the clone of the given object, made before it joins
// the list.
template <auto Field, construction_function MakeDefault>
object_list::iterator list_access(tavex_base* owner, int mode, tavex_base* object) {
  object_list& list = accessor_detail::owner_cast<Field>(owner).*Field;
  switch (mode) {
    case list_begin:
      return list.begin();
    case list_add_new:
      append_owned(list, MakeDefault(owner));
      return std::prev(list.end());
    case list_add_copy:
      if (object == nullptr) break;
      append_owned(list, clone_child(object, owner));
      return std::prev(list.end());
    case list_clear:
      release_all_owned(owner, list);
      return list.begin();
    default:
      break;
  }
  return list.end();
}

// Property rows, one per host property.
template <auto Field>
constexpr property_row text_property(const char* name) {
  return {.name = name, .kind = field_kind::text, .text = &text_access<Field>};
}

template <auto Field>
constexpr property_row real_property(const char* name) {
  return {.name = name, .kind = field_kind::real, .real = &real_access<Field>};
}

// Three reals are a "three_vector", nine a "three_by_three".
template <auto Field>
constexpr property_row matrix_property(const char* name) {
  using field = typename accessor_detail::member_of<decltype(Field)>::field;
  constexpr std::size_t size = accessor_detail::array_size<field>::value;
  static_assert(size == 3 || size == 9, "a matrix property holds three or nine reals");
  return {.name = name, .kind = field_kind::reals, .count = size, .matrix = &matrix_access<Field>};
}

// An object property: owned (kind object, with owned_object_access) or shared (kind
// reference, with shared_object_access).
constexpr property_row object_property(const char* name, field_kind kind, const char* class_name,
                                       object_accessor access) {
  return {.name = name, .kind = kind, .class_name = class_name, .object = access};
}

template <auto Field, construction_function MakeDefault>
constexpr property_row list_property(const char* name, const char* class_name) {
  return {.name = name,
          .kind = field_kind::list,
          .class_name = class_name,
          .list = &list_access<Field, MakeDefault>};
}

}  // namespace tavex
