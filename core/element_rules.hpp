// The few ways in which every model class reads and writes its child elements: a text
// leaf, a real leaf, a leaf of a fixed number of reals, a list of owned objects, and a slot
// holding exactly one owned object. Reading never fails on content: what is missing or of
// the wrong kind leaves the default.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/tavex_base.hpp"
#include "core/property_table.hpp"

namespace tavex {

class xml_reader;
class xml_writer;

// Objects nest at most this many levels below the root object of a document, in reading
// and in writing; going deeper throws a module_error (nested_too_deep). The bound keeps every
// document that is read writable and every written document readable: written, each level takes up
// to four entries of the parser's stack, which holds 10000.
inline constexpr int max_nesting_depth = 2000;

// The leaf readers are called by reading constructors on fields that hold their class's
// defaults (the members' initializers): what the leaf does not give keeps the default, so
// that a file without the element reads as a new object is made.
// A leaf with one string value; the default stays when the leaf is missing or its first
// value is not a string. Further values are ignored.
void read_text_leaf(xml_reader& reader, std::string_view name, std::string& field);
// A leaf with one number; the default when missing, an integer converted, a string as 0.
void read_real_leaf(xml_reader& reader, std::string_view name, double& field);
// A leaf with up to field.size() numbers; every element not given keeps its default,
// further values are ignored.
void read_real_array_leaf(xml_reader& reader, std::string_view name, std::span<double> field);
// A compound element holding any number of object elements, appended in file order with
// `owner` as their parent. Elements that yield no object are passed over.
void read_object_list(xml_reader& reader, std::string_view name, tavex_base* owner,
                      object_list& list);
// A compound element holding one object element: the first one of a registered kind
// counts. When none yields an object, the slot takes a new default object from
// `make_default`, so it is never empty.
void read_object_slot(xml_reader& reader, std::string_view name, tavex_base* owner,
                      tavex_base*& slot, construction_function make_default);

void write_text_leaf(xml_writer& writer, std::string_view name, const std::string& field);
void write_real_leaf(xml_writer& writer, std::string_view name, double field);
void write_real_array_leaf(xml_writer& writer, std::string_view name,
                           std::span<const double> field);
// Written also when the list is empty.
void write_object_list(xml_writer& writer, std::string_view name, const object_list& list);
void write_object_slot(xml_writer& writer, std::string_view name, const tavex_base* object);

}  // namespace tavex
