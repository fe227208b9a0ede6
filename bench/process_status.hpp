// What the kernel says of this process's memory, for the benchmarks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tavex_bench {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1 where there is none.
inline long status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return -1;
}

}  // namespace tavex_bench
