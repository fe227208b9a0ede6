// What reading a document would pass over or leave undone without a word: elements no
// class knows, parts of an object it does not read, values of the wrong kind or count,
// joint sides whose reference resolves to no object, ref numbers carried twice. Works on
// the parser's element tree and follows the reader's rules, with the classes the module
// registers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "xml/node.hpp"

namespace tavex::tool {

struct lint_finding {
  std::string where;  // the path of the object or part concerned, as 'tavex get' takes it
  std::string message;
};

// Why the reader makes no object of the root element, or nothing when it makes one.
std::optional<std::string> root_problem(const xml_node& root, const KDApplication* package);

// The findings for a document whose root element the reader makes an object of.
std::vector<lint_finding> lint_document(const xml_node& root, const KDApplication* package);

}  // namespace tavex::tool
