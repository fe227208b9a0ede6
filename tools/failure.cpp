#include "tools/failure.hpp"

#include <cstdio>

#include "tools/display_text.hpp"

namespace tavex::tool {

void print_message(const std::string& message) {
  std::fflush(stdout);  // results already printed come before the message
  // Messages quote names and texts from documents: their control bytes are shown escaped.
  std::fprintf(stderr, "tavex: %s\n", display_text(message, line_ends::kept).c_str());
}

namespace {
bool warnings_on = true;
}  // namespace

void print_warning(const std::string& message) {
  if (warnings_on) print_message("warning: " + message);
}

std::string count_text(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool warnings_shown() {
  return warnings_on;
}

void show_warnings(bool shown) {
  warnings_on = shown;
}

}  // namespace tavex::tool
