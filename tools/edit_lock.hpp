// Edits of one file by several runs of the tool at once, one after the other: each run
// takes an exclusive lock on the file before reading it and holds it until the changed
// file has taken its place. A run that waited then finds another file under the name (the
// one the run before it wrote), so it locks and reads that one instead, and no change is
// lost. The system drops the lock with the process: a run that crashed blocks no other.
#pragma once

#include <string>

namespace tavex::tool {

class edit_lock {
 public:
  // When the run reads `input` and writes `output` back to it: waits for the lock on the
  // regular file `input` names. Takes none for anything else (standard input, a pipe), and
  // none when the file cannot be opened (reading it then says why).
  edit_lock(const std::string& input, const std::string& output);
  ~edit_lock();
  edit_lock(const edit_lock&) = delete;
  edit_lock& operator=(const edit_lock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tavex::tool
