// What reading a document would pass over or leave undone without a word, and what it reads
// that cannot be meant: elements no class knows, parts of an object it does not read, values
// of the wrong kind or count, numbers the file writes otherwise, end tags and attributes the
// reader ignores, duplicate names, joint sides connected to nothing, references that resolve
// to no object, ref numbers carried twice, masses, inertias and orientations that describe
// no body. Works on the document the module's parser packed for its reader, with the places
// of its elements and the notes on its text that the same parse kept, and follows the
// reader's rules with the classes the module registers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "tools/check/diagnostic.hpp"
#include "tools/check/finding_list.hpp"
#include "tools/check/source_lines.hpp"
#include "xml/packed_document.hpp"

namespace tavex::tool {

// Why the reader makes no object of the document's root element, or nothing.
std::optional<std::string> root_problem(const packed_document& document,
                                        const KDApplication* package);

// The warnings for a document whose root element the reader makes an object of, in the
// order of the text; the document keeps places (packed_document::keeps_places). Without
// warning_texts the warnings are only counted, by name and place, with no texts made.
// reference_places, when given, gets the place of each reference a joint side reads, by the
// path of the property holding it (subsystem.joints[0].base.connection).
finding_list lint_document(const packed_document& document, const KDApplication* package,
                           bool warning_texts = true,
                           std::map<std::string, text_position>* reference_places = nullptr);

}  // namespace tavex::tool
