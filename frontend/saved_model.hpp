// Saving a model to a file and loading it again, keeping what its document cannot hold.
//
// A saved file is the document the module's emit writes for the object, with a block of
// one-line comments after the XML declaration, one per value the document does not give
// back (host-only properties such as "tag" and the handle objects' values, and reals the
// document rounds), so that the module, the tool and other readers read the file as the
// plain document:
//
//   <?xml version="1.0"?>
//   <!-- tavex-save 1 -->
//   <!-- tavex-host subsystem.bodies[0].tag=2.5 -->
//   <KinovarXMLFile>
//   ...
//
// Each entry is PATH=VALUE as `tavex set` takes it (the path from the saved object, list
// elements by index from 0; a real in the fewest digits that read back the same, reals of a
// matrix in the host's order separated by ", ", a text in double quotes), with every byte
// of % - < > & and every byte outside 0x20-0x7E written as %XX, so that no comment can end
// early and each stays on its line. The README describes the format in full. The tool, the Octave
// front end and the Python front end write and read the same bytes.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

// Problems that do not stop a save or a load, one text each, for warnings.
using notes = std::vector<std::string>;

// Writes the object and everything it owns to the file through the one writer of files,
// which replaces an existing file only once the new text is complete and keeps its links,
// owner, mode and extended attributes. A file that is read-only or has other names (hard
// links) is refused unless force. file_failure when it cannot be written, leaving an
// existing file as it was.
void save_model(const vornel::Ref& object, const std::string& file, notes& notes,
                bool force = false);

// Sets the values of a saved file's entries on the model read from it (root); entries that
// cannot be applied are skipped with a note each.
void apply_saved_values(const vornel::Ref& root, const std::string& file, notes& notes);

// The escaped form of an entry, and the entry of an escaped form.
std::string escape_entry(const std::string& entry);
std::string unescape_entry(const std::string& text);

}  // namespace tavex::frontend
