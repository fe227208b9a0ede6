// Why a file the module's parse read gives no model: the parser's first error, with its
// line and column, or that the document's root element is no model class. The parser is
// called for this diagnostic only; models are always read through the module.
#pragma once

#include <string>

namespace tavex_python {

std::string reason_not_a_model(const std::string& path);

}  // namespace tavex_python
