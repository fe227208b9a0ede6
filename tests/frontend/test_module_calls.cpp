// A failed parse or emit comes with the module's record of it beside the message: the
// operation, the system's error number, a refusal and the reason without the file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "frontend/module_calls.hpp"
#include "frontend/module_link.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using tavex::frontend::failed_operation;
using tavex::frontend::module_failure;
using tavex::frontend::write_refused;

class ModuleCalls : public ::testing::Test {
 protected:
  void SetUp() override { tavex::frontend::module_link::load({TAVEX_MODULE_FILE}); }
  std::string in_folder(const std::string& name) const { return folder_ / name; }
  static vornel::Ref example() {
    return tavex::frontend::parse_file(std::string(TAVEX_SOURCE_DIR) + "/examples/fourbar.xml");
  }
  // The failure emitting root to path meets; fails the test when there is none.
  static module_failure emit_failure(const vornel::Ref& root, const std::string& path) {
    try {
      tavex::frontend::emit_file(root, path);
    } catch (const module_failure& e) {
      return e;
    }
    ADD_FAILURE() << "emit to " << path << " did not fail";
    return module_failure("", failed_operation::none, 0, write_refused::no, "");
  }

  tavex_test::scratch_folder folder_{"frontend"};
};

TEST_F(ModuleCalls, AFailedEmitTellsItsKindErrnoAndReason) {
  const vornel::Ref model = example();
  ASSERT_TRUE(model);
  const std::string read_only = in_folder("read-only.xml");
  const std::string linked = in_folder("linked.xml");
  std::ofstream(read_only) << "old";
  std::ofstream(linked) << "old";
  ::chmod(read_only.c_str(), 0444);
  fs::create_hard_link(linked, in_folder("other-name.xml"));

  struct case_ {
    std::string path;
    int error;
    write_refused refusal;
    std::string reason;
  };
  const case_ cases[] = {
      {in_folder("no/such/folder/x.xml"), ENOENT, write_refused::no, "No such file or directory"},
      {read_only, EACCES, write_refused::read_only, "it is read-only"},
#ifndef _WIN32
      // Windows' C library counts no other names of a file: there it is not refused.
      {linked, EMLINK, write_refused::other_links,
       "it has 1 other name (a hard link), which would keep the old text"},
#endif
  };
  for (const case_& c : cases) {
    const module_failure e = emit_failure(model, c.path);
    EXPECT_EQ(e.operation(), failed_operation::write) << c.path;
    EXPECT_EQ(e.system_error(), c.error) << c.path;
    EXPECT_EQ(e.refusal(), c.refusal) << c.path;
    EXPECT_EQ(e.reason(), c.reason) << c.path;
    // The host's message stays as it was.
    EXPECT_EQ(std::string(e.what()), "cannot write \"" + c.path + "\": " + c.reason);
  }
}

TEST_F(ModuleCalls, TheModulesOwnFailureHasNoErrnoAndNoStaleRecord) {
  const vornel::Ref body = vornel::create(tavex::frontend::module_link::get().model_class("Body"));
  vornel::set(body, "mass", vornel::Value::from_doubles(1, 1, {std::nan("")}));
  const module_failure nan = emit_failure(body, in_folder("nan.xml"));
  EXPECT_EQ(nan.operation(), failed_operation::write);
  EXPECT_EQ(nan.system_error(), 0);
  EXPECT_NE(nan.reason().find("NaN"), std::string::npos) << nan.reason();
  EXPECT_FALSE(fs::exists(in_folder("nan.xml")));

  // A failure before the module's writer runs (no model object) has no record of its own,
  // and the record of the failure before it does not stand for it.
  const vornel::Ref xml = tavex::frontend::module_link::get().xml();
  emit_failure(example(), in_folder("no/such/folder/x.xml"));
  const module_failure not_a_model = emit_failure(xml, in_folder("xml.xml"));
  EXPECT_EQ(not_a_model.operation(), failed_operation::none);
  EXPECT_EQ(not_a_model.reason(), "");
  EXPECT_NE(std::string(not_a_model.what()), "");
}

TEST_F(ModuleCalls, AFileThatGivesNoModelIsNoFailure) {
  EXPECT_FALSE(tavex::frontend::parse_file(in_folder("missing.xml")));
  std::ofstream(in_folder("text.xml")) << "not a document";
  EXPECT_FALSE(tavex::frontend::parse_file(in_folder("text.xml")));
}

}  // namespace
