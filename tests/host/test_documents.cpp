// parse and emit of the class "xml" through the loaded module: the document forms, the
// empty results of parse, and emit's refusals, which never leave a half-written file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "module_session.hpp"

namespace {

using namespace host_test;
namespace fs = std::filesystem;

// A file's text, line ends as LF (on Windows the module writes CR LF; the line ends
// themselves are checked in test_line_ends).
std::string read_file(const fs::path& path) {
  std::string text = file_bytes(path);
#ifdef _WIN32
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
#endif
  return text;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class Documents : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    xml_ = make("xml");
  }
  void TearDown() override {
    xml_.reset();
    ModuleTest::TearDown();
  }

  Ref parse(const std::string& path) {
    Value v = vornel::invoke(xml_, "parse", {text(path)});
    return v.empty() ? Ref() : v.as_handle();
  }
  void emit(const Ref& root, const std::string& path) {
    vornel::invoke(xml_, "emit", {Value::from_handle(root), text(path)});
  }
  void emit(const Ref& root, const std::string& path, const std::string& name,
            const std::string& word, const std::string& literal) {
    vornel::invoke(xml_, "emit",
                   {Value::from_handle(root), text(path), text(name), text(word), text(literal)});
  }
  // The files in the folder, so a test can see that no temporary file stayed behind.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string path(const std::string& name) const { return folder_ / name; }

  tavex_test::scratch_folder folder_{"host"};
  Ref xml_;
};

// A small model: a body with a frame and a joint whose base is connected to that frame.
Ref small_model() {
  Ref root = make("KinovarXMLFile");
  vornel::set(root, "modelName", text("arm"));
  Ref top = get_object(root, "subsystem");
  Ref body = add(top, "bodies");
  vornel::set(body, "name", text("link"));
  vornel::set(body, "mass", real(1.5));
  Ref frame = add(body, "frames");
  vornel::set(frame, "name", text("tip"));
  vornel::set(frame, "position", Value::from_doubles(1, 3, {0.25, 0, -1}));
  Ref joint = add(top, "joints");
  vornel::set(get_object(joint, "base"), "connection", Value::from_handle(frame));
  return root;
}

TEST_F(Documents, ShortFormWritesNoDoctypeAndReadsBack) {
  emit(small_model(), path("m.xml"));
  const std::string written = read_file(path("m.xml"));
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\n<KinovarXMLFile>\n", 0), 0u) << written;

  Ref root = parse(path("m.xml"));
  ASSERT_TRUE(root);
  EXPECT_STREQ(root.class_of()->getName(), "KinovarXMLFile");
  EXPECT_EQ(get_text(root, "modelName"), "arm");
  Ref top = get_object(root, "subsystem");
  Ref body = vornel::get(top, "bodies").as_handles().at(0);
  EXPECT_EQ(vornel::get(body, "mass").as_scalar(), 1.5);
  Ref frame = vornel::get(body, "frames").as_handles().at(0);
  EXPECT_EQ(vornel::get(frame, "position").as_matrix().real, (std::vector<double>{0.25, 0, -1}));
  // The joint side was connected through a ref number to the very frame in the body.
  Ref joint = vornel::get(top, "joints").as_handles().at(0);
  EXPECT_EQ(get_object(get_object(joint, "base"), "connection"), frame);
}

TEST_F(Documents, LongFormWritesTheDoctypeLine) {
  Ref frame = make("Frame");
  emit(frame, path("f.xml"), "N", "W", "L");
  std::istringstream lines(read_file(path("f.xml")));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "<!DOCTYPE N W \"L\" >");
  std::getline(lines, line);
  EXPECT_EQ(line, "<Frame>");
  Ref back = parse(path("f.xml"));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back.class_of()->getName(), "Frame");
}

TEST_F(Documents, ParseGivesNoObjectForWhatCannotBeRead) {
  write_file(path("empty.xml"), "");
  write_file(path("leaf.xml"), "<Subsystem></Subsystem>");
  write_file(path("broken.xml"), "<Subsystem><name>\"x\"</name>");
  for (const char* name : {"missing.xml", "empty.xml", "leaf.xml", "broken.xml", ""}) {
    EXPECT_FALSE(parse(path(name))) << name;
  }
}

