// Replacing a file through the writing seam, with failures put in at every step: the old
// file survives every failure and no temporary file stays behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/tavex_base.hpp"
#include "files/file_replacement.hpp"
#include "files/file_system.hpp"
#include "host/document_io.hpp"
#include "kdd/kdd.hpp"
#include "model/class_table.hpp"
#include "support/scratch_folder.hpp"

#ifndef EDQUOT
#define EDQUOT ENOSPC  // Windows' C library has no error of its own for a full quota
#endif

namespace {

namespace fs = std::filesystem;
using tavex::file_system;
using tavex::target_info;

// The system's own calls, failing where a test says: after a number of bytes written, or
// at flush, close or rename.
class failing_files final : public file_system {
 public:
  long long bytes_allowed = -1;  // -1: no limit
  bool unnamed = true;           // false: the file system makes no unnamed files
  bool fail_flush = false, fail_link = false, fail_close = false, fail_rename = false;
  int flushes = 0, renames = 0, entry_flushes = 0;
  bool made_unnamed = false;               // whether the system made an unnamed file (not all do)
  const std::string* appearing = nullptr;  // a file another program makes before the link

  target_info inspect(const std::string& path) override { return real().inspect(path); }
  int create_unnamed(const std::string& folder, unsigned mode) override {
    const int file = unnamed ? real().create_unnamed(folder, mode) : fail(EOPNOTSUPP);
    made_unnamed = made_unnamed || file >= 0;
    return file;
  }
  int create(const std::string& path, unsigned mode) override { return real().create(path, mode); }
  int link(int file, const std::string& path) override {
    if (appearing != nullptr) {
      std::ofstream(*appearing) << "made meanwhile";
      appearing = nullptr;
    }
    return fail_link ? fail(EMLINK) : real().link(file, path);
  }
  int open_existing(const std::string& path) override { return real().open_existing(path); }
  int keep_attributes(int file, const target_info& target) override {
    return real().keep_attributes(file, target);
  }
  long long write(int file, const char* data, std::size_t size) override {
    if (bytes_allowed == 0) return fail(ENOSPC);
    if (bytes_allowed > 0) {
      size = std::min<std::size_t>(size, static_cast<std::size_t>(bytes_allowed));
      // Partial writes, as a device near full gives them.
      size = std::min<std::size_t>(size, 7);
    }
    const long long written = real().write(file, data, size);
    if (written > 0 && bytes_allowed > 0) bytes_allowed -= written;
    return written;
  }
  int rewind(int file) override { return real().rewind(file); }
  int cut(int file) override { return real().cut(file); }
  int flush(int file) override {
    ++flushes;
    return fail_flush ? fail(EIO) : real().flush(file);
  }
  int close(int file) override {
    const int result = real().close(file);
    return fail_close ? fail(EDQUOT) : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    ++renames;
    return fail_rename ? fail(EXDEV) : real().rename(from, to);
  }
  void flush_entry(const std::string& path) override {
    ++entry_flushes;
    real().flush_entry(path);
  }
  int remove(const std::string& path) override { return real().remove(path); }

 private:
  static file_system& real() { return tavex::system_files(); }
  static int fail(int error) {
    errno = error;
    return -1;
  }
};

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = folder_ / "model.xml";
    std::ofstream(target_) << "old contents";
  }

  std::string contents() const {
    std::ifstream in(target_);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::size_t files() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()));
  }

  tavex_test::scratch_folder folder_{"host-files"};
  std::string target_;
};

const std::string text(1000, 'x');

// Both kinds of new file: unnamed until complete, and named from the start where the file
// system makes no unnamed ones.
TEST_F(FileSystem, ReplacesTheFileOnceWrittenAndFlushed) {
  for (bool unnamed : {true, false}) {
    failing_files files;
    files.unnamed = unnamed;
    EXPECT_EQ(tavex::replace_file(target_, text + std::to_string(unnamed), files).error, 0);
    EXPECT_EQ(contents(), text + std::to_string(unnamed));
    EXPECT_EQ(files.flushes, 1);
    EXPECT_EQ(files.renames, 1);
    EXPECT_EQ(files.entry_flushes, 1);
    EXPECT_EQ(this->files(), 1u);
  }
}

