// The writer on its own: what it refuses and what --force lets through, the named
// temporary files it falls back on (removed by a signal, and by a later run once their
// process is gone), and names of descriptors written through in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_replacement.hpp"
#include "files/file_system.hpp"
#include "files/temporary_names.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The system's calls, any of which a test may change.
class system_calls : public tavex::file_system {
 public:
  tavex::target_info inspect(const std::string& path) override { return real().inspect(path); }
  int create_unnamed(const std::string& folder, unsigned mode) override {
    return real().create_unnamed(folder, mode);
  }
  int create(const std::string& path, unsigned mode) override { return real().create(path, mode); }
  int link(int file, const std::string& path) override { return real().link(file, path); }
  int open_existing(const std::string& path) override { return real().open_existing(path); }
  int keep_attributes(int file, const tavex::target_info& target) override {
    return real().keep_attributes(file, target);
  }
  long long write(int file, const char* data, std::size_t size) override {
    return real().write(file, data, size);
  }
  int rewind(int file) override { return real().rewind(file); }
  int cut(int file) override { return real().cut(file); }
  int flush(int file) override { return real().flush(file); }
  int close(int file) override { return real().close(file); }
  int rename(const std::string& from, const std::string& to) override {
    return real().rename(from, to);
  }
  void flush_entry(const std::string& path) override { real().flush_entry(path); }
  int remove(const std::string& path) override { return real().remove(path); }

 private:
  // The overrides hold no state of their own; apart from create_unnamed, each passes its call on
  // to this one shared object, so real files are made, renamed and removed.
  static tavex::file_system& real() { return tavex::system_files(); }
};

// A file system that makes no unnamed files.
class named_only final : public system_calls {
 public:
  int create_unnamed(const std::string&, unsigned) override {
    errno = EOPNOTSUPP;
    return -1;
  }
};

// The system's files, and a signal the moment an unnamed file has been given its short
// name, before it takes the target's.
class signal_after_link final : public system_calls {
 public:
  explicit signal_after_link(int signal_number) : signal_number_(signal_number) {}
  int link(int file, const std::string& path) override {
    const int linked = system_calls::link(file, path);
    ::raise(signal_number_);
    return linked;
  }

 private:
  int signal_number_;
};

class FileReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.path();
    target_ = scratch_ / "model.xml";
    write(target_, "old text");
  }

  static void write(const std::string& path, const std::string& text) {
    // The stream is a temporary: it is closed at the end of the statement, so the text is in the
    // file before the next line reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    // Directory order is unspecified, hence the sort below; expected lists must be written in
    // sorted order.
    for (const auto& e : fs::directory_iterator(folder_)) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  tavex_test::scratch_folder scratch_{"replacement"};
  std::string folder_, target_;
};

TEST_F(FileReplacement, ReadOnlyFilesAndFilesWithOtherNamesAreReplacedOnlyWhenForced) {
  const struct {
    const char* what;
    void (*prepare)(const std::string& target);
    tavex::write_refusal refusal;
    const char* reason;
  } cases[] = {
      {"read-only", [](const std::string& t) { ::chmod(t.c_str(), 0444); },
       tavex::write_refusal::read_only, "it is read-only"},
      {"linked", [](const std::string& t) { fs::create_hard_link(t, t + ".other"); },
       tavex::write_refusal::other_links,
       "it has 1 other name (a hard link), which would keep the old text"},
  };
  for (const auto& c : cases) {
    // Starts each case from an ordinary file, since the round before removed its own; a mode or
    // link from one case would otherwise spill into the next.
    write(target_, "old text");
    c.prepare(target_);
    const tavex::write_status refused = tavex::replace_file(target_, "new text");
    EXPECT_EQ(refused.refusal, c.refusal) << c.what;
    EXPECT_EQ(refused.reason, c.reason) << c.what;
    EXPECT_EQ(read(target_), "old text") << c.what;
    const tavex::write_status forced =
        tavex::replace_file(target_, "new text", tavex::system_files(), {true});
    EXPECT_TRUE(forced.ok()) << c.what << ": " << forced.reason;
    EXPECT_EQ(read(target_), "new text") << c.what;
    fs::remove(target_);
  }
  // The hard link still leads to the old file, which shows that the forced write put a new file
  // under the target's name instead of overwriting the shared contents.
  EXPECT_EQ(read(target_ + ".other"), "old text");
  EXPECT_EQ(names(), std::vector<std::string>{"model.xml.other"});
}

