// What the last parse or emit of the class "xml" on a thread failed at, kept beside the
// message the host is given, so that a caller of the module learns the kind of failure, the
// system's error number and the reason without taking the message's text apart. Read through
// the exported function tavex_take_failure (see module.cpp); the numbers are part of the
// module's interface and never change meaning.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavex {

enum class failure_operation : int { none = 0, read = 1, write = 2 };

// Why a write was refused before anything was written, when it was.
enum class failure_refusal : int { none = 0, read_only = 1, other_links = 2 };

// Trivially destructible, as a thread's own object must be here: the thread library may free
// a thread's storage before destructors of thread-local objects would run.
struct failure_record {
  failure_operation operation = failure_operation::none;
  int system_error = 0;  // errno of the failure, 0 when it is the module's own
  failure_refusal refusal = failure_refusal::none;
  // The message without "cannot write "NAME": " in front, cut short if need be; 0-ended.
  char reason[1024] = {};

  void set_reason(std::string_view text);
};

// This thread's record: cleared as each parse or emit starts, filled as it fails.
failure_record& last_failure();

}  // namespace tavex
