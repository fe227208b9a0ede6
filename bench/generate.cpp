// Writes a synthetic model document of about the requested size, or one of the hostile
// shapes with its count.
//   tavex_generate <kilobytes> [file]         (standard output without a file)
//   tavex_generate --flat <kilobytes> [file]  one subsystem holding every body
//   tavex_generate --shape NAME COUNT [file]  e.g. --shape empty_elements 1000000
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/model_document.hpp"

namespace {

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--flat] <kilobytes> [file] | --shape NAME COUNT [file]\n",
               program);
  std::exit(2);
}

unsigned long long number(const char* program, const char* text, unsigned long long most) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (!end || *end || value == 0 || value > most) {
    std::fprintf(stderr, "%s: %s is not a number from 1 to %llu\n", program, text, most);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  std::string text;
  if (argc > 1 && std::string(argv[1]) == "--shape") {
    if (argc < 4 || argc > 5) usage(argv[0]);
    tavex::bench::hostile_shape shape{};
    if (!tavex::bench::hostile_shape_named(argv[2], shape)) {
      std::fprintf(stderr, "%s: no shape %s\n", argv[0], argv[2]);
      return 2;
    }
    text = tavex::bench::make_hostile_document(
        shape, static_cast<int>(number(argv[0], argv[3], 100000000)));
    std::fprintf(stderr, "%zu bytes: %s of %s\n", text.size(), argv[2], argv[3]);
    at = 4;
  } else {
    const bool flat = argc > 1 && std::string(argv[1]) == "--flat";
    at = flat ? 2 : 1;
    if (argc < at + 1 || argc > at + 2) usage(argv[0]);
    const unsigned long long kilobytes = number(argv[0], argv[at], 4ULL * 1024 * 1024);
    const tavex::bench::model_shape shape = flat ? tavex::bench::shape_for_size(kilobytes * 1024, 0)
                                                 : tavex::bench::shape_for_size(kilobytes * 1024);
    text = tavex::bench::make_model_document(shape);
    std::fprintf(
        stderr,
        "%zu bytes: subsystems nested %d deep with fan-out %d, %d bodies each with %d frames\n",
        text.size(), shape.depth, shape.fan_out, shape.bodies, shape.frames);
    at += 1;
  }
  if (argc > at) {
    std::ofstream out(argv[at], std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[at]);
      return 1;
    }
  } else {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return 0;
}
