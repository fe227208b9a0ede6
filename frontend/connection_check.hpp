// Joint sides cut off from what they connect to. A side holds the object it is connected
// to; when an edit replaces or removes that object, the side still holds it, but it is no
// longer part of the document, and the writer can only write the side unconnected. Before a
// model is written the sides whose target is not part of the document are found.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "path_finder.hpp"
#include "runtime/runtime.hpp"

namespace tavex::frontend {

// The objects a root owns, itself included, reached by ownership alone (a reference leads
// nowhere), and the joint sides among them with their targets.
class ownership_walk {
 public:
  struct side {
    vornel::Ref object;
    std::string property;  // the side's property that refers
    vornel::Ref target;
  };

  explicit ownership_walk(const vornel::Ref& root);

  bool owns(const vornel::Ref& object) const { return owned_.count(object.get()) != 0; }
  // Every object owned, in document order.
  const std::vector<vornel::Ref>& objects() const { return kept_; }
  const std::vector<side>& sides() const { return sides_; }

 private:
  std::unordered_set<const KDInterface*> owned_;
  // A handle no one holds may go, and its address serve another: every handle met is held
  // while the walk lives, so that an address names one object.
  std::vector<vornel::Ref> kept_;
  std::vector<side> sides_;
};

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

// A reference below root whose target is not part of root's tree: the path of the
// property that holds it ("subsystem.joints[0].base.connection", list elements by index)
// and the target.
struct outside_reference {
  std::string path;
  vornel::Ref target;
};
// Every such reference, in document order: what a document written from root cannot hold.
std::vector<outside_reference> references_outside(const vornel::Ref& root);

}  // namespace tavex::frontend
