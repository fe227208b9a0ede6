// Synthetic model documents for benchmarks, in the text form the document writer produces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
// fit, everything else stays as in the default shape, except that small documents are
// nested less deep (down to one subsystem) where one body per subsystem would not fit.
// `depth` nests at most that deep (0: one flat subsystem holding every body).
model_shape shape_for_size(std::size_t bytes, int depth = model_shape{}.depth);

// A deterministic document of that shape, byte for byte as the document writer prints it
// without a DOCTYPE line (apart from which object gets which ref number).
std::string make_model_document(const model_shape& shape);
// The same for about `bytes` bytes.
std::string make_model_document(std::size_t bytes);

// Documents of the shapes that cost a careless reader most, each with one count to scale it:
//   value_dense        one body whose inertia leaf holds `count` values ("1,1,1,...")
//   subsystem_targets  `count` joints whose sides both connect to a subsystem of `count`
//                      bodies, beside it
//   frame_targets      the same, each side connected to a frame of one of those bodies
//   deep_nesting       subsystems nested `count` levels deep
// joint_chain: a ground and N bodies, each joined to the one before it. findings_on_one_line
// and findings_on_lines: N frames whose start tags carry an attribute no class reads (one
// finding each), all on one line or each on a line of its own. empty_elements: one body
// holding N empty elements that no class reads. named_bodies and named_subsystems: N bodies,
// or N subsystems, that give only their name, every other field left to its default.
enum class hostile_shape {
  value_dense,
  subsystem_targets,
  frame_targets,
  deep_nesting,
  joint_chain,
  findings_on_one_line,
  findings_on_lines,
  empty_elements,
  named_bodies,
  named_subsystems,
};
std::string make_hostile_document(hostile_shape shape, int count);
// The shape of that name ("value_dense", ...), or false where there is none.
bool hostile_shape_named(std::string_view name, hostile_shape& shape);

}  // namespace tavex::bench
