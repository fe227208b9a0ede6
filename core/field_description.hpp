// A model class's own fields as one table, which everything that handles the fields walks:
// the host properties (named like the elements), the default constructor (slots get their default
// object), the reading constructor and write (in the same order, so that no child can be read and
// then forgotten on write), the copy constructor and the destructor (owned objects copied deeply
// and released), the plain descriptions tools read, and the walk over the objects held. A field
// kept for host users only is wrapped in host_only: it is copied but neither read nor written, and
// reading gives it its default. The table is a tuple of entries:
//   static constexpr auto fields = std::tuple{leaf_field{"position", &Frame::position}, ...,
//                                             list_of<Frame>("frames", &Body::frames),
//                                             host_only{leaf_field{"show", &Frame::show}}};
// A class calls the walkers with its own table only (core/described.hpp); its base classes
// walk theirs.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/tavex_base.hpp"
#include "core/accessors.hpp"
#include "core/element_rules.hpp"
#include "core/field_info.hpp"
#include "core/owned_fields.hpp"
#include "core/property_table.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace tavex {

namespace field_detail {

// The leaf rules by the type of the field: a text, a real, or a fixed number of reals.
inline void read_leaf(xml_reader& reader, std::string_view name, std::string& field) {
  read_text_leaf(reader, name, field);
}
inline void read_leaf(xml_reader& reader, std::string_view name, double& field) {
  read_real_leaf(reader, name, field);
}
template <std::size_t N>
void read_leaf(xml_reader& reader, std::string_view name, std::array<double, N>& field) {
  read_real_array_leaf(reader, name, field);
}
inline void write_leaf(xml_writer& writer, std::string_view name, const std::string& field) {
  write_text_leaf(writer, name, field);
}
inline void write_leaf(xml_writer& writer, std::string_view name, double field) {
  write_real_leaf(writer, name, field);
}
template <std::size_t N>
void write_leaf(xml_writer& writer, std::string_view name, const std::array<double, N>& field) {
  write_real_array_leaf(writer, name, field);
}

// The kind of each type of leaf, and how many reals it holds; a leaf of any other type does
// not compile. The host has a data type for three reals and for nine.
template <class Value>
struct leaf_kind;
template <>
struct leaf_kind<std::string> : std::integral_constant<field_kind, field_kind::text> {};
template <>
struct leaf_kind<double> : std::integral_constant<field_kind, field_kind::real> {};
template <std::size_t N>
requires(N == 3 || N == 9) struct leaf_kind<std::array<double, N>>
    : std::integral_constant<field_kind, field_kind::reals> {
};

template <class Value>
constexpr std::size_t leaf_count() {
  if constexpr (leaf_kind<Value>::value == field_kind::reals) {
    return std::tuple_size_v<Value>;
  } else {
    return 0;
  }
}

}  // namespace field_detail

// A leaf holding a text, a real or a fixed array of reals.
template <class Owner, class Value>
struct leaf_field {
  static constexpr field_kind kind = field_detail::leaf_kind<Value>::value;
  const char* name;
  Value Owner::*field;
  void read(xml_reader& reader, Owner& owner) const {
    field_detail::read_leaf(reader, name, owner.*field);
  }
  void write(xml_writer& writer, const Owner& owner) const {
    field_detail::write_leaf(writer, name, owner.*field);
  }
  void copy(const Owner& source, Owner& owner) const { owner.*field = source.*field; }
  constexpr field_info info() const {
    return {name, kind, field_detail::leaf_count<Value>(), nullptr, true};
  }
};

// An owned list of objects; host users add new `make_default` objects to it.
template <class Owner>
struct list_field {
  static constexpr field_kind kind = field_kind::list;
  const char* name;
  object_list Owner::*field;
  construction_function make_default;
  const char* class_name;  // the host class of the objects held
  void read(xml_reader& reader, Owner& owner) const {
    read_object_list(reader, name, &owner, owner.*field);
  }
  void write(xml_writer& writer, const Owner& owner) const {
    write_object_list(writer, name, owner.*field);
  }
  void copy(const Owner& source, Owner& owner) const {
    clone_list(source.*field, &owner, owner.*field);
  }
  constexpr field_info info() const { return {name, kind, 0, class_name, true}; }
  void release(Owner& owner) const { release_field(&owner, owner.*field); }
  template <class Visit>
  void visit_held(const Owner& owner, Visit& visit) const {
    for (const tavex_base* held : owner.*field) {
      if (held != nullptr) visit(held, false);
    }
  }
};

