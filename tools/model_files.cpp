#include "tools/model_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavex::tool {

namespace fs = std::filesystem;

namespace {

bool hidden(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

bool ends_in_separator(const std::string& folder) {
  if (folder.empty()) return false;
#ifdef _WIN32
  if (folder.back() == '\\') return true;
#endif
  return folder.back() == '/';
}

// A file's name in its folder, as the folder was given: the names shown keep the operand as
// the user wrote it.
std::string joined(const std::string& folder, const std::string& name) {
  return ends_in_separator(folder) ? folder + name : folder + "/" + name;
}

// The files below one folder; a folder that cannot be read is listed with its problem.
std::vector<listed_file> files_below(const std::string& top) {
  std::vector<listed_file> found;
  std::vector<std::string> folders{top};
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    fs::directory_iterator entries(fs::path(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      const std::string name = entry.path().filename().string();
      if (hidden(name)) continue;
      std::error_code ignored;
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        folders.push_back(joined(folder, name));
      } else if (entry.path().extension() == ".xml") {
        found.push_back({joined(folder, name), std::string()});
      }
    }
    if (error) found.push_back({folder, "cannot read the folder: " + error.message()});
  }
  // Paths compare by their parts, so each folder's entries come in the order of their names.
  std::sort(found.begin(), found.end(), [](const listed_file& a, const listed_file& b) {
    return fs::path(a.name) < fs::path(b.name);
  });
  return found;
}

}  // namespace

std::vector<listed_file> model_files(const std::vector<std::string>& operands, bool recursive,
                                     std::vector<std::string>* empty) {
  std::vector<listed_file> files;
  for (const std::string& operand : operands) {
    std::error_code error;
    if (recursive && operand != "-" && fs::is_directory(operand, error)) {
      std::vector<listed_file> below = files_below(operand);
      if (below.empty()) empty->push_back(operand);
      files.insert(files.end(), std::make_move_iterator(below.begin()),
                   std::make_move_iterator(below.end()));
    } else {
      files.push_back({operand, std::string()});
    }
  }
  return files;
}

}  // namespace tavex::tool
