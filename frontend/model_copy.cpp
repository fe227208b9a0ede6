/*
 * Lets the host copy the root's properties, then redirects the references among the copies. Both
 * models are walked in the same order, so objects at equal positions are paired; the pairs fill
 * the map through which each reference finds its new target.
 */
#include "model_copy.hpp"

#include <vector>

#include "failure.hpp"
#include "object_walk.hpp"
#include "property.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;

namespace {

// Handles may be made anew for one object, so the map is keyed by the object behind them.
const void* host_object(const Ref& object) {
  return object ? object.get()->getObject() : nullptr;
}

std::vector<Ref> owned_objects(const Ref& root) {
  std::vector<Ref> objects;
  walk_owned(root, [&objects](const Ref& object) { objects.push_back(object); });
  return objects;
}

}  // namespace

Ref model_copy::copy_of(const Ref& original) const {
  const auto at = copies.find(host_object(original));
  return at == copies.end() ? Ref() : at->second;
}

model_copy copy_model(const Ref& root) {
  model_copy made;
  made.root = vornel::create(root.class_of());
  // The host copies what an owned property or a list is set to, deeply; a reference in
  // what it copies still refers to the object it referred to.
  for (const property_info& property : properties_of(root.class_of())) {
    if (!property.stored || !property.kind || property.kind == field_kind::reference) continue;
    vornel::set(made.root, property.name, vornel::get(root, property.name));
  }
  const std::vector<Ref> originals = owned_objects(root);
  const std::vector<Ref> copies = owned_objects(made.root);
  // Pairing goes by position alone, so unequal counts would match wrong objects.
  if (originals.size() != copies.size()) {
    throw failure("the copy of the model holds " + std::to_string(copies.size()) +
                  " objects where the model holds " + std::to_string(originals.size()));
  }
  for (std::size_t i = 0; i < originals.size(); ++i) {
    made.copies.emplace(host_object(originals[i]), copies[i]);
  }
  // Runs after the map is full, since a target may come later in the walk than its holder. An
  // empty or outside target yields no copy and is skipped.
  for (std::size_t i = 0; i < originals.size(); ++i) {
    for (const held_reference& held : references_of(originals[i])) {
      if (const Ref target = made.copy_of(held.target)) {
        vornel::set(copies[i], held.property, Value::from_handle(target));
      }
    }
  }
  return made;
}

}  // namespace tavex::frontend
