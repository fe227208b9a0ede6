// The model classes' plain descriptions (what model_schema gives) as constants, made at
// compile time from the class list and the classes' own field tables. Code that must not
// link the model, such as the front-end layer, reads them from here: only the constants
// reach its binary, and nothing has to run while the project builds to write them out.
#pragma once

#include <array>
#include <string_view>

#include "model/class_list.hpp"
#include "model/model_schema.hpp"

namespace tavex {

namespace schema_detail {

// True when some class of the list has the element name.
template <class... Classes>
constexpr bool names_a_class(class_list<Classes...>, std::string_view name) {
  return ((name == Classes::element) || ...);
}

template <class... Classes>
constexpr auto schemas_of(class_list<Classes...> list) {
  // A superclass that is no model class is the host's base of them all: the roots have none.
  return std::array<class_schema, sizeof...(Classes)>{
      class_schema{Classes::element,
                   names_a_class(list, Classes::superclass()) ? Classes::superclass() : nullptr,
                   Classes::field_infos()}...};
}

template <class... Classes>
constexpr const char* base_of(class_list<Classes...> list) {
  const char* base = nullptr;
  ((base = base == nullptr && !names_a_class(list, Classes::superclass()) ? Classes::superclass()
                                                                          : base),
   ...);
  return base;
}

}  // namespace schema_detail

// Every model class in host registration order, as model_schema gives them.
inline constexpr auto model_class_schemas = schema_detail::schemas_of(model_class_list{});

// The superclass that no model class describes: the host's base of every model class.
inline constexpr const char* model_host_base = schema_detail::base_of(model_class_list{});
static_assert(model_host_base != nullptr, "some model class derives from the host's base");

}  // namespace tavex
