#include "model/subsystem.hpp"

#include "core/element_rules.hpp"
#include "core/kinovar_xml_file.hpp"
#include "core/owned_fields.hpp"

namespace tavex {

namespace {

constexpr auto subsystem_children = std::tuple{
    list_child{"bodies", &Subsystem::bodies},
    list_child{"joints", &Subsystem::joints},
    list_child{"grounds", &Subsystem::grounds},
    list_child{"subsystems", &Subsystem::subsystems},
    list_child{"connectionPorts", &Subsystem::connectionPorts},
    real_child{"id", &Subsystem::id},
};

// The document root's default top-level subsystem comes from here, the layer that knows
// the class.
[[maybe_unused]] const bool root_default_installed =
    (KinovarXMLFile::set_default_subsystem(&make_default<Subsystem>), true);

}  // namespace

Subsystem::Subsystem(tavex_base* parent) : Block(parent) {}

Subsystem::Subsystem(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  unwind_release guard(this, bodies, joints, grounds, subsystems, connectionPorts);
  read_children(reader, *this, subsystem_children);
}

Subsystem::Subsystem(tavex_base* parent, const Subsystem& source)
    : Block(parent, source), id(source.id) {
  unwind_release guard(this, bodies, joints, grounds, subsystems, connectionPorts);
  clone_list(source.bodies, this, bodies);
  clone_list(source.joints, this, joints);
  clone_list(source.grounds, this, grounds);
  clone_list(source.subsystems, this, subsystems);
  clone_list(source.connectionPorts, this, connectionPorts);
}

Subsystem::~Subsystem() {
  release_fields(this, bodies, joints, grounds, subsystems, connectionPorts);
}

tavex_base* Subsystem::clone(tavex_base* new_parent) const {
  return new Subsystem(new_parent, *this);
}

void Subsystem::write(xml_writer& writer) const {
  Block::write(writer);
  write_children(writer, *this, subsystem_children);
}

const char* Subsystem::element_name() const {
  return "Subsystem";
}

}  // namespace tavex
