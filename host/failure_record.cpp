#include "host/failure_record.hpp"

namespace tavex {

failure_record& last_failure() {
  thread_local failure_record record;
  return record;
}

}  // namespace tavex
