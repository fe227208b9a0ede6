// What the reliability tests share: documents read and written through the module's own
// layers, the examples, a private folder per test, and the process's memory figures.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/object_memory.hpp"
#include "base/tavex_base.hpp"
#include "model/class_table.hpp"
#include "support/document_text.hpp"
#include "support/scratch_folder.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TAVEX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVEX_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TAVEX_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVEX_UNDER_TSAN 1
#endif
#endif

namespace reliability {

namespace fs = std::filesystem;

#if defined(TAVEX_UNDER_ASAN) || defined(TAVEX_UNDER_TSAN)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

struct releaser {
  void operator()(tavex::tavex_base* object) const { tavex::tavex_base::release(object); }
};
using object_ptr = std::unique_ptr<tavex::tavex_base, releaser>;

// The model's factories, in a registry of the test's own (nothing here loads the module).
inline const tavex::element_factory_registry& model_registry() {
  static const tavex::element_factory_registry* registry = [] {
    auto* r = new tavex::element_factory_registry;
    tavex::register_model_factories(*r);
    return r;
  }();
  return *registry;
}

inline object_ptr read_stream(std::istream& in) {
  // Laid out in the order of the document, as the module's parse lays them out.
  const tavex::object_reading_scope objects;
  tavex::xml_reader reader(model_registry());
  return object_ptr(reader.read_document(in));
}

inline object_ptr read_text(std::string_view text) {
  std::istringstream in{std::string(text)};
  return read_stream(in);
}

inline std::string write_text(const tavex::tavex_base* root) {
  return tavex_test::document_text(root);
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline fs::path example(const std::string& name) {
  return fs::path(TAVEX_EXAMPLES_DIR) / name;
}

inline std::vector<fs::path> examples() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(TAVEX_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".xml") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Resident memory of the process now, and its peak so far, in bytes.
inline std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
inline std::size_t peak_resident_bytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// A fresh folder of the test's own, removed afterwards; model objects must not outlive it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override { objects_ = tavex::live_object_count(); }
  void TearDown() override {
    EXPECT_EQ(tavex::live_object_count(), objects_) << "model objects left alive";
  }

  std::string path(const std::string& name) const { return folder_ / name; }
  // The names in the folder, sorted: what a failure may have left behind.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  tavex_test::scratch_folder folder_{"reliability"};

 private:
  std::int64_t objects_ = 0;
};

}  // namespace reliability