// A slot that always holds one owned object, `make_default`'s when nothing else is given.
template <class Owner>
struct slot_field {
  static constexpr field_kind kind = field_kind::object;
  const char* name;
  tavex_base* Owner::*field;
  construction_function make_default;
  const char* class_name;  // the host class of the object held
  void read(xml_reader& reader, Owner& owner) const {
    read_object_slot(reader, name, &owner, owner.*field, make_default);
  }
  void write(xml_writer& writer, const Owner& owner) const {
    write_object_slot(writer, name, owner.*field);
  }
  void construct(Owner& owner) const { owner.*field = make_default(&owner); }
  void copy(const Owner& source, Owner& owner) const {
    clone_into(source.*field, &owner, owner.*field);
  }
  constexpr field_info info() const { return {name, kind, 0, class_name, true}; }
  void release(Owner& owner) const { release_field(&owner, owner.*field); }
  template <class Visit>
  void visit_held(const Owner& owner, Visit& visit) const {
    if (owner.*field != nullptr) visit(owner.*field, false);
  }
};

// An object held elsewhere in the model and only referred to, through one counted reference:
// written as a reference to it, read as one that is resolved once the whole document is read
// (then `check` runs over every such reference of the document at once), shared by copies.
// `Refuses` (called as Refuses(owner, target)) turns down an object the field must not hold,
// on copy and when host users set it.
template <auto Field, auto Refuses>
struct reference_field {
  using Owner = accessor_detail::owner_of<Field>;
  static constexpr field_kind kind = field_kind::reference;
  static constexpr auto field = Field;
  static constexpr auto refuses = Refuses;
  const char* name;
  const char* class_name;  // the host class of the objects referred to
  fixup_check check;

  // The reader's fix-up: the target it found, or none.
  static void resolve(void* owner, tavex_base* target) {
    auto& self = static_cast<Owner&>(*static_cast<tavex_base*>(owner));
    tavex_base* old = self.*Field;
    self.*Field = target != nullptr ? target->retain() : nullptr;
    tavex_base::release(old);
  }
  void read(xml_reader& reader, Owner& owner) const {
    reader.select_list(name);
    if (reader.has_more()) {
      reader.read_reference(static_cast<tavex_base*>(&owner), &resolve, check);
    }
    reader.end_list();
  }
  void write(xml_writer& writer, const Owner& owner) const {
    writer.begin_element(name);
    writer.write_reference(owner.*Field);
    writer.end_element();
  }
  // A copy placed inside the object referred to would hold its owner.
  void copy(const Owner& source, Owner& owner) const {
    tavex_base* target = source.*Field;
    if (target != nullptr && !std::invoke(Refuses, std::as_const(owner), target)) {
      owner.*Field = target->retain();
    }
  }
  constexpr field_info info() const { return {name, kind, 0, class_name, true}; }
  void release(Owner& owner) const {
    tavex_base* old = owner.*Field;
    owner.*Field = nullptr;
    tavex_base::release(old);
  }
  template <class Visit>
  void visit_held(const Owner& owner, Visit& visit) const {
    if (owner.*Field != nullptr) visit(owner.*Field, true);
  }
};

// A field host users set and read that is not stored in the file: every object read gets
// the default.
template <class Field>
struct host_only : Field {
  template <class Owner>
  void read(xml_reader&, Owner& owner) const {
    if constexpr (requires { this->construct(owner); }) this->construct(owner);
  }
  template <class Owner>
  void write(xml_writer&, const Owner&) const {}
  constexpr field_info info() const {
    field_info kept = Field::info();
    kept.stored = false;
    return kept;
  }
};

// Deduction from the field, spelled out for compilers that do not deduce aggregates.
template <class Owner, class Value>
leaf_field(const char*, Value Owner::*) -> leaf_field<Owner, Value>;
template <class Field>
host_only(Field) -> host_only<Field>;

// A list or slot of objects of class Held: new ones are Held's defaults, and the host
// class is Held's.
template <class Held, class Owner>
constexpr list_field<Owner> list_of(const char* name, object_list Owner::*field) {
  return {name, field, &make_default<Held>, Held::element};
}
template <class Held, class Owner>
constexpr slot_field<Owner> slot_of(const char* name, tavex_base* Owner::*field) {
  return {name, field, &make_default<Held>, Held::element};
}

