#include "connection_check.hpp"

#include "failure.hpp"
#include "frontend/object_walk.hpp"
#include "frontend/property.hpp"
#include "read_report.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

// The objects a root owns, itself included, reached by ownership alone (a reference leads
// nowhere), and the joint sides among them with their targets.
class ownership_walk {
 public:
  struct side {
    Ref object;
    Ref target;
  };

  explicit ownership_walk(const Ref& root) {
    walk_owned(root, [&](const Ref& object) {
      if (!owned_.insert(object.get()).second) return;
      kept_.push_back(object);
      for (held_reference& reference : references_of(object)) {
        sides_.push_back({object, std::move(reference.target)});
      }
    });
  }

  bool owns(const Ref& object) const { return owned_.count(object.get()) != 0; }
  // Every object owned, in document order.
  const std::vector<Ref>& objects() const { return kept_; }
  const std::vector<side>& sides() const { return sides_; }

 private:
  std::unordered_set<const KDInterface*> owned_;
  // A handle no one holds may go, and its address serve another: every handle met is held
  // while the walk lives, so that an address names one object.
  std::vector<Ref> kept_;
  std::vector<side> sides_;
};

std::string shown_path(const std::optional<std::string>& path) {
  if (!path) return "an object outside this document";
  return path->empty() ? "the root object" : *path;
}

}  // namespace

void connection_record::taken_out(const Ref& root, const Ref& object) {
  if (!object) return;
  // The paths inside are found when a side is cut, which is seldom; the walk makes the
  // handles of everything inside while it is still in place, so that they can be found.
  const ownership_walk walk(object);
  for (const Ref& inside : walk.objects()) {
    if (inside_.insert(inside.get()).second) kept_.push_back(inside);
  }
  taken_.push_back(
      {shown_path(path_finder(root).path_of(object, path_style::names)), path_finder(object)});
}

std::optional<std::string> connection_record::path_before(const Ref& object) const {
  if (inside_.count(object.get()) == 0) return std::nullopt;
  for (const taken& t : taken_) {
    if (const std::optional<std::string> below = t.paths.path_of(object, path_style::names)) {
      return below->empty() ? t.path : t.path + "." + *below;
    }
  }
  return std::nullopt;
}

std::vector<cut_connection> cut_connections(const Ref& root, const connection_record* before) {
  std::vector<cut_connection> cut;
  // Every object of a document as read is part of it; only an edit takes objects out. The
  // walk over the whole document is spared when none did.
  if (before == nullptr || before->empty()) return cut;
  const ownership_walk walk(root);
  path_finder paths(root);
  for (const ownership_walk::side& side : walk.sides()) {
    if (walk.owns(side.target)) continue;
    cut.push_back({shown_path(paths.path_of(side.object, path_style::names)),
                   before->path_before(side.target).value_or("an object outside this document")});
  }
  return cut;
}

std::vector<cut_connection> dropped_connections(const Ref& root, const read_report* read) {
  std::vector<cut_connection> dropped;
  if (read == nullptr || read->dropped.empty()) return dropped;
  path_finder paths(root);
  for (const dropped_connection& d : read->dropped) {
    // A side set again, or taken out with what holds it, is no longer written unconnected.
    if (connection_of(d.side)) continue;
    const std::optional<std::string> now = paths.path_of(d.side, path_style::names);
    if (!now) continue;
    dropped.push_back({shown_path(now), d.target});
  }
  return dropped;
}

void check_connections(const Ref& root, const connection_record* before, const read_report* read,
                       bool force, const std::string& output) {
  const std::vector<cut_connection> cut = cut_connections(root, before);
  const std::vector<cut_connection> dropped = dropped_connections(root, read);
  if (cut.empty() && dropped.empty()) return;
  const std::string written = output == "-" ? "the document" : output;
  if (force) {
    for (const cut_connection& c : cut) {
      print_warning(c.side + " loses its connection to " + c.target +
                    ", which is no longer part of the document; " + written +
                    " has the side unconnected");
    }
    for (const cut_connection& c : dropped) {
      print_warning(c.side + " is read unconnected: its connection to " + c.target +
                    " in the file read would close a cycle of ownership and connections; " +
                    written + " has the side unconnected");
    }
    return;
  }
  std::string message = written + " is not written:";
  if (!cut.empty()) {
    message += " " + count_text(cut.size(), "joint side is", "joint sides are") +
               " connected to an object no longer part of the document, and would be written "
               "unconnected:";
    for (const cut_connection& c : cut)
      message += "\n  " + c.side + " (connected to " + c.target + ")";
  }
  if (!dropped.empty()) {
    message += std::string(cut.empty() ? " " : "\nand ") +
               count_text(dropped.size(), "joint side is", "joint sides are") +
               " read unconnected, as the connection in the file read would close a cycle "
               "of ownership and connections, and would be written unconnected:";
    for (const cut_connection& c : dropped)
      message += "\n  " + c.side + " (connected to " + c.target + " in the file read)";
  }
  message += "\n--force writes the document with these sides unconnected";
  throw failure(message);
}

}  // namespace tavex::tool
