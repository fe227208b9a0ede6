// Emit failing at every point of writing a whole document: after any number of bytes, at
// flush, close and rename, and on targets the system refuses. Every failure reaches the
// caller as an exception naming the file, the previous file keeps every byte, and no
// temporary file stays behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/file_replacement.hpp"
#include "files/file_system.hpp"
#include "host/document_io.hpp"
#include "kdd/kdd.hpp"
#include "reliability_support.hpp"

namespace {

using namespace reliability;

// The system's own calls, failing where the test says. Writes are cut into pieces of at
// most `piece` bytes, as a device near full delivers them.
class failing_files final : public tavex::file_system {
 public:
  enum class step { none, bytes, create, flush, link, close, rename };
  step failing = step::none;
  std::size_t bytes_allowed = 0;  // for step::bytes
  std::size_t piece = 4096;
  bool silent_full = false;  // a full device that takes nothing, instead of an error

  tavex::target_info inspect(const std::string& path) override { return real().inspect(path); }
  int create_unnamed(const std::string& folder, unsigned mode) override {
    return failing == step::create ? fail(EACCES) : real().create_unnamed(folder, mode);
  }
  int create(const std::string& path, unsigned mode) override {
    return failing == step::create ? fail(EACCES) : real().create(path, mode);
  }
  int link(int file, const std::string& path) override {
    return failing == step::link ? fail(EMLINK) : real().link(file, path);
  }
  int open_existing(const std::string& path) override { return real().open_existing(path); }
  int keep_attributes(int file, const tavex::target_info& target) override {
    return real().keep_attributes(file, target);
  }
  long long write(int file, const char* data, std::size_t size) override {
    size = std::min(size, piece);
    if (failing == step::bytes) {
      if (bytes_allowed == 0) return silent_full ? 0 : fail(ENOSPC);
      size = std::min(size, bytes_allowed);
    }
    const long long written = real().write(file, data, size);
    if (written > 0 && failing == step::bytes) bytes_allowed -= static_cast<std::size_t>(written);
    return written;
  }
  // A flush that reaches the disk would be most of a sweep's time; the data is in the file
  // already, which is all a reader in this process needs.
  int rewind(int file) override { return real().rewind(file); }
  int cut(int file) override { return real().cut(file); }
  int flush(int /*file*/) override { return failing == step::flush ? fail(EIO) : 0; }
  int close(int file) override {
    const int result = real().close(file);
    return failing == step::close ? fail(EDQUOT) : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    return failing == step::rename ? fail(EXDEV) : real().rename(from, to);
  }
  void flush_entry(const std::string& path) override { real().flush_entry(path); }
  int remove(const std::string& path) override { return real().remove(path); }