// The name a process gives its temporary files, for a process that is gone: a child that
// has ended and been waited for.
TEST_F(FileReplacement, ALaterWriteRemovesTheTemporaryFilesOfEndedProcesses) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As kill -9 leaves it: the file made, the process gone before it could remove it.
    const std::string name = tavex::temporary_name(folder_ + "/");
    std::ofstream(name) << "partial";
    ::_exit(0);
  }
  int status = 0;
  // Waiting also reaps the child. Until then its process id would still exist as a zombie, and its
  // file would not belong to a process that is gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(names().size(), 2u);
  // One of a process still running (this one's parent), and a name of another shape.
  const std::string running = "/.tavex-" + std::to_string(::getppid()) + "-1.tmp";
  write(folder_ + running, "in use");
  write(folder_ + "/.tavex-notes.tmp", "mine");

  named_only files;
  EXPECT_TRUE(tavex::replace_file(target_, "new text", files).ok());
  EXPECT_EQ(read(target_), "new text");
  // The child's file is gone while the other two stay. Digits sort before letters, so the name
  // with the process id comes before the notes; substr(1) drops the leading slash.
  EXPECT_EQ(names(),
            (std::vector<std::string>{running.substr(1), ".tavex-notes.tmp", "model.xml"}));
}

// Whether the tool's handlers are in place for the whole run or the process is a host
// that set none (Python, Octave): a signal that ends the process removes the file while
// it has a name, whether it is written under that name or has just been given it.
TEST_F(FileReplacement, ASignalWhileATemporaryFileHasANameRemovesIt) {
  const int unnamed = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY, 0600);
  const bool unnamed_files = unnamed >= 0;
  if (unnamed_files) ::close(unnamed);
  for (const bool tool : {true, false}) {
    for (const bool after_link : {false, true}) {
      if (after_link && !unnamed_files) continue;
      for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        const std::string what = std::string(tool ? "tool" : "host") +
                                 (after_link ? ", after the link, " : ", while written, ") +
                                 std::to_string(signal_number);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          if (tool) tavex::remove_temporaries_on_signals();
          if (after_link) {
            signal_after_link files(signal_number);
            tavex::replace_file(target_, "new text", files);
          } else {
            named_only files;
            const tavex::text_producer interrupted = [&](const tavex::text_sink& put) {
              put("the first part");
              ::raise(signal_number);
              return put("never written");
            };
            tavex::replace_file(target_, interrupted, files);
          }
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << what;
        EXPECT_EQ(names(), std::vector<std::string>{"model.xml"}) << what;
        EXPECT_EQ(read(target_), "old text") << what;
      }
    }
  }
}

std::atomic<int> host_calls{0};
void host_handler(int) {
  ++host_calls;
}
void host_action(int, siginfo_t*, void*) {
  ++host_calls;
}

// A host's own handlers see the signals that arrive during a write; the write, not ended,
// completes; and each signal has what the host gave it again afterwards. Each handler is
// set after a write that found another one there.
TEST_F(FileReplacement, AHostKeepsItsOwnSignalHandlers) {
  const struct {
    int signal_number;
    int flags;
    bool ignored;
  } cases[] = {
      {SIGINT, 0, false},
      {SIGTERM, SA_SIGINFO, false},
      {SIGHUP, SA_RESTART, false},
      {SIGPIPE, 0, true},
  };
  for (const auto& c : cases) {
    struct sigaction host {
    }, before{}, after{};
    if (c.ignored) {
      host.sa_handler = SIG_IGN;
    } else if (c.flags & SA_SIGINFO) {
      host.sa_sigaction = host_action;
    } else {
      host.sa_handler = host_handler;
    }
    host.sa_flags = c.flags;
    sigemptyset(&host.sa_mask);
    named_only files;
    ASSERT_TRUE(tavex::replace_file(target_, "old text", files).ok());
    ASSERT_EQ(::sigaction(c.signal_number, &host, &before), 0);
    host_calls = 0;
    const tavex::text_producer interrupted = [&](const tavex::text_sink& put) {
      put("new ");
      ::raise(c.signal_number);
      return put("text");
    };
    const tavex::write_status written = tavex::replace_file(target_, interrupted, files);
    ::sigaction(c.signal_number, &before, &after);
    EXPECT_TRUE(written.ok()) << c.signal_number << ": " << written.reason;
    EXPECT_EQ(read(target_), "new text") << c.signal_number;
    EXPECT_EQ(names(), std::vector<std::string>{"model.xml"}) << c.signal_number;
    EXPECT_EQ(host_calls, c.ignored ? 0 : 1) << c.signal_number;
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, c.flags & SA_SIGINFO) << c.signal_number;
    if (c.flags & SA_SIGINFO) {
      EXPECT_EQ(after.sa_sigaction, host_action) << c.signal_number;
    } else {
      EXPECT_EQ(after.sa_handler, host.sa_handler) << c.signal_number;
    }
    write(target_, "old text");
  }
}

