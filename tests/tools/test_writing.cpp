// How the tool writes files: a name of an open descriptor is written through it in place;
// a file is replaced only by a complete new one that keeps its owner, group, mode and
// extended attributes, and one with other names or without write permission only when
// asked to; edits of one file at the same time all survive; a signal or kill -9 leaves no
// temporary file; a full disk keeps the old drawing; names of any length can be written.
// All of it is of POSIX systems: descriptors' names, hard links, owners, signals, mounts.
#ifndef _WIN32
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tool_runner.hpp"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

// Follows symbolic links, as stat does. On failure it records a test failure and returns a zeroed
// structure, so the caller still goes on.
struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// A document of `bodies` bodies, some megabytes for a few thousand.
std::string big_document(int bodies) {
  const std::string text = read_file(example("minimal.xml"));
  const std::size_t start = text.find("        <Body>");
  const std::string end_tag = "</Body>\n";
  const std::size_t end = text.find(end_tag) + end_tag.size();
  std::string body = text.substr(start, end - start);
  // Takes the 10 characters of the id out of the copied body, since otherwise each copy would
  // define the same id again. The original body keeps its own.
  body.erase(body.find(" ref = \"1\""), 10);
  std::string out = text.substr(0, start);
  for (int i = 0; i < bodies; ++i) out += body;
  // The rest of the text still begins with the original body, so the copies come in addition to
  // it.
  return out + text.substr(start);
}

// Starts the tool without waiting for it; its output and messages are dropped.
pid_t start(const std::vector<std::string>& args) {
  // Owns the argument texts that argv points into. It has to be complete before the pointers are
  // taken, because adding to the vector could move the strings, and it must live until posix_spawn
  // returns.
  std::vector<std::string> strings{tool};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  // The argument list has to end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn reports failure by its return value. The caller then gets -1, and otherwise a
  // process that it must wait for itself.
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Whether the stopped process holds open a new regular file in `folder`: one that is not
// `old` (the file being replaced, which the run holds open as well, locked, and which its
// descriptor names "... (deleted)" once the new file has taken its place). With `unnamed`,
// only a new file that has no name yet counts.
bool holds_new_file(pid_t pid, const std::string& folder, const struct stat& old, bool unnamed) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* entries = ::opendir(fds.c_str());
  if (entries == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(entries)) {
    char link[4096];
    const std::string fd = fds + entry->d_name;
    const ssize_t size = ::readlink(fd.c_str(), link, sizeof link - 1);
    struct stat info {};
    if (size <= 0 ||
        std::string(link, static_cast<std::size_t>(size)).rfind(folder + "/", 0) != 0 ||
        ::stat(fd.c_str(), &info) != 0) {
      continue;
    }
    const bool other = info.st_dev != old.st_dev || info.st_ino != old.st_ino;
    found = found || (S_ISREG(info.st_mode) && other && (!unnamed || info.st_nlink == 0));
  }
  ::closedir(entries);
  return found;
}

// Stops the run while it writes its new file (see holds_new_file): true, the run stopped
// there, so that a signal sent now arrives there when it goes on (SIGCONT). The run is
// stopped each time it is looked at, so what is seen is where it is; false when it ended
// (it is then reaped) before it was seen writing.
bool stop_while_writing(pid_t pid, const std::string& folder, const struct stat& old,
                        bool unnamed) {
  for (;;) {
    ::kill(pid, SIGSTOP);
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
    if (holds_new_file(pid, folder, old, unnamed)) return true;
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // leave the run the processor
  }
}

