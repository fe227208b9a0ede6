/*
 * Adds five owned lists and a number to a Block, all described by subsystem_fields. That table
 * drives reading, copying, releasing and writing, and yields the host rows and field infos. As one
 * list holds subsystems again, each of these steps can descend through a whole tree of them.
 */
#include "model/subsystem.hpp"

#include "core/field_description.hpp"
#include "model/body.hpp"
#include "model/ground.hpp"
#include "model/joint.hpp"
#include "model/port.hpp"

namespace tavex {

namespace {

// Each list names the maker and element name of its usual element; id comes after the lists in the
// file.
constexpr auto subsystem_fields = std::tuple{
    list_field{"bodies", &Subsystem::bodies, &make_default<Body>, "Body"},
    list_field{"joints", &Subsystem::joints, &make_default<Joint>, "Joint"},
    list_field{"grounds", &Subsystem::grounds, &make_default<Ground>, "Ground"},
    list_field{"subsystems", &Subsystem::subsystems, &make_default<Subsystem>, "Subsystem"},
    list_field{"connectionPorts", &Subsystem::connectionPorts, &make_default<Port>, "Port"},
    leaf_field{"id", &Subsystem::id},
};

}  // namespace

// Makes no elements, so a default subsystem does not go on to build nested ones.
Subsystem::Subsystem(tavex_base* parent) : element_kind(parent) {}

Subsystem::Subsystem(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, subsystem_fields);
}

Subsystem::Subsystem(tavex_base* parent, const Subsystem& source) : element_kind(parent, source) {
  copy_fields(source, *this, subsystem_fields);
}

Subsystem::~Subsystem() {
  release_fields(*this, subsystem_fields);
}

void Subsystem::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, subsystem_fields);
}

std::span<const property_row> Subsystem::host_properties() {
  static constexpr auto rows = host_rows<subsystem_fields>();
  return rows;
}

std::span<const field_info> Subsystem::field_infos() {
  static constexpr auto infos = tavex::field_infos<subsystem_fields>();
  return infos;
}

}  // namespace tavex
