// The objects a model object holds counted references to, whatever its class: what its
// owned fields hold and, for a joint side, its connection.
#pragma once

namespace tavex {

class tavex_base;

// Called with each object held and whether it is shared (a connection) rather than owned.
using held_visitor = void (*)(const tavex_base* held, bool shared, void* context);

void for_each_held(const tavex_base* object, held_visitor visit, void* context);

// The same with any callable visit(held, shared).
template <class Visit>
void for_each_held(const tavex_base* object, Visit& visit) {
  for_each_held(
      object,
      [](const tavex_base* held, bool shared, void* context) {
        (*static_cast<Visit*>(context))(held, shared);
      },
      &visit);
}

}  // namespace tavex
