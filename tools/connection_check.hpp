// Joint sides cut off by an edit. A side holds the object it is connected to; when an edit
// replaces or removes that object, the side still holds it, but it is no longer part of the
// document, and the writer can only write the side unconnected. Before a model is written
// the sides whose target is not part of the document are found, and the write is refused
// (or, when forced, the sides are named in warnings).
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "front_end_layer.hpp"
#include "frontend/path_finder.hpp"
#include "runtime/runtime.hpp"

namespace tavex::tool {

// The objects an edit takes out of a document, with the paths they had, so that a side
// left connected to one of them (or to anything inside one) can be named with the path its
// target had. Only an edit that takes objects out can cut a connection: values, texts and
// references set to objects in the document cannot.
class connection_record {
 public:
  // Notes, before the edit, that it takes object (owned somewhere below root) out.
  void taken_out(const vornel::Ref& root, const vornel::Ref& object);
  bool empty() const { return taken_.empty(); }
  // The path an object taken out, or one inside it, had; nothing for any other object.
  std::optional<std::string> path_before(const vornel::Ref& object) const;

 private:
  struct taken {
    std::string path;           // the object's path when it was taken out
    mutable path_finder paths;  // from the object to what is inside it
  };
  std::vector<taken> taken_;
  std::unordered_set<const KDInterface*> inside_;
  std::vector<vornel::Ref> kept_;  // the objects' handles stay, and with them their identity
};

struct cut_connection {
  std::string side;    // the path of the side
  std::string target;  // the path its target had, or a description
};

// The joint sides below root whose target is not part of root's tree, in document order,
// when the edit took objects out (none otherwise).
std::vector<cut_connection> cut_connections(const vornel::Ref& root,
                                            const connection_record* before);

struct read_report;

// The joint sides below root whose connection the reader undid when the document was read
// (read: what it told) and that are still unconnected, in the order read.
std::vector<cut_connection> dropped_connections(const vornel::Ref& root, const read_report* read);

// Refuses to write output (failure naming every cut side and its old target, and every
// side the reader left unconnected) unless force, in which case each one is named in a
// warning.
void check_connections(const vornel::Ref& root, const connection_record* before,
                       const read_report* read, bool force, const std::string& output);

}  // namespace tavex::tool
