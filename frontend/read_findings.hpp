// What the module's reader tells of a read (xml/read_observer.hpp), kept for the front ends:
// content it passed over, literals their numbers do not hold, connections it undid. A front
// end listens while it parses; the connections a parse undid are noted with the model, so
// that a later write of it can say which sides it writes unconnected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "xml/read_observer.hpp"

namespace tavex::frontend {

struct read_finding {
  read_event_kind kind = read_event_kind::unread_element;
  std::int64_t line = 0, column = 0;
  std::string path, name, detail;
};

// What a read told. Content passed over may run to millions of findings in a hostile file:
// all are counted, the first `unread_kept` kept.
struct read_findings {
  explicit read_findings(std::size_t unread_kept = SIZE_MAX) : unread_kept(unread_kept) {}
  std::vector<read_finding> findings;
  std::size_t unread = 0;  // elements, attributes and values the model does not read
  std::size_t unread_kept;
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
