#include "output.hpp"

#include <cerrno>
#include <cstdio>

#include "failure.hpp"

namespace tavex::tool {

namespace {

[[noreturn]] void output_failed() {
  throw failure("cannot write to standard output: " + system_error_text(errno));
}

}  // namespace

void write_output(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) output_failed();
}

void flush_output() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed();
}

}  // namespace tavex::tool
