// What a read does that the model it gives cannot show: content passed over, a literal the
// number it reads as does not hold, a reference undone. The parser and the reader tell an
// observer of each as they meet it, so that whoever reads a document (the linter, a command
// that rewrites the file, a front end) learns it in the same pass, from the code that decides
// it, instead of guessing it again from the text. Reading without an observer costs nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavex {

enum class read_event_kind : int {
  // A child element no part of the object reads (a name the class has no field of, a
  // second element of the same name, an element of a list no class is named by, an empty
  // object element, a second object in a slot). path: the object; name: the element.
  unread_element = 1,
  // Values of a leaf beyond those its field takes. path: the object; name: the leaf;
  // detail: how many, in decimal.
  unread_values = 2,
  // An attribute other than the one "ref" of a start tag, or a second "ref". name: the
  // attribute; detail: the element. Met by the parser, which places it by line and column.
  unread_attribute = 3,
  // A real literal beyond a double's range, read as an infinity (the writer's own form of
  // one, 1e999, aside). name: the leaf; detail: the literal as written. By the parser.
  real_beyond_range = 4,
  // A literal with a non-zero digit that reads as 0. As real_beyond_range.
  real_reads_as_zero = 5,
  // A reference resolved and then undone, because holding its target would close a cycle
  // of counted references. path: the object holding it; name: the reference's element;
  // detail: the path of the target (the root's class name for the root).
  dropped_reference = 6,
  // What the text holds besides elements and values, which a document read and written
  // again does not have, told by the parser as the scanner passes over it. line, column:
  // where it starts. A comment:
  comment = 7,
  // A processing instruction other than the XML declaration before the root element.
  // name: its target.
  instruction = 8,
  // The first DOCTYPE declaration before the root element. detail: as written, from
  // "<!DOCTYPE" to its closing '>' (doctype_line_parts gives the writer's form of it).
  doctype_line = 9,
  // How the text's lines end, as its first line end shows: detail is "\n" or "\r\n".
  // Told once, and not for a text without one.
  line_ends = 10,
  // A number literal the writer's six significant digits write as another number. name:
  // the leaf; detail: the literal as written (its sign apart). By the parser.
  real_rounded = 11,
  // An integer literal with a leading zero whose digits read as octal give another number
  // than read as decimal. As real_rounded.
  octal_integer = 12,
};

// A set of event kinds, one bit for each.
using read_event_kinds = std::uint32_t;
constexpr read_event_kinds kind_bit(read_event_kind kind) {
  return read_event_kinds{1} << static_cast<int>(kind);
}
inline constexpr read_event_kinds all_read_events = ~read_event_kinds{0};

struct read_event {
  read_event_kind kind = read_event_kind::unread_element;
  // Where in the text, 1-based; 0 where the one who tells does not know the text (the
  // reader works on a parsed document).
  std::int64_t line = 0;
  std::int64_t column = 0;
  // The object concerned, as a path of fields from the root object: a list's element by
  // its index (subsystem.bodies[0].frames[1]), an object field by its name alone; empty
  // for the root object itself or where the teller does not know objects (the parser).
  std::string_view path;
  std::string_view name;
  std::string_view detail;
};

class packed_document;

class read_observer {
 public:
  virtual void observe(const read_event& event) = 0;
  // The kinds this observer is told of. Asked once as a read starts; finding the others
  // costs the read nothing.
  virtual read_event_kinds kinds() const { return all_read_events; }
  // Whether the observer is handed the document parsed, before the reader reads it: then
  // the parse also keeps where each element stands and what its text shows besides
  // (packed_document::keeps_places), which a linter reports in the same one pass.
  virtual bool wants_document() const { return false; }
  virtual void parsed(const packed_document& /*document*/) {}

 protected:
  ~read_observer() = default;
};

// Tells `to` of one event.
inline void tell(read_observer& to, read_event_kind kind, std::string_view path,
                 std::string_view name, std::string_view detail, std::int64_t line = 0,
                 std::int64_t column = 0) {
  read_event event;
  event.kind = kind;
  event.line = line;
  event.column = column;
  event.path = path;
  event.name = name;
  event.detail = detail;
  to.observe(event);
}

// The same channel across the module's edge, for a front end that reads through the host's
// "xml".parse: the module exports
//   void tavex_observe_reading(tavex::read_callback callback, void* context);
// which makes every parse on the calling thread tell `callback` (with `context`) of each
// event, until it is called again with a null callback. The event and its texts are valid
// during the call only. The module also exports
//   void tavex_observe_reading_kinds(tavex::read_callback callback, void* context,
//                                    tavex::read_event_kinds kinds);
// which does the same for the events of the given kinds alone.
using read_callback = void (*)(void* context, const read_event* event);
inline constexpr const char* observe_reading_symbol = "tavex_observe_reading";
inline constexpr const char* observe_reading_kinds_symbol = "tavex_observe_reading_kinds";
// And
//   void tavex_observe_documents(tavex::document_callback callback, void* context);
// which makes every parse on the calling thread hand `callback` the document it parsed, with
// its places, before the reader reads it (read_observer::parsed), until it is called again
// with a null callback. The document is valid during the call only.
using document_callback = void (*)(void* context, const packed_document* document);
inline constexpr const char* observe_documents_symbol = "tavex_observe_documents";

}  // namespace tavex
