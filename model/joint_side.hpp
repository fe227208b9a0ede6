// One side of a joint: a connectable that is attached to another connectable elsewhere in
// the model (a body's frame, a ground's frame, a port end). The connection is the one
// reference in the model to an object that is not owned: it is shared, never copied, and
// reading resolves it once the whole document is read, so no field table describes it.
#pragma once

#include <span>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/property_table.hpp"
#include "model/connectable.hpp"

namespace tavex {

class JointSide : public element_kind<JointSide, Connectable, "JointSide"> {
 public:
  explicit JointSide(tavex_base* parent);
  JointSide(tavex_base* parent, xml_reader& reader);
  // The copy shares the source's connection.
  JointSide(tavex_base* parent, const JointSide& source);
  ~JointSide() override;

  void write(xml_writer& writer) const override;
  static std::span<const property_row> host_properties();
  static constexpr field_info own_fields[] = {
      {"connection", field_kind::reference, 0, "Connectable", true},
  };
  static constexpr std::span<const field_info> field_infos() { return own_fields; }

  // Calls visit(held, shared) with every object a joint side holds: what a connectable
  // owns, and the connection (shared).
  template <class Visit>
  static void visit_held(const tavex_base& object, Visit&& visit) {
    Connectable::visit_held(object, visit);
    const tavex_base* target = static_cast<const JointSide&>(object).connection;
    if (target != nullptr) visit(target, true);
  }

  // True when holding `target` would close a cycle of counted references, after which the
  // tree could never be freed: the target is this side or one of its owners, or holds one
  // of them, directly or through further connections.
  bool would_cycle(const tavex_base* target) const;

  // Resolves a connection read from a file once the whole document is read. The reader then
  // checks all of them at once (drop_connection_cycles): a target that closes a cycle is
  // taken as no object.
  static void connection_fixup(void* side, tavex_base* target);

  tavex_base* connection = nullptr;  // shared, one counted reference; may be null
};

}  // namespace tavex
