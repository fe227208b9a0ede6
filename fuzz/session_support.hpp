// What the fuzz targets that drive the loaded module share: the module, its live-object
// count, and a private folder for the files they write.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

#ifndef TAVEX_MODULE_PATH
#define TAVEX_MODULE_PATH "tavex.so"
#endif

namespace fuzz_support {

// The module built with the target, or the one $TAVEX_MODULE names.
inline vornel::Module& module() {
  const char* path = std::getenv("TAVEX_MODULE");
  return vornel::load_module(path != nullptr ? path : TAVEX_MODULE_PATH);
}

// The module's count of live model objects; aborts when the module exports none.
inline long long (*live_object_count())() {
  auto* count = reinterpret_cast<long long (*)()>(module().symbol("tavex_live_object_count"));
  if (count == nullptr) {
    std::fprintf(stderr, "the module exports no live-object count\n");
    std::abort();
  }
  return count;
}

// Empties and removes a folder of plain files.
inline void remove_folder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// A new folder of this process, removed when the process exits normally, on a memory file system
// where there is one: emit flushes every file it writes to the device, which on a disk would be
// most of a run's time.
inline std::string private_folder(const std::string& name) {
  const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/" + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  static std::vector<std::string> made;
  if (made.empty()) {
    std::atexit([] {
      for (const std::string& folder : made) remove_folder(folder);
    });
  }
  made.push_back(buffer.data());
  return made.back();
}

}  // namespace fuzz_support