TEST(Writing, NamesOfOpenDescriptorsAreWrittenThroughThemInPlace) {
  const std::string document = run({"convert", example("minimal.xml")}).out;
  // With an empty document the comparisons below would pass without anything being written.
  ASSERT_FALSE(document.empty());
  scratch_folder scratch;
  fs::create_symlink("/dev/stdout", scratch / "link-to-stdout");
  const std::string log = scratch / "log";
  const struct {
    std::string name;
    bool on_error;  // the log is standard error rather than standard output
  } targets[] = {{"/dev/stdout", false}, {"/proc/self/fd/1", false},
                 {"/dev/fd/1", false},   {scratch / "link-to-stdout", false},
                 {"/dev/stderr", true},  {"/proc/self/fd/2", true}};
  // As `>> log` and as `> log` open it, with text written before and after the run.
  for (int opening : {O_APPEND, O_TRUNC}) {
    for (const auto& t : targets) {
      // The log is removed at the end of each round, so this creates an empty file both times, and
      // the two openings differ only in whether writes append.
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | opening, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "HEADER\n", 7), 7);
      const ino_t inode = status_of(log).st_ino;
      run_options options;
      (t.on_error ? options.error_fd : options.output_fd) = fd;
      const result r = run({"convert", example("minimal.xml"), "-o", t.name}, options);
      // Goes through the same open file as the tool's output, so under O_TRUNC both share one
      // position. Had the tool opened the log anew by name, it would have started at 0 and written
      // over the header, and this footer would land inside the document.
      ASSERT_EQ(::write(fd, "FOOTER\n", 7), 7);
      ::close(fd);
      EXPECT_EQ(r.status, 0) << t.name << ": " << r.err;
      EXPECT_EQ(read_file(log), "HEADER\n" + document + "FOOTER\n") << t.name << " " << opening;
      // Equal content is not enough: a new file under the old name would leave the shell's
      // descriptor on a file nobody sees.
      EXPECT_EQ(status_of(log).st_ino, inode) << t.name << ": the log was replaced";
      fs::remove(log);
    }
  }
}

