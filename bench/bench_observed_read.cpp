// What listening to a read costs: the module's parse through the runtime, as the tool reads
// a file it writes again, with and without an observer of what the read passes over.
//   tavex_bench_observed_read <module> <document> [rounds]
// Rounds interleave the two reads (default 9); prints the ratio of the observed read's
// processor time to the plain one's, the median and the worst round, and the events told.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "xml/read_observer.hpp"

namespace {

double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void count_event(void* context, const tavex::read_event*) {
  ++*static_cast<long long*>(context);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <module> <document> [rounds]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  try {
    const vornel::Module& module = vornel::load_module(argv[1]);
    using observe_function = void (*)(tavex::read_callback, void*);
    const auto observe =
        reinterpret_cast<observe_function>(module.symbol(tavex::observe_reading_symbol));
    if (observe == nullptr) {
      std::fprintf(stderr, "the module does not export %s\n", tavex::observe_reading_symbol);
      return 1;
    }
    const vornel::Ref xml = vornel::create(vornel::find_class("tavex", "xml"));
    const std::vector<vornel::Value> args = {vornel::Value::from_text(argv[2])};
    auto read = [&] {
      const double start = cpu_now();
      vornel::Value root = vornel::invoke(xml, "parse", args);
      if (root.empty()) throw vornel::Error("the document gives no model");
      return cpu_now() - start;  // letting the model go is not counted
    };
    long long events = 0;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const double plain = read();
      observe(&count_event, &events);
      const double observed = read();
      observe(nullptr, nullptr);
      ratios.push_back(observed / plain);
    }
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("observed / plain read: median %.3f, worst round %.3f (%d rounds, %lld events)\n",
                ratios[ratios.size() / 2], worst, rounds, events / rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
