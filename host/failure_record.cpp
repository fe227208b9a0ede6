/*
 * Keeps failure reasons in a fixed buffer, one record per thread.
 */
#include "host/failure_record.hpp"

#include <algorithm>
#include <cstring>

namespace tavex {

void failure_record::set_reason(std::string_view text) {
  // A 2000-byte text keeps 1023 bytes, leaving one for the ending 0.
  const std::size_t n = std::min(text.size(), sizeof reason - 1);
  std::memcpy(reason, text.data(), n);
  reason[n] = '\0';
}

failure_record& last_failure() {
  thread_local failure_record record;
  return record;
}

}  // namespace tavex
