/*
 * Builds, reads, copies and writes the root element of a model file: six text children and one
 * owned subsystem. Reading and writing walk the same table, root_children, while the copy
 * constructor names the fields itself, so a new child needs a line in both places. A default file
 * gets its subsystem from a function that set_default_subsystem must have stored beforehand.
 */
#include "core/kinovar_xml_file.hpp"

#include <stdexcept>

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"

namespace tavex {

namespace {

// Being constinit, the pointer is null before any dynamic initialiser runs, so a function stored
// by one is not overwritten later.
constinit construction_function default_subsystem = nullptr;

tavex_base* make_default_subsystem(tavex_base* parent) {
  if (default_subsystem == nullptr) {
    throw std::logic_error("KinovarXMLFile needs the Subsystem class, which is not linked in");
  }
  return default_subsystem(parent);
}

constexpr auto root_children = std::tuple{
    text_child{"formatVersion", &KinovarXMLFile::formatVersion},
    text_child{"createdUsing", &KinovarXMLFile::createdUsing},
    text_child{"createdFrom", &KinovarXMLFile::createdFrom},
    text_child{"createdOn", &KinovarXMLFile::createdOn},
    text_child{"createdBy", &KinovarXMLFile::createdBy},
    text_child{"modelName", &KinovarXMLFile::modelName},
    slot_child{"subsystem", &KinovarXMLFile::subsystem, &make_default_subsystem},
};

}  // namespace

void KinovarXMLFile::set_default_subsystem(construction_function make) {
  default_subsystem = make;
}

KinovarXMLFile::KinovarXMLFile(tavex_base* parent) : tavex_base(parent) {
  subsystem = make_default_subsystem(this);
}

KinovarXMLFile::KinovarXMLFile(tavex_base* parent, xml_reader& reader) : tavex_base(parent) {
  read_children(reader, *this, root_children);
}

KinovarXMLFile::KinovarXMLFile(tavex_base* parent, const KinovarXMLFile& source)
    : tavex_base(parent, source),
      formatVersion(source.formatVersion),
      createdUsing(source.createdUsing),
      createdFrom(source.createdFrom),
      createdOn(source.createdOn),
      createdBy(source.createdBy),
      modelName(source.modelName) {
  // Within a running deep copy this only queues the slot's address, and the slot stays null until
  // the loop in clone_child fills it; otherwise the clone is made at once.
  clone_into(source.subsystem, this, subsystem);
}

KinovarXMLFile::~KinovarXMLFile() {
  release_fields(this, subsystem);
}

tavex_base* KinovarXMLFile::clone(tavex_base* new_parent) const {
  return new KinovarXMLFile(new_parent, *this);
}

void KinovarXMLFile::write(xml_writer& writer) const {
  write_children(writer, *this, root_children);
}

const char* KinovarXMLFile::element_name() const {
  return "KinovarXMLFile";
}

KDClass* KinovarXMLFile::host_class() const {
  return resolve_host_class(element_name());
}

}  // namespace tavex
