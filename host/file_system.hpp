// The one seam through which the module writes files. The system's own implementation is
// the default; tests put in one that fails where they want it to.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavex {

enum class target_kind { missing, regular, other };

struct target_info {
  target_kind kind = target_kind::missing;
  // The file that is meant, symbolic links followed (a link stays a link; its target is
  // what gets replaced).
  std::string path;
  // Permission bits of an existing regular file.
  unsigned mode = 0;
};

// Every operation reports failure as -1 with errno set, as the system calls do.
class file_system {
 public:
  virtual ~file_system() = default;
  virtual target_info inspect(const std::string& path) = 0;
  // A new file that must not exist yet; `mode` < 0 gives the usual permissions for new
  // files, otherwise exactly those bits.
  virtual int create(const std::string& path, int mode) = 0;
  // An existing file that is not a regular one (a terminal, a pipe, a device).
  virtual int open_existing(const std::string& path) = 0;
  virtual long long write(int file, const char* data, std::size_t size) = 0;
  // Puts the written data on the device.
  virtual int flush(int file) = 0;
  virtual int close(int file) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
};

file_system& system_files();

// Replaces the contents of `path` by `text`. A regular file (or a new one) is written to a
// temporary file beside it, which is renamed over it once written completely and flushed;
// on failure the temporary file is removed and the old file is left as it was. Anything
// else (a terminal, a pipe, a device) is written directly. 0, or the errno of the failure.
int replace_file(const std::string& path, std::string_view text, file_system& files);
// A text read out in parts: fills up to `room` bytes at `out` and says how many; 0 at the
// end.
using text_source = std::function<std::size_t(char* out, std::size_t room)>;
// The same for a text read out from a source.
int replace_file(const std::string& path, const text_source& text, file_system& files);
// A text handed out in parts as it is made: calls `put` with each part in order; `put`
// gives 0, or the errno of a failure, after which the text is not wanted any more. Gives 0,
// or the errno of the failure that ended it.
using text_sink = std::function<int(std::string_view part)>;
using text_producer = std::function<int(const text_sink& put)>;
// The same for a text handed out by a producer. When the producer throws, the file is left
// as it was (no temporary file stays) and the exception goes on to the caller.
int replace_file(const std::string& path, const text_producer& text, file_system& files);

}  // namespace tavex
