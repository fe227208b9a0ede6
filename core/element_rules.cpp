// Reading and writing child elements by the shared leaf, list and slot rules.
#include "core/element_rules.hpp"

#include <string>

#include "core/owned_fields.hpp"
#include "xml/module_error.hpp"
#include "xml/reader.hpp"
#include "xml/values.hpp"
#include "xml/writer.hpp"

namespace tavex {

namespace {

// Refuses an object one level deeper than `depth` allows.
void require_room_below(int depth, const char* doing) {
  // The depth passed in is that of the object about to receive a child, so the comparison includes
  // the limit: with max_nesting_depth at 2000, a depth of 1999 passes and 2000 throws.
  if (depth >= max_nesting_depth) {
    throw module_error(error_code::nested_too_deep, std::string("model objects nested more than ") +
                                                        std::to_string(max_nesting_depth) +
                                                        " levels deep cannot be " + doing);
  }
}

void write_nested(xml_writer& writer, const tavex_base* object) {
  // Lists and slots both write through here, so this one check bounds both, and it throws before
  // anything of the object itself is written.
  require_room_below(writer.object_depth(), "written");
  writer.write_object(object);
}

}  // namespace

void read_text_leaf(xml_reader& reader, std::string_view name, std::string& field) {
  reader.select_leaf(name);
  if (reader.has_more()) reader.next_text(field);
  // Reached whether or not a value was taken, so the selection made above is dropped on both
  // paths.
  reader.clear_leaf();
}

void read_real_leaf(xml_reader& reader, std::string_view name, double& field) {
  reader.select_leaf(name);
  if (reader.has_more()) field = reader.next_real();
  reader.clear_leaf();
}

void read_real_array_leaf(xml_reader& reader, std::string_view name, std::span<double> field) {
  reader.select_leaf(name);
  for (double& element : field) {
    // Values that run out early leave the rest as they were: with four numbers for a field of
    // nine, the first four are replaced and the last five keep their defaults.
    if (!reader.has_more()) break;
    element = reader.next_real();
  }
  reader.clear_leaf();
}

void read_object_list(xml_reader& reader, std::string_view name, tavex_base* owner,
                      object_list& list) {
  reader.select_list(name);
  while (reader.has_more()) {
    // Checked for each child rather than once before the loop, so an object at the depth limit may
    // still hold an empty list.
    require_room_below(reader.object_depth(), "read");
    // An empty element of a registered kind yields no object; the reader has passed it.
    reader.read_child_into(owner, list);
  }
  reader.end_list();
}

void read_object_slot(xml_reader& reader, std::string_view name, tavex_base* owner,
                      tavex_base*& slot, construction_function make_default) {
  reader.select_list(name);
  if (reader.has_more()) {
    require_room_below(reader.object_depth(), "read");
    reader.read_child_into(owner, slot, make_default);
  } else {
    // The default is made before replace_owned runs, so if make_default throws, the slot still
    // holds its former value.
    replace_owned(owner, slot, make_default(owner));
  }
  reader.end_list();
}

// The values go straight into the text: no value object is made for them.
void write_text_leaf(xml_writer& writer, std::string_view name, const std::string& field) {
  writer.write_leaf(name, std::string_view(field));
}

void write_real_leaf(xml_writer& writer, std::string_view name, double field) {
  // The single real is viewed as an array of one, which lets it share the array form of
  // write_leaf; the view points at the parameter and is valid only during this call.
  writer.write_leaf(name, std::span<const double>(&field, 1));
}

void write_real_array_leaf(xml_writer& writer, std::string_view name,
                           std::span<const double> field) {
  writer.write_leaf(name, field);
}

void write_object_list(xml_writer& writer, std::string_view name, const object_list& list) {
  writer.begin_element(name);
  // Front to back, matching the order in which read_object_list appends, so a list keeps its order
  // when written and read again.
  for (const tavex_base* element : list) write_nested(writer, element);
  writer.end_element();
}

void write_object_slot(xml_writer& writer, std::string_view name, const tavex_base* object) {
  writer.begin_element(name);
  // The object is not tested for null here; the function counts on the slot having been filled, as
  // read_object_slot does even when the element is missing.
  write_nested(writer, object);
  writer.end_element();
}

}  // namespace tavex