TEST(Writing, StandardOutputAndObjectTextsNeedNoTemporaryFile) {
  // Creating a temporary file in this folder must fail, so a run that succeeds did not need one
  // there.
  const environment no_temporary_folder = {{"TMPDIR", "/nonexistent/folder"}};
  const result converted =
      run({"convert", example("minimal.xml"), "-o", "-"}, with_env(no_temporary_folder));
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, read_file(example("minimal.xml")));
  // A document refused while it is written puts nothing out.
  const result refused =
      run({"convert", example("minimal.xml"), "--doctype", "a\nb", "W", "L", "-o", "-"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  const result made = run({"new", "-o", "/dev/stdout"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out.rfind("<?xml version=\"1.0\"?>\n", 0), 0u) << made.out;
  const result object =
      run({"get", example("robot_arm.xml"), "subsystem.bodies[0]"}, with_env(no_temporary_folder));
  EXPECT_EQ(object.status, 0) << object.err;
  EXPECT_EQ(object.out.rfind("<Body>\n  <name>\"turret\"</name>\n", 0), 0u) << object.out;

  // A reader that stops early ends the run, and nothing stays in the temporary folder.
  scratch_folder scratch;
  // Far larger than a pipe holds, so the tool is still writing when the reader goes away.
  write_file(scratch / "big.xml", big_document(20000));
  const std::string temp = scratch / "tmp";  // the environment holds a pointer to it
  fs::create_directory(temp);
  int ends[2];
  // Without O_CLOEXEC the tool would inherit the reading end too, and its writes would block
  // instead of failing once the reader has closed its own.
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  run_options options = with_env({{"TMPDIR", temp.c_str()}});
  options.output_fd = ends[1];
  // Has to read in a thread of its own, because run returns only when the tool has ended.
  std::thread reader([&] {
    char first[10];
    EXPECT_EQ(::read(ends[0], first, sizeof first), 10);
    ::close(ends[0]);
  });
  const result cut = run({"convert", scratch / "big.xml", "-o", "-"}, options);
  reader.join();
  ::close(ends[1]);
  EXPECT_NE(cut.status, 0);
  EXPECT_EQ(names_in(scratch / "tmp"), std::vector<std::string>{});
}

TEST(Writing, AFileWithOtherNamesIsReplacedOnlyWithForce) {
  scratch_folder scratch;
  const std::string original = read_file(example("minimal.xml"));
  write_file(scratch / "h1.xml", original);
  fs::create_hard_link(scratch / "h1.xml", scratch / "h2.xml");

  const result refused = run({"set", scratch / "h1.xml", "modelName=\"changed\""});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "1 other name (a hard link)")) << refused.err;
  EXPECT_TRUE(contains(refused.err, "--force")) << refused.err;
  // Two names on one file and the old text show that the refusal came before anything was replaced
  // or written.
  EXPECT_EQ(fs::hard_link_count(scratch / "h1.xml"), 2u);
  EXPECT_EQ(read_file(scratch / "h1.xml"), original);

  // The refusal holds for the second name too, and for a command that takes its content from
  // another document.
  const result converted = run({"convert", example("robot_arm.xml"), "-o", scratch / "h2.xml"});
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(read_file(scratch / "h2.xml"), original);

  const result forced = run({"set", scratch / "h1.xml", "modelName=\"changed\"", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(contains(forced.err, "other name (hard link) keeps the old text")) << forced.err;
  EXPECT_TRUE(contains(read_file(scratch / "h1.xml"), "<modelName>\"changed\"</modelName>"));
  EXPECT_EQ(read_file(scratch / "h2.xml"), original);
  // The new document is a separate file under h1.xml, so h2.xml is now the only name of the old
  // one. Writing in place would have changed both.
  EXPECT_EQ(fs::hard_link_count(scratch / "h2.xml"), 1u);
}

TEST(Writing, AReplacedFileKeepsItsOwnerGroupModeAndExtendedAttributes) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  write_file(file, read_file(example("minimal.xml")));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Only the superuser can give a file away; anyone can keep their own group.
  const bool give_away = ::geteuid() == 0;
  // The superuser hands the file to an id that is not its own, so a replacement created with the
  // default owner would be noticed. Other users can only check that their own ids stay.
  const uid_t owner = give_away ? 65534 : ::geteuid();
  const gid_t group = give_away ? 65534 : ::getegid();
  ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
  // Fails on file systems without user extended attributes, and the check further down is then
  // left out.
  const bool attributes = ::setxattr(file.c_str(), "user.origin", "lab", 3, 0) == 0;

  const result r = run({"set", file, "modelName=\"changed\""});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(read_file(file), "<modelName>\"changed\"</modelName>"));
  const struct stat after = status_of(file);
  // The mask drops the file type and keeps the permission bits with the set-id and sticky bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, owner);
  EXPECT_EQ(after.st_gid, group);
  if (attributes) {
    // Zeroed, because the three stored bytes come without a terminator and EXPECT_STREQ needs one.
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.origin", value, sizeof value), 3);
    EXPECT_STREQ(value, "lab");
  }
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"model.xml"});
  // Skipping comes last, after all checks that can run here have run, so the report shows what was
  // not covered without losing the rest.
  if (!give_away) GTEST_SKIP() << "the owner kept is the user's own: run as root to give it away";
  if (!attributes) GTEST_SKIP() << "the file system here keeps no user extended attributes";
}

