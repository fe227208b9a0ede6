// The walk over held objects, chosen by the object's element name among every model class.
#include "model/held_objects.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "model/class_list.hpp"

namespace tavex {

namespace {

struct held_walk {
  std::string_view element;
  void (*walk)(const tavex_base& object, held_visitor visit, void* context);
};

template <class T>
constexpr held_walk walk_of() {
  return {T::element, [](const tavex_base& object, held_visitor visit, void* context) {
            T::visit_held(
                object, [&](const tavex_base* held, bool shared) { visit(held, shared, context); });
          }};
}

// One walk per class, sorted by element name for lookup.
template <class... Classes>
constexpr auto walks_by_name(class_list<Classes...>) {
  std::array<held_walk, sizeof...(Classes)> walks{walk_of<Classes>()...};
  std::sort(walks.begin(), walks.end(),
            [](const held_walk& a, const held_walk& b) { return a.element < b.element; });
  return walks;
}

constexpr auto walks = walks_by_name(model_class_list{});

}  // namespace

void for_each_held(const tavex_base* object, held_visitor visit, void* context) {
  const std::string_view element = object->element_name();
  auto found = std::lower_bound(
      walks.begin(), walks.end(), element,
      [](const held_walk& walk, std::string_view name) { return walk.element < name; });
  if (found != walks.end() && found->element == element) found->walk(*object, visit, context);
}

}  // namespace tavex
