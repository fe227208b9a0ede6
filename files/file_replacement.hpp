// The one writer of whole files. A regular file (or a new one) is written to a new file in
// its folder, unnamed where the file system allows it, which takes the old file's owner,
// group, mode and extended attributes (a group member replacing a colleague's file becomes
// its owner, as only the superuser can give a file away), is flushed, and only then takes
// the old file's name;
// until then the old file is untouched, and on any failure, or an exception, the new file
// goes away. A symbolic link stays a link: the file it leads to is replaced. A name of a
// descriptor this process holds (/dev/stdout, /proc/self/fd/N) is written through that
// descriptor, at its place in the file (appending if it was opened so), except that one of
// a regular file opened for reading and writing (`3<>model.xml`) is written from the
// file's start and the file then ends where the new text does; a terminal, pipe or device
// is written in place. Nothing of the kind is ever replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"
#include "files/line_ends.hpp"
#include "files/text_sink.hpp"

namespace tavex {

// The line ends a text written with LF is given in the file.
enum class line_end_choice {
  system,  // the system's (CR LF on Windows); elsewhere the bytes as they are written
  keep,    // those of the file replaced, where it has any; else the system's
  lf,      // the bytes as they are written
  crlf,    // CR LF (crlf_encoder)
};

// What a replacement may do that it refuses by default, and how it ends lines.
struct write_policy {
  // Replace a file that has other names (hard links), which go on naming the old text, and a
  // file whose mode allows no writing (it keeps that mode).
  bool force = false;
  line_end_choice ends = line_end_choice::system;
};

enum class write_refusal { none, read_only, other_links };

struct write_status {
  int error = 0;       // 0, or the errno of the failure
  std::string reason;  // the failure in words, for a message "cannot write NAME: REASON"
  write_refusal refusal = write_refusal::none;  // which refusal, when it was one
  bool ok() const { return error == 0; }
};

class file_replacement {
 public:
  explicit file_replacement(std::string path, write_policy policy = {},
                            file_system& files = system_files());
  // Discards a new file that was not committed: the old file stays as it was.
  ~file_replacement();
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // Finds out what the name stands for, refuses what the policy does not allow, and makes
  // the descriptor to write to.
  write_status open();
  // What open found.
  const target_info& target() const { return target_; }
  // The descriptor to write to, after a successful open.
  int file() const { return file_; }
  // Whether the new file has the old one's owner; false when only the superuser could give
  // it that owner, and the user who writes owns it instead (group, mode and the rest kept).
  bool owner_kept() const { return owner_kept_; }
  // Writes everything, as the system takes it, with the line ends open() chose.
  write_status write(std::string_view part);
  // The line ends open() chose for the text.
  line_end_form ends() const { return ends_; }
  // Puts the new file in the old one's place (or finishes writing in place).
  write_status commit();

 private:
  write_status fail(int error, std::string reason = {});
  void discard();
  write_status make_new_file();
  // Gives the new file a temporary name: tries names until `make` makes the file under one
  // (0) or fails for another reason than the name being taken.
  write_status take_temporary_name(const std::function<int(const std::string& name)>& make);

  std::string path_;
  write_policy policy_;
  file_system& files_;
  target_info target_;
  std::string folder_;  // of the target, empty or ending in '/'
  int file_ = -1;
  bool closes_ = false;  // whether file_ is ours to close
  line_end_form ends_ = line_end_form::lf;
  crlf_encoder encoder_;
  std::string encoded_;
  std::string named_;  // the new file's temporary name, once it has one
  int tracked_ = -1;   // its place among the names a signal removes
  bool owner_kept_ = true;
};

// A text handed out in parts as it is made: calls `put` with each part in order and stops at
// the first failure `put` gives. Gives 0, or the errno of the failure that ended it.
using text_producer = std::function<int(const text_sink& put)>;

// Replaces the contents of `path` by `text` through a file_replacement. When the producer
// throws, the file is left as it was and the exception goes on to the caller.
write_status replace_file(const std::string& path, std::string_view text,
                          file_system& files = system_files(), write_policy policy = {});
write_status replace_file(const std::string& path, const text_producer& text,
                          file_system& files = system_files(), write_policy policy = {});

}  // namespace tavex