TEST(Writing, AReadOnlyFileIsReplacedOnlyWithForceAndStaysReadOnly) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  const std::string original = read_file(example("minimal.xml"));
  write_file(file, original);
  // Replacing a file by renaming needs write permission on the folder and not on the file, so the
  // system alone would not stop it. The refusal has to come from the tool looking at the mode.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set", file, "modelName=\"changed\""},
        std::vector<std::string>{"convert", example("robot_arm.xml"), "-o", file},
        std::vector<std::string>{"graph", example("robot_arm.xml"), "-o", scratch / "g.dot"}}) {
    // g.dot is created only when its turn comes; the other two commands write to model.xml, which
    // exists already.
    if (args[0] == "graph") {
      write_file(scratch / "g.dot", "old graph");
      ASSERT_EQ(::chmod((scratch / "g.dot").c_str(), 0444), 0);
    }
    const result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_TRUE(contains(r.err, "it is read-only (--force replaces it")) << r.err;
  }
  EXPECT_EQ(read_file(file), original);
  EXPECT_EQ(read_file(scratch / "g.dot"), "old graph");

  const result forced = run({"set", file, "modelName=\"changed\"", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(contains(read_file(file), "<modelName>\"changed\"</modelName>"));
  // The replacement takes over the old mode, so the next edit needs --force again.
  EXPECT_EQ(status_of(file).st_mode & 07777, 0444u);
}

TEST(Writing, EditsOfOneFileAtTheSameTimeAreAllKept) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  write_file(file, read_file(example("robot_arm.xml")));
  // Each run sets a different property of the same document. Every run reads the whole file and
  // writes it back, so two that overlapped would lose one of the values.
  const std::vector<std::string> paths = {
      "modelName",
      "createdBy",
      "createdOn",
      "createdFrom",
      "createdUsing",
      "formatVersion",
      "subsystem.name",
      "subsystem.status",
      "subsystem.bodies[0].name",
      "subsystem.bodies[0].status",
      "subsystem.bodies[0].massUnits",
      "subsystem.bodies[0].inertiaUnits",
      "subsystem.bodies[0].volumeUnits",
      "subsystem.bodies[0].surfaceAreaUnits",
      "subsystem.bodies[0].geometryFileName",
      "subsystem.grounds[0].name",
  };
  // Sized beforehand so that each thread writes only its own element and the vector never moves
  // while they run.
  std::vector<result> results(paths.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // i is captured by value because the loop changes it while the threads are running.
    runs.emplace_back([&, i] {
      results[i] = run({"set", file, paths[i] + "=\"v" + std::to_string(i) + "\""});
    });
  }
  for (std::thread& t : runs) t.join();
  std::string expected;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(results[i].status, 0) << paths[i] << ": " << results[i].err;
    expected += "\"v" + std::to_string(i) + "\"\n";
  }
  std::vector<std::string> get_args{"get", file};
  get_args.insert(get_args.end(), paths.begin(), paths.end());
  // get prints one value per line in the order of its arguments, which matches the order in which
  // expected was built.
  EXPECT_EQ(run(get_args).out, expected);

  // Elements added at the same time are all there too.
  runs.clear();
  // The first eight results are reused. The list of threads had to be emptied first, since joining
  // a thread a second time throws.
  for (int i = 0; i < 8; ++i) {
    runs.emplace_back([&, i] {
      results[i] =
          run({"add", file, "subsystem.bodies", "name=\"added" + std::to_string(i) + "\""});
    });
  }
  for (std::thread& t : runs) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(results[i].status, 0) << results[i].err;
  const std::string bodies = run({"show", file}).out;
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(contains(bodies, "Body \"added" + std::to_string(i) + "\"")) << bodies;
  }
  // Neither a temporary file nor one used for locking may stay beside the model.
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"model.xml"});
}

TEST(Writing, ASignalOrKillWhileWritingLeavesTheOldFileAndNoOther) {
  scratch_folder scratch;
  const std::string file = scratch / "big.xml";
  const std::string text = big_document(2500);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
    // Nothing can remove a file on kill -9: it comes while the new file has no name yet.
    // (A file named when kill -9 came is for the next write into the folder to remove.)
    const bool unnamed = signal_number == SIGKILL;
    // A run on a busy machine may get through its write between two looks; the next one
    // is looked at from its start again.
    pid_t pid = -1;
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      write_file(file, text);
      pid = start({"set", file, "modelName=\"changed\""});
      ASSERT_GT(pid, 0);
      caught = stop_while_writing(pid, scratch.path(), status_of(file), unnamed);
    }
    ASSERT_TRUE(caught) << "no run was seen writing before it ended";
    ::kill(pid, signal_number);
    ::kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"big.xml"}) << signal_number;
    EXPECT_EQ(read_file(file).size(), text.size()) << signal_number;
  }
  const result later = run({"set", file, "modelName=\"changed\""});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"big.xml"});
}

