// Synthetic model documents for benchmarks, in the text form the document writer produces.
#pragma once

#include <cstddef>
#include <string>

namespace tavex::bench {

// A deterministic document of about `bytes` bytes (at least one subsystem unit): a root with
// its header leaves and one top-level subsystem whose nested subsystems hold bodies with
// frames, joints whose sides refer to frames by "ref" number, grounds and ports.
std::string make_model_document(std::size_t bytes);

}  // namespace tavex::bench
