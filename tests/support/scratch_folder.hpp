// A folder of a test's own, made empty when the scratch_folder is made and removed with
// everything in it when it goes. Its name holds the process id and a count of the folders
// the process has made, and is made only where nothing stands yet: tests running at once,
// in one process or many, and folders left by a run that was killed never share one.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavex_test {

class scratch_folder {
 public:
  // The folder "tavex-<purpose>-<process>-<count>" in the system's temporary folder.
  explicit scratch_folder(const std::string& purpose = "test") {
    namespace fs = std::filesystem;
#ifdef _WIN32
    const long process = _getpid();
#else
    const long process = ::getpid();
#endif
    const std::string base = fs::temp_directory_path().generic_string() + "/tavex-" + purpose +
                             "-" + std::to_string(process) + "-";
    static std::atomic<unsigned> made{0};
    for (int tries = 0; tries < 10000; ++tries) {
      path_ = base + std::to_string(++made);
      std::error_code error;
      if (fs::create_directory(path_, error)) return;
      if (error)
        throw std::runtime_error("cannot make the folder " + path_ + ": " + error.message());
    }
    throw std::runtime_error("no free name for a folder beginning " + base);
  }
  ~scratch_folder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // A test may have taken the permissions away from the folder or from folders in it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  // The path of a file or folder in it.
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  const std::string& path() const {
    return path_;
  }

 private:
  std::string path_;
};

}  // namespace tavex_test
