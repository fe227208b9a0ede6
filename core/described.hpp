// A model class whose own fields are listed in one table, from which this template makes
// everything that handles them: the default, reading and copy constructors, the
// destructor, write, the host properties, the plain field descriptions and the walk over
// the objects the class holds. The class's data members live in a struct between its base
// and the class, so that they are built before, and destroyed after, the constructors and
// the destructor that walk them:
//   struct body_members : Block {
//     using Block::Block;
//     double mass = 0.0;
//     ...
//   };
//   class Body : public described<Body, body_members, "Body"> {
//    public:
//     using described::described;
//     static constexpr auto fields = std::tuple{leaf_field{"mass", &Body::mass}, ...};
//   };
// The base's fields come first: its constructors, write and walk run before this class's.
#pragma once

#include <span>

#include "base/tavex_base.hpp"
#include "core/element_kind.hpp"
#include "core/field_description.hpp"
#include "core/field_info.hpp"
#include "core/property_table.hpp"

namespace tavex {

// The plain description of a described class's own fields, as a constant of its own.
template <class Self>
inline constexpr auto described_field_infos = field_infos<Self::fields>();

template <class Self, class Members, element_literal Name>
class described : public element_kind<Self, Members, Name> {
  using kind = element_kind<Self, Members, Name>;

 public:
  // Every slot holds its default object.
  explicit described(tavex_base* parent) : kind(parent) {
    construct_fields(members(), Self::fields);
  }
  described(tavex_base* parent, xml_reader& reader) : kind(parent, reader) {
    read_fields(reader, members(), Self::fields);
  }
  // A deep copy of the source's fields (see clone_child).
  described(tavex_base* parent, const Self& source) : kind(parent, source) {
    copy_fields<Members>(source, members(), Self::fields);
  }
  ~described() override { release_fields(members(), Self::fields); }

  void write(xml_writer& writer) const override {
    Members::write(writer);
    write_fields(writer, members(), Self::fields);
  }

  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties() {
    static constexpr auto rows = host_rows<Self::fields>();
    return rows;
  }
  // The plain description of the same fields, in the same order; a constant, so that code
  // that links no model code can read it.
  static constexpr std::span<const field_info> field_infos() { return described_field_infos<Self>; }

  // Calls visit(held, shared) with every object that `object`, one of this class, holds through
  // its base's fields and its own.
  template <class Visit>
  static void visit_held(const tavex_base& object, Visit&& visit) {
    if constexpr (requires { Members::visit_held(object, visit); }) {
      Members::visit_held(object, visit);
    }
    visit_held_fields(static_cast<const Members&>(static_cast<const Self&>(object)), Self::fields,
                      visit);
  }

 private:
  // The walkers take the object as the struct whose members the table names.
  Members& members() { return *this; }
  const Members& members() const { return *this; }
};

}  // namespace tavex
