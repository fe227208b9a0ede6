// A file of the tool's own making that goes away with it: standard input spooled for the
// module's parse (which takes a file name), and on Windows a document emitted for standard
// output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavex::tool {

class temp_file {
 public:
  // A new empty file in the folder for temporary files ($TMPDIR, else /tmp).
  static temp_file in_temp_folder();

  temp_file(temp_file&& other) noexcept;
  temp_file& operator=(temp_file&&) = delete;
  temp_file(const temp_file&) = delete;
  ~temp_file();

  const std::string& path() const { return path_; }
  // Appends bytes; failure when they cannot be written.
  void write(std::string_view bytes);
  // Copies everything from a file descriptor until its end (spooling standard input).
  void fill_from(int fd, const std::string& what);
  // Closes the file; failure when the data cannot be written out.
  void close();

 private:
  explicit temp_file(const std::string& pattern);
  std::string path_;
  int fd_ = -1;
};

#ifdef _WIN32
// Hands the bytes of a file to `take`, a block at a time.
void copy_file(const std::string& path, const std::function<void(std::string_view)>& take);
// Copies a file to standard output.
void copy_to_output(const std::string& path);
#endif

}  // namespace tavex::tool
