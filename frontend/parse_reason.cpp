/*
 * Explains in words why a file yields no model, in two stages. Before reading, the file's type and
 * an attempt to open it decide; after a read that gave nothing, the file is parsed again to find
 * the syntax error or the trouble with the root element. The root check rests on a class lookup
 * that accepts just proper subclasses of the model's base class.
 */
#include "parse_reason.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "class_fields.hpp"
#include "xml/parser.hpp"

namespace tavex::frontend {

const KDClass* model_base_class(const KDApplication* package) {
  return package->findClass(std::string(model_base_class_name()).c_str());
}

// A null base, as model_base_class gives for a package without one, makes this null for every
// element name, and so does the base class's own name.
const KDClass* reading_class(const KDApplication* package, const KDClass* base,
                             const std::string& element) {
  const KDClass* cls = package->findClass(element.c_str());
  if (cls == nullptr || base == nullptr || cls == base || !cls->isA(base)) return nullptr;
  return cls;
}

std::optional<std::string> root_problem(const xml_node& root, const KDApplication* package) {
  return root_problem(root.name, root.kind() == node_kind::compound, package);
}

std::optional<std::string> root_problem(const std::string& name, bool compound,
                                        const KDApplication* package) {
  // The class is tested first, so an empty root of an unknown name is reported as naming no class.
  if (reading_class(package, model_base_class(package), name) == nullptr) {
    return "the root element <" + name + "> names no class; no object is read";
  }
  if (!compound) return "the root element <" + name + "> is empty; no object is read";
  return std::nullopt;
}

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
  // Opened and closed at once, without reading: the attempt itself shows whether the system lets
  // this process open the file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  ::close(fd);
  return "";
}

std::string reason_not_a_model(const std::string& file, const KDApplication* package) {
  struct stat info {};
  // Just a regular file is parsed a second time; a pipe could block here, and what it held has
  // already been consumed.
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return "it does not read as a model document";
  }
  std::ifstream in(file, std::ios::binary);
  parse_diagnostic diagnostic;
  std::unique_ptr<xml_node> tree(parse_document(in, &diagnostic));
  if (tree == nullptr) {
    std::string where;
    if (diagnostic.line > 0) {
      where = "line " + std::to_string(diagnostic.line) + ", column " +
              std::to_string(diagnostic.column) + ": ";
    }
    return "not a model document: " + where + diagnostic.message;
  }
  const std::optional<std::string> problem = root_problem(*tree, package);
  // The fallback covers a document whose syntax and root element both pass here although the read
  // gave no object.
  return "not a model document: " + problem.value_or("the reader makes no object of it");
}

}  // namespace tavex::frontend