 private:
  static tavex::file_system& real() { return tavex::system_files(); }
  static int fail(int error) {
    errno = error;
    return -1;
  }
};

// The message of the GenericException that emit throws, or "" when it throws none.
std::string emit_error(const tavex::tavex_base* root, const std::string& path,
                       tavex::file_system& files = tavex::system_files()) {
  try {
    tavex::write_document_file(root, path.c_str(), nullptr, nullptr, nullptr, files);
  } catch (GenericException* e) {
    std::string message = e->getMessage();
    delete e;
    return message;
  }
  return "";
}

class WriteFaults : public FolderTest {};

TEST_F(WriteFaults, EmitFailingAfterEveryByteCountLeavesThePreviousFile) {
  const object_ptr root = read_text(read_file(example("robot_arm.xml")));
  ASSERT_TRUE(root);
  const std::string text = write_text(root.get());
  const std::string previous = read_file(example("fourbar.xml"));
  const std::string target = path("model.xml");
  write_file(target, previous);
  const std::string prefix = "cannot write \"" + target + "\": ";

  for (std::size_t allowed = 0; allowed < text.size(); ++allowed) {
    failing_files seam;
    seam.failing = failing_files::step::bytes;
    seam.bytes_allowed = allowed;
    seam.piece = 1 + allowed % 613;
    seam.silent_full = allowed % 2 == 1;
    const std::string message = emit_error(root.get(), target, seam);
    ASSERT_EQ(message, prefix + "No space left on device") << "after " << allowed << " bytes";
    ASSERT_EQ(read_file(target), previous) << "after " << allowed << " bytes";
    ASSERT_EQ(files(), std::vector<std::string>{"model.xml"}) << "after " << allowed << " bytes";
  }

  const struct {
    failing_files::step step;
    const char* reason;
  } steps[] = {
      {failing_files::step::create, "Permission denied"},
      {failing_files::step::flush, "Input/output error"},
      {failing_files::step::link, "Too many links"},
      {failing_files::step::close, "Disk quota exceeded"},
      {failing_files::step::rename, "Invalid cross-device link"},
  };
  for (const auto& s : steps) {
    failing_files seam;
    seam.failing = s.step;
    EXPECT_EQ(emit_error(root.get(), target, seam), prefix + s.reason);
    EXPECT_EQ(read_file(target), previous) << s.reason;
    EXPECT_EQ(files(), std::vector<std::string>{"model.xml"}) << s.reason;
  }

  // With nothing failing, the same calls replace the file by the whole document.
  failing_files healthy;
  healthy.piece = 7;
  EXPECT_EQ(emit_error(root.get(), target, healthy), "");
  EXPECT_EQ(read_file(target), text);
  EXPECT_EQ(files(), std::vector<std::string>{"model.xml"});
}

TEST_F(WriteFaults, TargetsTheSystemRefusesAreReportedAndChangeNothing) {
  const object_ptr root = read_text(read_file(example("minimal.xml")));
  ASSERT_TRUE(root);
  fs::create_directories(path("folder"));
  write_file(path("folder/inside.xml"), "kept");

  EXPECT_EQ(emit_error(root.get(), "/dev/full"),
            "cannot write \"/dev/full\": No space left on device");
  EXPECT_EQ(emit_error(root.get(), path("folder")),
            "cannot write \"" + path("folder") + "\": Is a directory");
  EXPECT_EQ(files(), std::vector<std::string>{"folder"});
  EXPECT_EQ(read_file(path("folder/inside.xml")), "kept");
}

TEST_F(WriteFaults, ALinkStaysALinkAndItsTargetIsReplaced) {
  const object_ptr root = read_text(read_file(example("minimal.xml")));
  ASSERT_TRUE(root);
  fs::create_directories(path("real"));
  write_file(path("real/model.xml"), "previous");
  // A link to a link: both stay, the file at the end of the chain is replaced.
  fs::create_symlink("real/model.xml", path("first.xml"));
  fs::create_symlink("first.xml", path("second.xml"));
  EXPECT_EQ(emit_error(root.get(), path("second.xml")), "");
  EXPECT_TRUE(fs::is_symlink(path("first.xml")));
  EXPECT_TRUE(fs::is_symlink(path("second.xml")));
  EXPECT_EQ(fs::read_symlink(path("second.xml")), "first.xml");
  EXPECT_EQ(read_file(path("real/model.xml")), write_text(root.get()));
  EXPECT_EQ(files(), (std::vector<std::string>{"first.xml", "real", "second.xml"}));
  std::vector<std::string> real_files;
  for (const auto& e : fs::directory_iterator(path("real")))
    real_files.push_back(e.path().filename());
  EXPECT_EQ(real_files, std::vector<std::string>{"model.xml"});
}

// The superuser writes into any folder, so the check runs in a child process that has
// given up its privileges for those of "nobody".
TEST_F(WriteFaults, AFolderWithoutWritePermissionKeepsItsFile) {
  const object_ptr root = read_text(read_file(example("minimal.xml")));
  ASSERT_TRUE(root);
  fs::create_directories(path("locked"));
  const std::string target = path("locked/model.xml");
  write_file(target, "previous");
  // The file itself may be written by anyone: it is the folder that refuses.
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    if (::access(path("locked").c_str(), W_OK) == 0) ::_exit(77);  // still allowed to write
    const std::string message = emit_error(root.get(), target);
    ::_exit(message == "cannot write \"" + target + "\": Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no unprivileged user to write as";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "emit into the locked folder was not refused as expected";
  EXPECT_EQ(read_file(target), "previous");
  std::vector<std::string> inside;
  for (const auto& e : fs::directory_iterator(path("locked")))
    inside.push_back(e.path().filename());
  EXPECT_EQ(inside, std::vector<std::string>{"model.xml"});
}

}  // namespace