// A new file takes its name as it is complete, never having had another; one that another
// program made in the meantime is replaced as an old file is.
TEST_F(FileSystem, ANewFileIsNamedOnceCompleteAndOneMadeMeanwhileIsReplaced) {
  for (bool unnamed : {true, false}) {
    for (bool meanwhile : {false, true}) {
      fs::remove(target_);
      failing_files files;
      files.unnamed = unnamed;
      if (meanwhile) files.appearing = &target_;
      EXPECT_EQ(tavex::replace_file(target_, text, files).error, 0) << unnamed << meanwhile;
      EXPECT_EQ(contents(), text) << unnamed << meanwhile;
      const int renames = files.made_unnamed && !meanwhile ? 0 : 1;
      EXPECT_EQ(files.renames, renames) << unnamed << meanwhile;
      EXPECT_EQ(files.entry_flushes, 1) << unnamed << meanwhile;
      EXPECT_EQ(this->files(), 1u) << unnamed << meanwhile;
    }
  }
}

TEST_F(FileSystem, EveryFailureLeavesTheOldFileAndRemovesTheTemporaryOne) {
  for (bool unnamed : {true, false}) {
    for (long long allowed : {0LL, 1LL, 500LL, 999LL}) {
      failing_files files;
      files.unnamed = unnamed;
      files.bytes_allowed = allowed;
      EXPECT_EQ(tavex::replace_file(target_, text, files).error, ENOSPC) << allowed;
    }
    const struct {
      bool failing_files::*step;
      int error;
    } steps[] = {{&failing_files::fail_flush, EIO},
                 {&failing_files::fail_link, EMLINK},
                 {&failing_files::fail_close, EDQUOT},
                 {&failing_files::fail_rename, EXDEV}};
    for (const auto& s : steps) {
      failing_files files;
      files.unnamed = unnamed;
      files.*(s.step) = true;
      const int error = tavex::replace_file(target_, text, files).error;
      // A named file needs no link.
      const int expected = !files.made_unnamed && s.step == &failing_files::fail_link ? 0 : s.error;
      EXPECT_EQ(error, expected) << unnamed;
      if (expected == 0) std::ofstream(target_) << "old contents";
    }
    EXPECT_EQ(contents(), "old contents");
    EXPECT_EQ(files(), 1u);
  }
}

// A text handed out as it is made: a failed write ends it with its errno, and a producer that
// throws leaves the old file and no temporary one, the exception going on to the caller.
TEST_F(FileSystem, AProducerStoppedByAFailureOrAnExceptionLeavesTheOldFile) {
  const tavex::text_producer whole = [](const tavex::text_sink& put) {
    for (int part = 0; part < 100; ++part) {
      if (const int error = put(std::string_view(text).substr(0, 10))) return error;
    }
    return 0;
  };
  failing_files near_full;
  near_full.bytes_allowed = 25;
  EXPECT_EQ(tavex::replace_file(target_, whole, near_full).error, ENOSPC);
  const tavex::text_producer throwing = [](const tavex::text_sink& put) -> int {
    put("part of it");
    throw std::runtime_error("the model changed");
  };
  failing_files files;
  EXPECT_THROW(tavex::replace_file(target_, throwing, files), std::runtime_error);
  EXPECT_EQ(contents(), "old contents");
  EXPECT_EQ(this->files(), 1u);
  EXPECT_EQ(tavex::replace_file(target_, whole, files).error, 0);
  EXPECT_EQ(contents(), text);
}

TEST_F(FileSystem, AFailedEmitNamesTheFileAndTheReason) {
  tavex::tavex_base* frame = tavex::find_model_class("Frame")->construct(nullptr);
  failing_files files;
  files.bytes_allowed = 100;
  try {
    tavex::write_document_file(frame, target_.c_str(), nullptr, nullptr, nullptr, files);
    ADD_FAILURE() << "a failed write was reported as done";
  } catch (GenericException* e) {
    EXPECT_EQ(std::string(e->getMessage()),
              "cannot write \"" + target_ + "\": No space left on device");
    delete e;
  }
  EXPECT_EQ(contents(), "old contents");
  EXPECT_EQ(this->files(), 1u);
  failing_files healthy;
  tavex::write_document_file(frame, target_.c_str(), nullptr, nullptr, nullptr, healthy);
  EXPECT_EQ(contents().rfind("<?xml version=\"1.0\"?>\n<Frame>\n", 0), 0u);
  tavex::tavex_base::release(frame);
}

}  // namespace
