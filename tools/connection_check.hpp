// Before the tool writes a model, the joint sides an edit cut off (see
// frontend/connection_check.hpp) and those the reader left unconnected are found, and the
// write is refused (or, when forced, the sides are named in warnings).
#pragma once

#include <string>
#include <vector>

#include "frontend/connection_check.hpp"
#include "runtime/runtime.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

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
