// What the module's reader tells of a read (xml/read_observer.hpp), kept for the front ends:
// content it passed over, literals their numbers do not hold, connections it undid. A front
// end listens while it parses; the connections a parse undid are noted with the model, so
// that a later write of it can say which sides it writes unconnected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/line_ends.hpp"
#include "runtime/runtime.hpp"
#include "xml/packed_document.hpp"
#include "xml/read_observer.hpp"

namespace tavex::frontend {

struct read_finding {
  read_event_kind kind = read_event_kind::unread_element;
  std::int64_t line = 0, column = 0;
  std::string path, name, detail;
};

// What the reader finds of the model it reads: content passed over, literals their numbers
// do not hold, connections undone.
inline constexpr read_event_kinds model_findings =
    kind_bit(read_event_kind::unread_element) | kind_bit(read_event_kind::unread_values) |
    kind_bit(read_event_kind::unread_attribute) | kind_bit(read_event_kind::real_beyond_range) |
    kind_bit(read_event_kind::real_reads_as_zero) | kind_bit(read_event_kind::dropped_reference);
// What a write of the document again needs of its text: the DOCTYPE line and the line ends.
inline constexpr read_event_kinds text_form =
    kind_bit(read_event_kind::doctype_line) | kind_bit(read_event_kind::line_ends);
// What of the text a write of it again loses: comments, instructions, reals rounded.
inline constexpr read_event_kinds text_losses = kind_bit(read_event_kind::comment) |
                                                kind_bit(read_event_kind::instruction) |
                                                kind_bit(read_event_kind::real_rounded);

// What a read told, of the kinds asked for. Content passed over may run to millions of
// findings in a hostile file: all are counted, the first `unread_kept` kept. What the text
// holds besides the model is counted or kept apart, never as findings.
struct read_findings {
  explicit read_findings(std::size_t unread_kept = SIZE_MAX,
                         read_event_kinds kinds = model_findings)
      : unread_kept(unread_kept), kinds(kinds) {}
  std::vector<read_finding> findings;
  std::size_t unread = 0;  // elements, attributes and values the model does not read
  std::size_t unread_kept;
  read_event_kinds kinds;
  // The text's DOCTYPE line as written, if it has one; how its lines end, if it has a line
  // end; its comments, its processing instructions (the XML declaration aside) and the
  // number literals the writer writes as other numbers.
  std::optional<std::string> doctype_line;
  std::optional<line_end_form> ends;
  std::size_t comments = 0, instructions = 0, rounded = 0;
};
// Content the model does not read: an element, an attribute or values.
bool is_unread(read_event_kind kind);

// While alive, the reads of this thread (parse_file) add what they find to `into`. A module
// without the channel tells nothing.
class read_listening {
 public:
  explicit read_listening(read_findings& into);
  read_listening(const read_listening&) = delete;
  read_listening& operator=(const read_listening&) = delete;
  ~read_listening();
};

// While alive, every parse of this thread (parse_file) hands `take` the document it parsed,
// with the places of its elements and the notes on its text, before the reader reads it:
// a linter looks at it in the same one pass over the file. What `take` throws is kept and
// thrown again by rethrow(). A module without the channel hands nothing.
class document_listening {
 public:
  explicit document_listening(std::function<void(const packed_document&)> take);
  document_listening(const document_listening&) = delete;
  document_listening& operator=(const document_listening&) = delete;
  ~document_listening();
  // Whether a document was handed over.
  bool handed() const { return handed_; }
  // Throws what `take` threw, if it threw.
  void rethrow() const;

 private:
  static void hand(void* context, const packed_document* document);
  std::function<void(const packed_document&)> take_;
  std::exception_ptr failure_;
  bool handed_ = false;
};

// A joint side whose connection the reader undid: holding its target would have closed a
// cycle of ownership and connections.
struct dropped_connection {
  vornel::Ref side;
  std::string path;    // the side's path as read, list elements by index
  std::string target;  // what it was connected to, by the names paths use
};

// The sides of the findings' dropped connections, found below root, the document just read.
std::vector<dropped_connection> dropped_connections(const vornel::Ref& root,
                                                    const std::vector<read_finding>& findings);

// parse_file, noting with the model the sides its read leaves unconnected.
vornel::Ref parse_model(const std::string& path);

// Of the sides noted when the model below root was parsed, those still unconnected (a write
// has them unconnected), each by its path from root and what it was connected to in the file.
struct unconnected_side {
  std::string path;
  std::string target;
};
std::vector<unconnected_side> sides_read_unconnected(const vornel::Ref& root);

}  // namespace tavex::frontend
