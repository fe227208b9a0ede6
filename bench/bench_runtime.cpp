// The host runtime driven from C++, as the command-line tool drives it: the peer of the
// Python front end's benchmark (bench/python_front_end.py).
//   tavex_bench_runtime <module> <document> [reads]
// Parses the document through the runtime's invoke of "xml".parse, as the tool's read
// phase does, then reads "mass" of each body of the top subsystem through vornel::get,
// `reads` times over (default 200), and once more through vornel::get_numbers. Prints
// "<parse cpu s> <ns per get> <ns per body of get_numbers> <bodies>", the reads the
// fastest of five passes, processor time throughout.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace {

double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The fastest of five passes of work, in seconds.
template <typename Work>
double fastest(Work&& work) {
  double best = 0;
  for (int pass = 0; pass < 5; ++pass) {
    const double start = cpu_now();
    work();
    const double seconds = cpu_now() - start;
    if (pass == 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <module> <document> [reads]\n", argv[0]);
    return 2;
  }
  const int reads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
  try {
    vornel::load_module(argv[1]);
    const vornel::Ref xml = vornel::create(vornel::find_class("tavex", "xml"));
    const double start = cpu_now();
    const vornel::Value root = vornel::invoke(xml, "parse", {vornel::Value::from_text(argv[2])});
    const double parse_seconds = cpu_now() - start;
    if (root.empty()) {
      std::fprintf(stderr, "%s is not read as a model document\n", argv[2]);
      return 1;
    }
    const vornel::Ref subsystem = vornel::get(root.as_handle(), "subsystem").as_handle();
    const std::vector<vornel::Ref> bodies = vornel::get(subsystem, "bodies").as_handles();
    if (bodies.empty()) {
      std::fprintf(stderr, "%s has no bodies in its top subsystem\n", argv[2]);
      return 1;
    }
    double sum = 0;
    const double get_seconds = fastest([&] {
      for (int r = 0; r < reads; ++r) {
        for (const vornel::Ref& body : bodies) sum += vornel::get(body, "mass").as_scalar();
      }
    });
    const double bulk_seconds = fastest([&] {
      for (int r = 0; r < reads; ++r) sum += vornel::get_numbers(bodies, "mass").real.back();
    });
    const double calls = static_cast<double>(reads) * static_cast<double>(bodies.size());
    std::printf("%.6f %.2f %.2f %zu\n", parse_seconds, get_seconds / calls * 1e9,
                bulk_seconds / calls * 1e9, bodies.size());
    return sum == -1.0 ? 3 : 0;  // uses the sum, so that the reads are not left out
  } catch (const vornel::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
