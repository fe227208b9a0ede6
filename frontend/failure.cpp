/*
 * Forwards to error_text, keeping files/file_system.hpp out of the front ends' includes.
 */
#include "failure.hpp"

#include "files/file_system.hpp"

namespace tavex::frontend {

std::string system_error_text(int error_number) {
  return error_text(error_number);
}

}  // namespace tavex::frontend
