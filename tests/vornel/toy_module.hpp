// What the toy extension module counts, so tests can see what the host did to it.
#pragma once

struct ToyStats {
  long live_objects = 0;        // toy objects alive
  long released_instances = 0;  // release_instance calls
  long live_reals = 0;          // values of "double" properties handed out and not released
  long live_vectors = 0;        // Vectors handed out and not released
  long live_converted = 0;      // values made by the vector type's conversion, not released
  int last_signature = -1;      // which signature of the last method invoked (0, 1, ...)
};

// Exported by the module: its counters.
using ToyStatsFunction = ToyStats* (*)();
