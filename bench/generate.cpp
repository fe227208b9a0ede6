// Writes a synthetic model document of about the requested size.
//   tavex_generate <kilobytes> [file]     (standard output without a file)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/model_document.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <kilobytes> [file]\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const unsigned long long kilobytes = std::strtoull(argv[1], &end, 10);
  if (!end || *end || kilobytes == 0 || kilobytes > 4ULL * 1024 * 1024) {
    std::fprintf(stderr, "%s: size must be 1 to 4194304 kilobytes\n", argv[0]);
    return 2;
  }
  const tavex::bench::model_shape shape = tavex::bench::shape_for_size(kilobytes * 1024);
  const std::string text = tavex::bench::make_model_document(shape);
  std::fprintf(
      stderr,
      "%zu bytes: subsystems nested %d deep with fan-out %d, %d bodies each with %d frames\n",
      text.size(), shape.depth, shape.fan_out, shape.bodies, shape.frames);
  if (argc == 3) {
    std::ofstream out(argv[2], std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
      return 1;
    }
  } else {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return 0;
}