namespace field_detail {

template <class Field, class Owner>
concept owns_objects = requires(const Field& field, Owner& owner) {
  field.release(owner);
};

// Runs `fill` over the fields; should it throw, the objects the fields own so far are
// released before the exception passes on. The destructor of a class whose constructor
// did not finish never runs, so without this the children read or copied so far would leak.
template <class Owner, class... Fields, class Fill>
void fill_fields(Owner& owner, const std::tuple<Fields...>& fields, Fill fill) {
  if constexpr ((owns_objects<Fields, Owner> || ...)) {
    try {
      fill();
    } catch (...) {
      release_fields(owner, fields);
      throw;
    }
  } else {
    fill();
  }
}

// The host property of entry I of the table: named like the element, with the access
// function of its kind.
template <const auto& Fields, std::size_t I>
constexpr property_row host_row() {
  constexpr const auto& entry = std::get<I>(Fields);
  constexpr field_kind kind = std::decay_t<decltype(entry)>::kind;
  if constexpr (kind == field_kind::text) {
    return text_property<entry.field>(entry.name);
  } else if constexpr (kind == field_kind::real) {
    return real_property<entry.field>(entry.name);
  } else if constexpr (kind == field_kind::reals) {
    return matrix_property<entry.field>(entry.name);
  } else if constexpr (kind == field_kind::object) {
    return object_property(entry.name, kind, entry.class_name, &owned_object_access<entry.field>);
  } else if constexpr (kind == field_kind::reference) {
    return object_property(entry.name, kind, entry.class_name,
                           &shared_object_access<entry.field, entry.refuses>);
  } else {
    return list_property<entry.field, entry.make_default>(entry.name, entry.class_name);
  }
}

}  // namespace field_detail

// The host properties of a class, one for each entry of its table, in table order.
template <const auto& Fields>
constexpr auto host_rows() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<property_row, sizeof...(I)>{field_detail::host_row<Fields, I>()...};
  }
  (std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(Fields)>>>());
}

// The plain description of every entry of the table, in table order.
template <const auto& Fields>
constexpr auto field_infos() {
  return std::apply(
      [](const auto&... field) {
        return std::array<field_info, sizeof...(field)>{field.info()...};
      },
      Fields);
}

// Releases the owned fields in table order, each list front to back, and leaves them empty.
template <class Owner, class... Fields>
void release_fields(Owner& owner, const std::tuple<Fields...>& fields) {
  std::apply(
      [&](const Fields&... field) {
        auto release_one = [&](const auto& one) {
          if constexpr (field_detail::owns_objects<std::decay_t<decltype(one)>, Owner>) {
            one.release(owner);
          }
        };
        (release_one(field), ...);
      },
      fields);
}

// Calls visit(held, shared) with every object the fields hold, in table order: shared for
// an object only referred to.
template <class Owner, class... Fields, class Visit>
void visit_held_fields(const Owner& owner, const std::tuple<Fields...>& fields, Visit& visit) {
  std::apply(
      [&](const Fields&... field) {
        auto visit_one = [&](const auto& one) {
          if constexpr (requires { one.visit_held(owner, visit); }) one.visit_held(owner, visit);
        };
        (visit_one(field), ...);
      },
      fields);
}

// For the default constructor: every slot takes its default object.
template <class Owner, class... Fields>
void construct_fields(Owner& owner, const std::tuple<Fields...>& fields) {
  field_detail::fill_fields(owner, fields, [&] {
    std::apply(
        [&](const Fields&... field) {
          auto construct_one = [&](const auto& one) {
            if constexpr (requires { one.construct(owner); }) one.construct(owner);
          };
          (construct_one(field), ...);
        },
        fields);
  });
}

template <class Owner, class... Fields>
void read_fields(xml_reader& reader, Owner& owner, const std::tuple<Fields...>& fields) {
  field_detail::fill_fields(owner, fields, [&] {
    std::apply([&](const Fields&... field) { (field.read(reader, owner), ...); }, fields);
  });
}

template <class Owner, class... Fields>
void write_fields(xml_writer& writer, const Owner& owner, const std::tuple<Fields...>& fields) {
  std::apply([&](const Fields&... field) { (field.write(writer, owner), ...); }, fields);
}

// For the copy constructor: values are copied, owned objects cloned deeply (see clone_child).
template <class Owner, class... Fields>
void copy_fields(const Owner& source, Owner& owner, const std::tuple<Fields...>& fields) {
  field_detail::fill_fields(owner, fields, [&] {
    std::apply([&](const Fields&... field) { (field.copy(source, owner), ...); }, fields);
  });
}

}  // namespace tavex
