#include "model/joint_side.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/accessors.hpp"
#include "model/class_table.hpp"
#include "model/connection_cycles.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace tavex {

namespace {

struct held_row {
  const property_row* row;
  bool shared;  // a reference to an object owned elsewhere
};
using held_rows = std::vector<held_row>;

// The object and list properties of each class, its inherited ones included: every counted
// reference a model object holds is behind one of them.
const held_rows& held_rows_of(std::string_view element_name) {
  static const std::map<std::string_view, held_rows> table = [] {
    std::map<std::string_view, held_rows> rows_by_class;
    // The connection is the one object property that is shared rather than owned.
    object_accessor shared = nullptr;
    for (const property_row& row : find_model_class("JointSide")->properties) {
      if (std::string_view(row.name) == "connection") shared = row.object;
    }
    for (const class_description& cls : model_classes()) {
      held_rows& rows = rows_by_class[cls.name];
      for (const class_description* d = &cls; d != nullptr; d = find_model_class(d->superclass)) {
        for (const property_row& row : d->properties) {
          if (row.kind == property_kind::object || row.kind == property_kind::list) {
            rows.push_back({&row, row.object != nullptr && row.object == shared});
          }
        }
      }
    }
    return rows_by_class;
  }();
  static const held_rows none;
  auto found = table.find(element_name);
  return found != table.end() ? found->second : none;
}

// Calls visit(held, shared) with every object that `object` holds a counted reference to.
template <class Visit>
void for_each_held(const tavex_base* object, Visit&& visit) {
  // Access functions take a mutable owner; in get mode they change nothing.
  auto* owner = const_cast<tavex_base*>(object);
  for (const held_row& held : held_rows_of(object->element_name())) {
    const property_row& row = *held.row;
    if (row.kind == property_kind::object) {
      if (tavex_base* target = row.object(owner, access_mode::get, nullptr))
        visit(target, held.shared);
    } else {
      auto end = row.list(owner, list_end, nullptr);
      for (auto it = row.list(owner, list_begin, nullptr); it != end; ++it) {
        if (*it != nullptr) visit(*it, false);
      }
    }
  }
}

}  // namespace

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
  // Reused from call to call: every connection read from a file is checked.
  thread_local std::vector<const tavex_base*> owners, pending;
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
    for_each_held(next, [&](const tavex_base* held, bool shared) {
      if (cycle) return;
      if (std::binary_search(owners.begin(), owners.end(), held, std::less<>())) {
        cycle = true;
      } else if (!shared || seen_through_connections.insert(held).second) {
        pending.push_back(held);
      }
    });
  }
  return cycle;
}

void JointSide::connection_fixup(void* side, tavex_base* target) {
  auto* self = static_cast<JointSide*>(side);
  tavex_base* old = self->connection;
  self->connection = target != nullptr ? target->retain() : nullptr;
  tavex_base::release(old);
}

// The connection is shared, so a copy holds the same object and reading resolves a
// reference: it is the one field no table entry describes.
std::span<const property_row> JointSide::host_properties() {
  static constexpr property_row rows[] = {
      shared_object_property<&JointSide::connection, &JointSide::would_cycle>("connection",
                                                                              "Connectable"),
  };
  return rows;
}

std::span<const field_info> JointSide::field_infos() {
  static constexpr field_info infos[] = {
      {"connection", field_kind::reference, 0, "Connectable", true},
  };
  return infos;
}

}  // namespace tavex
