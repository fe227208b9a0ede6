// The module loaded through the host runtime, with the short helpers the end-to-end tests
// share: classes by name, instances, host values, the module's live-object count and a
// file's bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "support/scratch_folder.hpp"

namespace host_test {

using vornel::Ref;
using vornel::Value;

// A file's bytes exactly as they are on disk.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline vornel::Module& module() {
  return vornel::load_module(TAVEX_MODULE_PATH);
}

inline long long live_objects() {
  using count_function = long long (*)();
  static auto count = reinterpret_cast<count_function>(module().symbol("tavex_live_object_count"));
  return count();
}

inline KDClass* cls(const std::string& name) {
  module();
  return vornel::find_class("tavex", name);
}

inline Ref make(const std::string& name) {
  return vornel::create(cls(name));
}

inline Value text(const std::string& s) {
  return Value::from_text(s);
}

inline Value real(double x) {
  return Value::from_scalar(x);
}

inline Value handles(std::vector<Ref> list) {
  return Value::from_handles(std::move(list));
}

inline std::string get_text(const Ref& object, const std::string& property) {
  return vornel::get(object, property).as_text();
}

inline Ref get_object(const Ref& object, const std::string& property) {
  return vornel::get(object, property).as_handle();
}

inline Ref add(const Ref& owner, const std::string& list) {
  return vornel::invoke(owner, "add_" + list, {}).as_handle();
}

// The message of the runtime error that f raises; fails the test when it raises none.
template <typename F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const vornel::Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error raised";
  return {};
}

// Every test leaves no model object and no handle behind.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module();
    objects_ = live_objects();
    handles_ = vornel::live_handles();
    arrays_ = vnLiveArrayCount();
  }
  void TearDown() override {
    EXPECT_EQ(live_objects(), objects_);
    EXPECT_EQ(vornel::live_handles(), handles_);
    EXPECT_EQ(vnLiveArrayCount(), arrays_);
  }

 private:
  long long objects_ = 0;
  long handles_ = 0;
  long arrays_ = 0;
};

// A module test with a scratch folder of its own, made afresh for each test and removed
// after it.
class ModuleFolderTest : public ModuleTest {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }

  tavex_test::scratch_folder folder_{"host"};
};

}  // namespace host_test
