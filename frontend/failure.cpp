#include "failure.hpp"

#include <cstring>

namespace tavex::frontend {

std::string system_error_text(int error_number) {
  return std::strerror(error_number);
}

}  // namespace tavex::frontend
