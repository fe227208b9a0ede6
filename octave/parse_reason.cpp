// Reasons for a file that gives no model. The parser is called directly, for its diagnostic
// only; the model is always read through the module.
#include "parse_reason.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "xml/parser.hpp"

namespace tavex_octave {

std::string reason_not_to_read(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    return "it is a device, not a file; it is not read";
  }
  if (!S_ISREG(info.st_mode)) return "";  // a pipe: opening it would wait for a writer
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  ::close(fd);
  return "";
}

std::string reason_not_a_model(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return "it does not read as a model document";
  }
  std::ifstream in(file, std::ios::binary);
  tavex::parse_diagnostic diagnostic;
  std::unique_ptr<tavex::xml_node> tree(tavex::parse_document(in, &diagnostic));
  if (tree == nullptr) {
    std::string where;
    if (diagnostic.line > 0) {
      where = "line " + std::to_string(diagnostic.line) + ", column " +
              std::to_string(diagnostic.column) + ": ";
    }
    return "not a model document: " + where + diagnostic.message;
  }
  return "not a model document: its root element <" + tree->name +
         "> is no model class, or holds no values of one";
}

}  // namespace tavex_octave