std::atomic<int> late_calls{0};
void late_action(int, siginfo_t*, void*) {
  ++late_calls;
}

// A handler the host puts in place while a file has a name stays after the write, and is
// the one the next write passes the signal on to.
TEST_F(FileReplacement, AHandlerSetDuringAWriteStaysAndTakesTheNextSignal) {
  struct sigaction first {
  }, late{}, before{}, now{};
  first.sa_handler = host_handler;
  sigemptyset(&first.sa_mask);
  late.sa_sigaction = late_action;
  late.sa_flags = SA_SIGINFO;
  sigemptyset(&late.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &first, &before), 0);
  host_calls = 0;
  late_calls = 0;
  named_only files;
  const tavex::text_producer changing = [&](const tavex::text_sink& put) {
    ::sigaction(SIGHUP, &late, nullptr);
    return put("new text");
  };
  EXPECT_TRUE(tavex::replace_file(target_, changing, files).ok());
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_TRUE((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == late_action);
  const tavex::text_producer interrupted = [&](const tavex::text_sink& put) {
    put("newer ");
    ::raise(SIGHUP);
    return put("text");
  };
  EXPECT_TRUE(tavex::replace_file(target_, interrupted, files).ok());
  EXPECT_EQ(read(target_), "newer text");
  EXPECT_EQ(late_calls, 1);
  EXPECT_EQ(host_calls, 0);
  ::sigaction(SIGHUP, &before, &now);
  EXPECT_TRUE((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == late_action);
  EXPECT_EQ(names(), std::vector<std::string>{"model.xml"});
}

// Through the descriptor, at its place: what was written before stays, as does the file.
TEST_F(FileReplacement, ANameOfAnOpenDescriptorIsWrittenThroughIt) {
  // Without O_APPEND the result depends on the descriptor's own position: a fresh open of the same
  // file would start at 0 and overwrite "before ". O_TRUNC clears the text of the previous round.
  for (int opening : {O_APPEND, 0}) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | opening);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "before ", 7), 7);
    struct stat before {
    }, after{};
    ::fstat(fd, &before);
    for (const std::string& name :
         {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd),
          "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd)}) {
      EXPECT_EQ(tavex::named_descriptor(name), fd);
      EXPECT_TRUE(tavex::replace_file(name, "text ").ok()) << name;
    }
    ASSERT_EQ(::write(fd, "after", 5), 5);
    ::close(fd);
    ::stat(target_.c_str(), &after);
    // The position moves on with each write: 7 bytes, then three times 5 makes 22, where "after"
    // lands.
    EXPECT_EQ(read(target_), "before text text text after");
    // The same inode means that no new file was renamed over the target.
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(tavex::named_descriptor("/dev/stdout"), 1);
  EXPECT_EQ(tavex::named_descriptor("/dev/fd/"), -1);
  EXPECT_EQ(tavex::named_descriptor("/dev/fd/1x"), -1);
  // Another process's descriptors do not count; process 1 is this one only when the test itself
  // runs as process 1, as it can in a container.
  EXPECT_EQ(tavex::named_descriptor("/proc/1/fd/1"), ::getpid() == 1 ? 1 : -1);
}

}  // namespace
