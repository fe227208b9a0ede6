// Synthetic model documents for benchmarks, in the text form the document writer produces.
#pragma once

#include <cstddef>
#include <string>

namespace tavex::bench {

// The shape of a synthetic model: a top-level subsystem with `fan_out` subsystems below it,
// each with `fan_out` below it again, down to `depth` levels; every subsystem holds
// `bodies` bodies with `frames` frames each, one joint per body whose two sides refer by
// "ref" number to frames of neighbouring bodies, a ground and two ports.
struct model_shape {
  int depth = 2;
  int fan_out = 3;
  int bodies = 1500;
  int frames = 5;
};

// The shape whose document is about `bytes` long: the bodies per subsystem are chosen to
// fit, everything else stays as in the default shape.
model_shape shape_for_size(std::size_t bytes);

// A deterministic document of that shape, byte for byte as the document writer prints it
// without a DOCTYPE line (apart from which object gets which ref number).
std::string make_model_document(const model_shape& shape);
// The same for about `bytes` bytes.
std::string make_model_document(std::size_t bytes);

}  // namespace tavex::bench
