#include "failure.hpp"

#include <cstdio>
#include <cstring>

namespace tavex::tool {

void print_message(const std::string& message) {
  std::fflush(stdout);  // results already printed come before the message
  std::fprintf(stderr, "tavex: %s\n", message.c_str());
}

namespace {
bool warnings_on = true;
}  // namespace

void print_warning(const std::string& message) {
  if (warnings_on) print_message("warning: " + message);
}

bool warnings_shown() {
  return warnings_on;
}

void show_warnings(bool shown) {
  warnings_on = shown;
}

std::string system_error_text(int error_number) {
  return std::strerror(error_number);
}

}  // namespace tavex::tool
