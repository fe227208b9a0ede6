// A model class that adds no field to its base, only an element name of its own: it is read,
// written, copied and registered as its base, under that name. The class names itself:
//   class SimpleJoint : public element_kind<SimpleJoint, Joint> {
//    public:
//     using element_kind::element_kind;
//     static constexpr const char* element = "SimpleJoint";
//   };
#pragma once

#include "core/tavex_base.hpp"

namespace tavex {

template <class Self, class Base>
class element_kind : public Base {
 public:
  using Base::Base;

  tavex_base* clone(tavex_base* new_parent) const override {
    return new Self(new_parent, static_cast<const Self&>(*this));
  }
  const char* element_name() const override { return Self::element; }
};

}  // namespace tavex
