#include "connection_check.hpp"

#include "model_walk.hpp"
#include "object_walk.hpp"
#include "property.hpp"

namespace tavex::frontend {

using vornel::Ref;

ownership_walk::ownership_walk(const Ref& root) {
  walk_owned(root, [&](const Ref& object) {
    if (!owned_.insert(object.get()).second) return;
    kept_.push_back(object);
    for (held_reference& reference : references_of(object)) {
      sides_.push_back({object, std::move(reference.property), std::move(reference.target)});
    }
  });
}

namespace {

std::string shown_path(const std::optional<std::string>& path) {
  if (!path) return "an object outside this document";
  return path->empty() ? "the root object" : *path;
}

}  // namespace

void connection_record::taken_out(const Ref& root, const Ref& object) {
  if (!object) return;
  // The paths inside are found when a side is cut, which is seldom; the walk makes the
  // handles of everything inside while it is still in place, so that they can be found.
  const ownership_walk walk(object);
  for (const Ref& inside : walk.objects()) {
    if (inside_.insert(inside.get()).second) kept_.push_back(inside);
  }
  taken_.push_back(
      {shown_path(path_finder(root).path_of(object, path_style::names)), path_finder(object)});
}

std::optional<std::string> connection_record::path_before(const Ref& object) const {
  if (inside_.count(object.get()) == 0) return std::nullopt;
  for (const taken& t : taken_) {
    if (const std::optional<std::string> below = t.paths.path_of(object, path_style::names)) {
      return below->empty() ? t.path : t.path + "." + *below;
    }
  }
  return std::nullopt;
}

std::vector<cut_connection> cut_connections(const Ref& root, const connection_record* before) {
  std::vector<cut_connection> cut;
  // Every object of a document as read is part of it; only an edit takes objects out. The
  // walk over the whole document is spared when none did.
  if (before == nullptr || before->empty()) return cut;
  const ownership_walk walk(root);
  path_finder paths(root);
  for (const ownership_walk::side& side : walk.sides()) {
    if (walk.owns(side.target)) continue;
    cut.push_back({shown_path(paths.path_of(side.object, path_style::names)),
                   before->path_before(side.target).value_or("an object outside this document")});
  }
  return cut;
}

std::vector<outside_reference> references_outside(const Ref& root) {
  std::vector<outside_reference> outside;
  const ownership_walk walk(root);
  path_finder paths(root);
  for (const ownership_walk::side& side : walk.sides()) {
    if (!side.target || walk.owns(side.target)) continue;
    const std::optional<std::string> at = paths.path_of(side.object, path_style::indices);
    if (!at) continue;
    outside.push_back({path_with_property(*at, side.property), side.target});
  }
  return outside;
}

}  // namespace tavex::frontend