TEST_F(Documents, ParseRefusesObjectsNestedDeeperThanTheModelReads) {
  // The parser takes this chain of 2100 subsystems; the model reads at most 2000 levels below
  // the root.
  std::string deep;
  for (int i = 0; i < 2100; ++i) deep += "<Subsystem><subsystems>";
  for (int i = 0; i < 2100; ++i) deep += "</subsystems></Subsystem>";
  write_file(path("deep.xml"), deep);
  EXPECT_EQ(error_of([&] { parse(path("deep.xml")); }),
            "cannot read \"" + path("deep.xml") +
                "\": model objects nested more than 2000 levels deep cannot be read");
}

TEST_F(Documents, ParsedTreesAreFreedWhenTheHostLetsGo) {
  emit(small_model(), path("m.xml"));
  const long long before = live_objects();
  for (int i = 0; i < 20; ++i) {
    Ref root = parse(path("m.xml"));
    ASSERT_TRUE(root);
    EXPECT_GT(live_objects(), before);
  }
  EXPECT_EQ(live_objects(), before);

  // A handle held on an inner object keeps it alive and usable after the root's goes.
  Ref body;
  {
    Ref root = parse(path("m.xml"));
    body = vornel::get(get_object(root, "subsystem"), "bodies").as_handles().at(0);
  }
  EXPECT_GT(live_objects(), before);
  EXPECT_EQ(get_text(body, "name"), "link");
  vornel::set(body, "name", text("still here"));
  EXPECT_EQ(get_text(body, "name"), "still here");
  body.reset();
  EXPECT_EQ(live_objects(), before);
}

TEST_F(Documents, InnerHandlesAreMadeBelowTheirOwnersHandles) {
  emit(small_model(), path("m.xml"));
  Ref root = parse(path("m.xml"));
  Ref top = get_object(root, "subsystem");
  Ref body = vornel::get(top, "bodies").as_handles().at(0);
  Ref frame = vornel::get(body, "frames").as_handles().at(0);
  EXPECT_EQ(vornel::above(frame), body);
  EXPECT_EQ(vornel::above(body), top);
  EXPECT_EQ(vornel::above(top), root);
  EXPECT_FALSE(vornel::above(root));
}

// Shared objects are numbered in the order the document defines them, whatever their
// numbers were and whatever the process did with its memory before: here the heap is left
// with freed blocks of every small size, which an allocator that reuses memory last in,
// first out would hand to the read's objects at falling addresses.
TEST_F(Documents, SharedObjectsAreNumberedInTheOrderOfTheDocument) {
  std::vector<void*> blocks;
  for (std::size_t size = 16; size <= 1024; size += 16) {
    for (int i = 0; i < 8; ++i) blocks.push_back(std::malloc(size));
  }
  std::sort(blocks.begin(), blocks.end());
  for (void* block : blocks) std::free(block);

  const std::string side =
      "<JointSide><connection><Frame ref = \"N\"></Frame></connection></JointSide>";
  auto joint = [&](const char* base, const char* follower) {
    std::string b = side, f = side;
    b.replace(b.find('N'), 1, base);
    f.replace(f.find('N'), 1, follower);
    return "<SimpleJoint><base>" + b + "</base><follower>" + f + "</follower></SimpleJoint>";
  };
  write_file(path("in.xml"),
             "<Subsystem><bodies><Body><frames>"
             "<Frame ref = \"3\"><name>\"a\"</name></Frame>"
             "<Frame ref = \"2\"><name>\"b\"</name></Frame>"
             "<Frame ref = \"1\"><name>\"c\"</name></Frame>"
             "</frames></Body></bodies><joints>" +
                 joint("1", "3") + joint("2", "1") + "</joints></Subsystem>");
  emit(parse(path("in.xml")), path("out.xml"));

  const std::string written = read_file(path("out.xml"));
  // Each frame's defining element (references have no children) and its number.
  const std::regex definition("<Frame ref = \"([0-9]+)\">\\s*<name>\"([a-z])\"");
  std::vector<std::string> definitions;
  for (std::sregex_iterator it(written.begin(), written.end(), definition), end; it != end; ++it) {
    definitions.push_back((*it)[1].str() + "=" + (*it)[2].str());
  }
  EXPECT_EQ(definitions, (std::vector<std::string>{"1=a", "2=b", "3=c"})) << written;
}

