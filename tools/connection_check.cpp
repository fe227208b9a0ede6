/*
 * Finds the joint sides that would be written unconnected and decides whether the write may go on.
 * One list comes from comparing the tree with the record made before an edit, the other from what
 * the reader told of its read, looked up again in the tree as it now stands. If both are empty
 * nothing happens; otherwise force turns them into warnings, and without it a thrown failure stops
 * the caller, so the check has to run before any output is opened.
 */
#include "tools/connection_check.hpp"

#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "tools/failure.hpp"
#include "tools/read_report.hpp"

namespace tavex::tool {

using vornel::Ref;

namespace {

std::string shown_path(const std::optional<std::string>& path) {
  // No path and an empty path differ: the first means the finder did not reach the object, the
  // second is the root itself.
  if (!path) return "an object outside this document";
  return path->empty() ? "the root object" : *path;
}

}  // namespace

std::vector<cut_connection> dropped_connections(const Ref& root, const read_report* read) {
  std::vector<cut_connection> dropped;
  if (read == nullptr || read->dropped.empty()) return dropped;
  path_finder paths(root);
  for (const dropped_connection& d : read->dropped) {
    // A side set again, or taken out with what holds it, is no longer written unconnected.
    if (connection_of(d.side)) continue;
    const std::optional<std::string> now = paths.path_of(d.side, path_style::names);
    if (!now) continue;
    // The side is named by its path in the present tree, the target by the text kept from the
    // read.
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
    // Returning normally is what lets the caller write.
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
    // The first group continues the opening line; after a list of cut sides this one starts a new
    // line with "and".
    message += std::string(cut.empty() ? " " : "\nand ") +
               count_text(dropped.size(), "joint side is", "joint sides are") +
               " read unconnected, as the connection in the file read would close a cycle "
               "of ownership and connections, and would be written unconnected:";
    for (const cut_connection& c : dropped)
      message += "\n  " + c.side + " (connected to " + c.target + " in the file read)";
  }
  message += "\n--force writes the document with these sides unconnected";
  // Thrown once, after both lists are complete, so one attempt names every side.
  throw failure(message);
}

}  // namespace tavex::tool
