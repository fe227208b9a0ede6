// What every model class has of its own even when it adds no field to its base: an element
// name, which also names its host class, and a clone of its own class. A class that adds
// only that names itself:
//   class SimpleJoint : public element_kind<SimpleJoint, Joint, "SimpleJoint"> {
//    public:
//     using element_kind::element_kind;
//   };
// and is then read, written and copied as its base, under that name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "base/tavex_base.hpp"
#include "core/field_info.hpp"
#include "core/property_table.hpp"

namespace tavex {

// An element name as a template argument. There is one object for each name, so the
// class's name has one address in the whole program.
template <std::size_t N>
struct element_literal {
  constexpr element_literal(const char (&text)[N]) { std::copy_n(text, N, chars); }
  char chars[N];
};

template <class Self, class Base, element_literal Name>
class element_kind : public Base {
 public:
  using Base::Base;
  static constexpr const char* element = Name.chars;

  tavex_base* clone(tavex_base* new_parent) const override {
    return new Self(new_parent, static_cast<const Self&>(*this));
  }
  const char* element_name() const override { return element; }
  KDClass* host_class() const override { return resolve_host_class(element); }

  // The host superclass: the base's element, or tavex_base for a class right above it.
  static constexpr const char* superclass() {
    if constexpr (requires { Base::element; }) {
      return Base::element;
    } else {
      return "tavex_base";
    }
  }

  // The host properties and plain descriptions of the class's own fields: none here, so
  // that the base's are not taken for this class's.
  static std::span<const property_row> host_properties() { return {}; }
  static constexpr std::span<const field_info> field_infos() { return {}; }
};

}  // namespace tavex
