// A joint side's connection: read as a reference that is resolved once the document is
// read, shared by copies, and refused when holding it would close a cycle of counted
// references.
#include "model/joint_side.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/accessors.hpp"
#include "core/thread_cache.hpp"
#include "model/connection_cycles.hpp"
#include "model/held_objects.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace tavex {

JointSide::JointSide(tavex_base* parent) : element_kind(parent) {}

JointSide::JointSide(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  // The connection is filled in by the fix-up, after the whole document is read.
  reader.select_list("connection");
  if (reader.has_more()) {
    reader.read_reference(this, &JointSide::connection_fixup, &drop_connection_cycles);
  }
  reader.end_list();
}

JointSide::JointSide(tavex_base* parent, const JointSide& source) : element_kind(parent, source) {
  // A copy placed inside its own connection target would hold its owner.
  if (source.connection != nullptr && !would_cycle(source.connection)) {
    connection = source.connection->retain();
  }
}

JointSide::~JointSide() {
  tavex_base::release(connection);
}

void JointSide::write(xml_writer& writer) const {
  Connectable::write(writer);
  writer.begin_element("connection");
  writer.write_reference(connection);
  writer.end_element();
}

bool JointSide::would_cycle(const tavex_base* target) const {
  if (target == nullptr) return false;
  // Reused from call to call on a thread: every connection read from a file is checked.
  struct walk_lists {
    std::vector<const tavex_base*> owners, pending;
  };
  std::optional<walk_lists> own;
  walk_lists* lists = thread_cache<walk_lists>::get();
  if (lists == nullptr) lists = &own.emplace();
  std::vector<const tavex_base*>& owners = lists->owners;
  std::vector<const tavex_base*>& pending = lists->pending;
  owners.clear();
  for (const tavex_base* p = this; p != nullptr; p = p->parent) {
    if (p == target) return true;
    owners.push_back(p);
  }
  std::sort(owners.begin(), owners.end(), std::less<>());

  // Owned children form a tree; only further connections can lead to an object twice.
  std::unordered_set<const tavex_base*> seen_through_connections;
  pending.assign(1, target);
  bool cycle = false;
  while (!pending.empty() && !cycle) {
    const tavex_base* next = pending.back();
    pending.pop_back();
    auto visit = [&](const tavex_base* held, bool shared) {
      if (cycle) return;
      if (std::binary_search(owners.begin(), owners.end(), held, std::less<>())) {
        cycle = true;
      } else if (!shared || seen_through_connections.insert(held).second) {
        pending.push_back(held);
      }
    };
    for_each_held(next, visit);
  }
  return cycle;
}

void JointSide::connection_fixup(void* side, tavex_base* target) {
  auto* self = static_cast<JointSide*>(side);
  tavex_base* old = self->connection;
  self->connection = target != nullptr ? target->retain() : nullptr;
  tavex_base::release(old);
}

std::span<const property_row> JointSide::host_properties() {
  static constexpr property_row rows[] = {
      object_property("connection", field_kind::reference, "Connectable",
                      &shared_object_access<&JointSide::connection, &JointSide::would_cycle>),
  };
  return rows;
}

}  // namespace tavex
