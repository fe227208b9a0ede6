// Why a file gives no model, told before it is read (a file that is missing or cannot be
// opened, a folder, a device, which is never read) or after the module's parse gave nothing
// (the parser's first error with its line and column, or why the reader makes no object of
// the root element). The parser is called for this diagnostic only; models are always read
// through the module.
#pragma once

#include <optional>
#include <string>

#include "runtime/runtime.hpp"
#include "xml/node.hpp"

namespace tavex::frontend {

// The class every model class derives from, or null when the package has none.
const KDClass* model_base_class(const KDApplication* package);
// The class that reads elements of this name, or null: the model's classes are the
// subclasses of the model's base class (base), and each reads the elements named after it.
const KDClass* reading_class(const KDApplication* package, const KDClass* base,
                             const std::string& element);

// Why the reader makes no object of the root element, or nothing when it makes one.
std::optional<std::string> root_problem(const xml_node& root, const KDApplication* package);
// The same for a root element of that name, compound (holding elements) or not.
std::optional<std::string> root_problem(const std::string& name, bool compound,
                                        const KDApplication* package);

// The reason the file must not or cannot be read; empty when it may be read.
std::string reason_not_to_read(const std::string& file);

// The reason a file that was read gives no model: "not a model document: " and the
// parser's error with its place, or the root element's problem.
std::string reason_not_a_model(const std::string& file, const KDApplication* package);

}  // namespace tavex::frontend