// A file system of its own, of a few pages, in a mount namespace of this test's process
// (and the tool runs it starts); gone with it.
class small_file_system {
 public:
  explicit small_file_system(const std::string& folder) : folder_(folder) {
    fs::create_directory(folder);
    // The order matters: a mount namespace of its own first, then all mounts made private so that
    // nothing spreads back to the system, and only then the small file system. The chain stops at
    // the first failure, for instance without the needed privileges, and mounted_ stays false.
    mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~small_file_system() {
    // MNT_DETACH takes the mount away even if something in it is still in use.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes all the room that is left.
  void fill() const {
    const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    // Whole blocks go first, until a write fails for lack of space; the single bytes of the second
    // loop then use up whatever is smaller than a block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST(Writing, AGraphThatDoesNotFitKeepsTheOldFile) {
  if (std::system("command -v dot > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Graphviz dot";
  scratch_folder scratch;
  // Declared after scratch so that it is destroyed first: the unmounting has to come before the
  // scratch folder is removed.
  const small_file_system small(scratch / "small");
  if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  for (const char* name : {"g.svg", "g.dot"}) {
    const std::string out = scratch / ("small/" + std::string(name));
    // The old files must exist before fill, as there is no room for them afterwards.
    write_file(out, "old picture");
  }
  small.fill();
  for (const char* name : {"g.svg", "g.dot"}) {
    const std::string out = scratch / ("small/" + std::string(name));
    const result r = run({"graph", example("robot_arm.xml"), "-o", out});
    EXPECT_EQ(r.status, 1) << name;
    // The system's own reason has to reach the user, for the drawing made with dot as well as for
    // the plain graph text.
    EXPECT_TRUE(contains(r.err, "No space left on device")) << r.err;
    EXPECT_EQ(read_file(out), "old picture") << name;
  }
  // No partly written file remains next to the old ones.
  EXPECT_EQ(names_in(scratch / "small"), (std::vector<std::string>{"filler", "g.dot", "g.svg"}));
}

TEST(Writing, NamesUpToTheLongestAFolderTakesCanBeWritten) {
  const bool drawing = std::system("command -v dot > /dev/null 2>&1") == 0;
  scratch_folder scratch;
  // 255 bytes is the longest file name on the usual Linux file systems. A temporary name formed by
  // adding to the target's name would be too long there.
  for (std::size_t length : {242u, 255u}) {
    // Four characters go to the extension, so 255 gives 251 letters and ".xml".
    const std::string model = scratch / (std::string(length - 4, 'm') + ".xml");
    write_file(model, read_file(example("minimal.xml")));
    const result set = run({"set", model, "modelName=\"changed\""});
    EXPECT_EQ(set.status, 0) << length << ": " << set.err;
    EXPECT_TRUE(contains(read_file(model), "<modelName>\"changed\"</modelName>"));

    const std::string converted = scratch / (std::string(length - 4, 'c') + ".xml");
    const result convert = run({"convert", example("robot_arm.xml"), "-o", converted});
    EXPECT_EQ(convert.status, 0) << length << ": " << convert.err;
    // Writing to a file and writing to standard output must give the same bytes.
    EXPECT_EQ(read_file(converted), run({"convert", example("robot_arm.xml")}).out);

    for (const char* extension : {".dot", ".svg"}) {
      // Only the picture needs Graphviz, so the .dot text is still tested where dot is not
      // installed.
      if (std::string(extension) == ".svg" && !drawing) continue;
      const std::string graph = scratch / (std::string(length - 4, 'g') + extension);
      const result r = run({"graph", example("robot_arm.xml"), "-o", graph});
      EXPECT_EQ(r.status, 0) << length << extension << ": " << r.err;
      EXPECT_FALSE(read_file(graph).empty());
    }
  }
}

}  // namespace
}  // namespace tool_test

#endif
