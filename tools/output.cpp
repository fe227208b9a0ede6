/*
 * Passes bytes to the buffered standard output and throws a failure with the system's reason when
 * writing or flushing fails.
 */
#include "tools/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tools/display_text.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

namespace {

[[noreturn]] void output_failed() {
  throw failure("cannot write to standard output: " + system_error_text(errno));
}

}  // namespace

void write_output(std::string_view bytes) {
  if (bytes.empty()) return;
  // Cleared so that the message cannot show an error left by an earlier call.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) output_failed();
}

void flush_output() {
  errno = 0;
  // ferror also catches an earlier failed write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) output_failed();
}

void write_display(std::string_view text) {
  write_output(display_text(text, line_ends::kept));
}

void write_data(std::string_view text) {
  // Asked once; the answer holds for the whole run.
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (terminal) {
    write_display(text);
  } else {
    write_output(text);
  }
}

}  // namespace tavex::tool