// The system's own reasons, permission bits, links and pipes: POSIX file systems.
#ifndef _WIN32
TEST_F(Documents, EmitReportsFilesItCannotWrite) {
  Ref frame = make("Frame");
  write_file(path("plain"), "x");
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {path("no/such/folder/f.xml"),
       "cannot write \"" + path("no/such/folder/f.xml") + "\": No such file or directory"},
      {path("plain/f.xml"), "cannot write \"" + path("plain/f.xml") + "\": Not a directory"},
      {"/dev/full", "cannot write \"/dev/full\": No space left on device"},
      {folder_.path(), "cannot write \"" + folder_.path() + "\": Is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { emit(frame, c.target); }), c.message);
  }
  EXPECT_EQ(files(), std::vector<std::string>{"plain"});
}

TEST_F(Documents, EmitToAFolderThatIsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the superuser";
  fs::create_directories(path("locked"));
  ::chmod(path("locked").c_str(), 0555);
  EXPECT_EQ(error_of([&] { emit(make("Frame"), path("locked/f.xml")); }),
            "cannot write \"" + path("locked/f.xml") + "\": Permission denied");
  ::chmod(path("locked").c_str(), 0755);
}

#endif

TEST_F(Documents, AFailedEmitLeavesTheOldFileAndNoTemporaryFile) {
  write_file(path("m.xml"), "previous contents");
  Ref body = make("Body");
  vornel::set(body, "mass", real(std::nan("")));
  EXPECT_EQ(error_of([&] { emit(body, path("m.xml")); }),
            "cannot write \"" + path("m.xml") + "\": cannot write NaN in element \"mass\"");
  EXPECT_EQ(read_file(path("m.xml")), "previous contents");
  EXPECT_EQ(files(), std::vector<std::string>{"m.xml"});
}

#ifndef _WIN32
TEST_F(Documents, EmitReplacesAFileAtomicallyAndKeepsItsPermissions) {
  write_file(path("m.xml"), "previous contents");
  ::chmod(path("m.xml").c_str(), 0640);
  emit(make("Frame"), path("m.xml"));
  EXPECT_EQ(read_file(path("m.xml")).rfind("<?xml", 0), 0u);
  struct stat info;
  ASSERT_EQ(::stat(path("m.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(files(), std::vector<std::string>{"m.xml"});
}

TEST_F(Documents, EmitThroughASymbolicLinkReplacesItsTarget) {
  fs::create_directories(path("real"));
  write_file(path("real/m.xml"), "previous contents");
  fs::create_symlink("real/m.xml", path("link.xml"));
  emit(make("Frame"), path("link.xml"));
  EXPECT_TRUE(fs::is_symlink(path("link.xml")));
  EXPECT_EQ(read_file(path("real/m.xml")).rfind("<?xml", 0), 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"link.xml", "real"}));
  // A link whose target does not exist yet gets its target made.
  fs::create_symlink("real/new.xml", path("dangling.xml"));
  emit(make("Frame"), path("dangling.xml"));
  EXPECT_TRUE(fs::is_symlink(path("dangling.xml")));
  EXPECT_TRUE(fs::is_regular_file(path("real/new.xml")));
}

TEST_F(Documents, EmitWritesToAPipeDirectly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string target = "/dev/fd/" + std::to_string(ends[1]);
  emit(make("KVObject"), target);
  ::close(ends[1]);
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(ends[0]);
  EXPECT_EQ(got, "<?xml version=\"1.0\"?>\n<KVObject>\n  <name>\"\"</name>\n</KVObject>\n");
}

#endif

TEST_F(Documents, DoctypePartsThatWouldNotReadBackAreRefused) {
  Ref frame = make("Frame");
  const struct {
    const char* name;
    const char* word;
    const char* literal;
    const char* reason;
  } cases[] = {{"a\nb", "W", "L", "the DOCTYPE name holds a line end"},
               {"N", "W\n", "L", "the DOCTYPE word holds a line end"},
               {"N", "W", "x\ny", "the DOCTYPE literal holds a line end"},
               {"N", "W", "say \"hi\"", "the DOCTYPE literal holds a double quote"}};
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { emit(frame, path("d.xml"), c.name, c.word, c.literal); }),
              "cannot write \"" + path("d.xml") + "\": " + c.reason);
  }
  EXPECT_TRUE(files().empty());
  // A double quote is harmless in the name and the word.
  emit(frame, path("d.xml"), "N\"", "W\"", "L");
  EXPECT_TRUE(parse(path("d.xml")));
}

