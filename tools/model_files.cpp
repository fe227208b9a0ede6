#include "model_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavex::tool {

namespace fs = std::filesystem;

namespace {

bool hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// The files below one folder; a folder that cannot be read is listed with its problem.
std::vector<listed_file> files_below(const std::string& top) {
  std::vector<std::pair<fs::path, std::string>> found;
  std::vector<fs::path> folders{fs::path(top)};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      if (hidden(entry.path())) continue;
      std::error_code ignored;
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        folders.push_back(entry.path());
      } else if (entry.path().extension() == ".xml") {
        found.emplace_back(entry.path(), std::string());
      }
    }
    if (error) found.emplace_back(folder, "cannot read the folder: " + error.message());
  }
  // Paths compare by their parts, so each folder's entries come in the order of their names.
  std::sort(found.begin(), found.end());
  std::vector<listed_file> files;
  for (auto& [path, problem] : found) files.push_back({path.generic_string(), std::move(problem)});
  return files;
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
