// Edits of one file by several runs of the tool at once, one after the other: each run
// takes an exclusive lock on the file before reading it and holds it until the changed
// file has taken its place. A run that waited then finds another file under the name (the
// one the run before it wrote), so it locks and reads that one instead, and no change is
// lost. The system drops the lock with the process: a run that crashed blocks no other.
//
// A run waits for the lock for a while only: after a second it says that it waits and for
// whom (the process holding the lock, where the system tells), and once the time it may
// wait is up it fails, the file untouched.
#pragma once

#include <string>

#include "tools/arguments.hpp"

namespace tavex::tool {

// The option that sets how long a run waits, as the editing commands take it.
inline constexpr double default_lock_wait = 30;
extern const option_info lock_wait_option;
// The seconds --wait gives, or the default; usage_error when it is not a number of them.
double lock_wait(const arguments& args);

class edit_lock {
 public:
  // When the run reads `input` and writes `output` back to it: waits up to `wait` seconds
  // for the lock on the regular file `input` names, then fails. Takes none for anything
  // else (standard input, a pipe), none when the file cannot be opened (reading it then
  // says why), and none where the file system has no locks.
  edit_lock(const std::string& input, const std::string& output, double wait);
  ~edit_lock();
  edit_lock(const edit_lock&) = delete;
  edit_lock& operator=(const edit_lock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tavex::tool
