// The one seam through which files are written. The system's own implementation is the
// default; tests put in one that fails where they want it to.
#pragma once

#include <cstddef>
#include <string>

namespace tavex {

enum class target_kind {
  missing,     // nothing there yet: a new file is made
  regular,     // a regular file: replaced by a complete new one
  descriptor,  // a name of a descriptor this process holds open: written through it
  other,       // a terminal, a pipe, a device, another process's descriptor: written in place
};

struct target_info {
  target_kind kind = target_kind::missing;
  // The file that is meant, symbolic links followed (a link stays a link; its target is
  // what gets replaced). For other targets, the name as given.
  std::string path;
  int descriptor = -1;  // for target_kind::descriptor
  // A descriptor of a regular file opened for reading and writing (`3<>model.xml`) stands
  // for the whole file: it is written from the file's start, and the file ends where the
  // new text does. Any other descriptor is written at its place.
  bool whole_file = false;
  // Of an existing regular file: permission bits, owner, group, the number of names
  // (hard links), and whether the user may write to it (its mode allows writing to
  // someone, and the system lets this user do so).
  unsigned mode = 0;
  long long owner = -1, group = -1;
  unsigned long links = 0;
  bool writable = true;
};

// Every operation reports failure as -1 with errno set, as the system calls do.
class file_system {
 public:
  virtual ~file_system() = default;
  virtual target_info inspect(const std::string& path) = 0;
  // A new file without a name in `folder`, with the permission bits `mode` (less the
  // umask); -1 where the system or the folder's file system makes none.
  virtual int create_unnamed(const std::string& folder, unsigned mode) = 0;
  // A new file that must not exist yet, with the permission bits `mode` (less the umask).
  virtual int create(const std::string& path, unsigned mode) = 0;
  // Gives a file made by create_unnamed the name `path`, which must not exist yet.
  virtual int link(int file, const std::string& path) = 0;
  // An existing file that is not replaced: opened for writing, appending to it.
  virtual int open_existing(const std::string& path) = 0;
  // Gives `file` the owner, group, extended attributes and mode of the regular file
  // `target` names: 0. Where only the superuser could give it that owner (a member of the
  // file's group edits a colleague's file in a shared folder), `file` stays the user's own
  // and keeps all the rest: 1. When the group cannot be kept either, -1: those who share
  // the file through its group would lose it.
  virtual int keep_attributes(int file, const target_info& target) = 0;
  virtual long long write(int file, const char* data, std::size_t size) = 0;
  // Moves `file`'s offset to its start.
  virtual int rewind(int file) = 0;
  // Cuts `file` off at its offset.
  virtual int cut(int file) = 0;
  // Puts the written data on the device.
  virtual int flush(int file) = 0;
  virtual int close(int file) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Puts the folder entry that names `path` on the device, so that a power cut after a
  // write reported done finds the new file. Best effort: the file has its name already.
  virtual void flush_entry(const std::string& path) = 0;
  virtual int remove(const std::string& path) = 0;
};

file_system& system_files();

// The words for the errno of a failed call, as strerror gives them; for a file grown past
// the limit on file sizes (ulimit -f), that limit too.
std::string error_text(int error);

// The descriptor of this process that `path` names as it stands (/dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N with this
// process's PID), or -1.
int named_descriptor(const std::string& path);

}  // namespace tavex