// A chain of nested subsystems built through "add_subsystems"; `levels[i]` is the handle of
// the subsystem i levels below the top.
std::vector<Ref> subsystem_chain(std::size_t depth) {
  std::vector<Ref> levels{make("Subsystem")};
  for (std::size_t i = 1; i < depth; ++i) levels.push_back(add(levels.back(), "subsystems"));
  return levels;
}

TEST_F(Documents, AHundredThousandNestedSubsystemsAreRefusedByEmitCopiedAndFreed) {
  const long long before = live_objects();
  {
    std::vector<Ref> chain = subsystem_chain(100000);
    // Only the top and the bottom are held; the handles between stay as the handle tree.
    Ref top = chain.front();
    Ref bottom = chain.back();
    chain.clear();
    EXPECT_EQ(error_of([&] { emit(top, path("deep.xml")); }),
              "cannot write \"" + path("deep.xml") +
                  "\": model objects nested more than 2000 levels deep cannot be written");
    EXPECT_TRUE(files().empty());
    // A copy of the whole chain is made, and freed again with its owner.
    Ref other = make("Subsystem");
    vornel::set(other, "subsystems", handles({top}));
    EXPECT_EQ(live_objects() - before, 2 * (100000 * 2) + 2);
    vornel::set(bottom, "name", text("deepest"));
    EXPECT_EQ(get_text(bottom, "name"), "deepest");
  }
  EXPECT_EQ(live_objects(), before);
}

// Every example model: parsed, every property read, let go; nothing stays alive.
void read_everything(const Ref& object, std::size_t& objects) {
  ++objects;
  for (KDPropInfo* p : vornel::all_properties(object.class_of())) {
    Value v = vornel::get(object, p->getName());
    if (v.kind() == vornel::ValueKind::handle) read_everything(v.as_handle(), objects);
    if (v.kind() == vornel::ValueKind::handles) {
      for (const Ref& h : v.as_handles()) read_everything(h, objects);
    }
  }
}

TEST_F(Documents, EveryExampleParsesReadsAndIsFreed) {
  std::vector<fs::path> examples;
  if (fs::is_directory(TAVEX_EXAMPLES_DIR)) {
    for (const auto& e : fs::directory_iterator(TAVEX_EXAMPLES_DIR)) {
      if (e.path().extension() == ".xml") examples.push_back(e.path());
    }
  }
  if (examples.empty()) GTEST_SKIP() << "no example models yet";
  const long long before = live_objects();
  for (int round = 0; round < 3; ++round) {
    for (const fs::path& example : examples) {
      SCOPED_TRACE(example.string());
      Ref root = parse(example.string());
      ASSERT_TRUE(root);
      std::size_t objects = 0;
      read_everything(root, objects);
      EXPECT_GT(objects, 1u);
      emit(root, path("copy.xml"));
      EXPECT_TRUE(parse(path("copy.xml")));
    }
  }
  EXPECT_EQ(live_objects(), before);
}

}  // namespace
