/*
 * Binds the document root to its XML form and to the host through one table, root_fields, which
 * pairs each element name with a member. The constructors, the destructor and write hand that
 * table to the shared field helpers, and the host rows and field infos are computed from it at
 * compile time, so all of them follow one field list.
 */
#include "model/kinovar_xml_file.hpp"

#include "core/field_description.hpp"
#include "model/subsystem.hpp"

namespace tavex {

namespace {

// The entries stand in file order; the subsystem is the one slot, with a maker for its default
// object.
constexpr auto root_fields = std::tuple{
    leaf_field{"formatVersion", &KinovarXMLFile::formatVersion},
    leaf_field{"createdUsing", &KinovarXMLFile::createdUsing},
    leaf_field{"createdFrom", &KinovarXMLFile::createdFrom},
    leaf_field{"createdOn", &KinovarXMLFile::createdOn},
    leaf_field{"createdBy", &KinovarXMLFile::createdBy},
    leaf_field{"modelName", &KinovarXMLFile::modelName},
    slot_field{"subsystem", &KinovarXMLFile::subsystem, &make_default<Subsystem>, "Subsystem"},
};

}  // namespace

KinovarXMLFile::KinovarXMLFile(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, root_fields);
}

// The base gets only the parent, not the reader, so what is read here goes through root_fields.
KinovarXMLFile::KinovarXMLFile(tavex_base* parent, xml_reader& reader) : element_kind(parent) {
  read_fields(reader, *this, root_fields);
}

KinovarXMLFile::KinovarXMLFile(tavex_base* parent, const KinovarXMLFile& source)
    : element_kind(parent, source) {
  copy_fields(source, *this, root_fields);
}

KinovarXMLFile::~KinovarXMLFile() {
  release_fields(*this, root_fields);
}

void KinovarXMLFile::write(xml_writer& writer) const {
  write_fields(writer, *this, root_fields);
}

KDClass* KinovarXMLFile::host_class() const {
  return resolve_host_class(element_name());
}

std::span<const property_row> KinovarXMLFile::host_properties() {
  static constexpr auto rows = host_rows<root_fields>();
  return rows;
}

std::span<const field_info> KinovarXMLFile::field_infos() {
  static constexpr auto infos = tavex::field_infos<root_fields>();
  return infos;
}

}  // namespace tavex
