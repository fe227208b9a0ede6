// The README's examples of checking for mistakes, the units known, a set that warns, folders,
// SARIF, the graph and its page, paths from a list's end, wildcards, tree, stats, adding and diff,
// run as a user types them in the source folder, with the output the README shows. A line "..." in
// the README stands for any number of lines left out.
#ifndef _WIN32
#include <cstdlib>
#include <filesystem>

#include "shell_runner.hpp"

namespace tool_test {
namespace {

// The lines shown after the command "$ COMMAND" in the README, up to the next command or
// the end of its block; nothing when the README has no such command.
std::optional<std::vector<std::string>> shown_after(const std::string& readme,
                                                    const std::string& command) {
  const std::string start = "\n$ " + command + "\n";
  const std::size_t at = readme.find(start);
  if (at == std::string::npos) return std::nullopt;
  std::vector<std::string> shown;
  std::size_t line = at + start.size();
  while (line < readme.size()) {
    const std::size_t end = readme.find('\n', line);
    const std::string text = readme.substr(line, end - line);
    if (text.rfind("```", 0) == 0 || text.rfind("$ ", 0) == 0) break;
    shown.push_back(text);
    line = end + 1;
  }
  return shown;
}

bool elided(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && line.substr(first) == "...";
}

// Whether the lines match what is shown, each "..." taking any number of lines.
bool matches(const std::vector<std::string>& lines, std::size_t l,
             const std::vector<std::string>& shown, std::size_t s) {
  if (s == shown.size()) return l == lines.size();
  if (elided(shown[s])) {
    for (std::size_t skip = l; skip <= lines.size(); ++skip) {
      if (matches(lines, skip, shown, s + 1)) return true;
    }
    return false;
  }
  return l < lines.size() && lines[l] == shown[s] && matches(lines, l + 1, shown, s + 1);
}

TEST(ReadmeExamples, FoldersSarifAndTheGraphPageShowTheirRealOutput) {
  const std::string readme = read_file(source_dir + "/README.md");
  // Run where the README's paths lead: a folder of the user's with the sources beside.
  scratch_folder here;
  for (const char* folder : {"examples", "tests"}) {
    std::filesystem::create_directory_symlink(source_dir + "/" + folder, here / folder);
  }
  const std::string path = std::filesystem::path(tool).parent_path().string();
  const char* commands[] = {
      "tavex check tests/tools/fixtures/mistakes.xml",
      "tavex check --help | sed -n '/^Unit names/,/^  angle/p'",
      "tavex check -r examples",
      "tavex set examples/fourbar.xml 'subsystem.bodies[\"crank\"].mass=-1' -o crank.xml",
      "tavex check --format sarif tests/tools/fixtures/linkage.xml",
      "tavex graph examples/fourbar.xml",
      "tavex graph examples/robot_arm.xml -o robot_arm.html",
      "head -n 1 robot_arm.html",
      "tavex get examples/fourbar.xml 'subsystem.bodies[-1].name' "
      "'subsystem.bodies[-1].frames[-2].name'",
      "tavex get examples/fourbar.xml 'subsystem.bodies[*].mass'",
      "tavex tree --depth 1 examples/fourbar.xml",
      "tavex stats --json examples/fourbar.xml",
      "tavex new -o model.xml",
      "tavex add model.xml subsystem.joints --class SimpleJoint 'name=\"hinge\"'",
      "tavex add model.xml subsystem.joints --class Body",
      "tavex new -o start.xml",
      "tavex diff start.xml model.xml",
  };
  for (const char* command : commands) {
    const auto shown = shown_after(readme, command);
    ASSERT_TRUE(shown) << "README.md shows no \"$ " << command << "\"";
    const result r =
        run_shell("cd '" + here.path() + "' && PATH='" + path + "':\"$PATH\" " + command);
    if (std::string(command).rfind("tavex graph", 0) == 0 && r.status != 0 &&
        contains(r.err, "'dot' program was not found")) {
      GTEST_SKIP() << "Graphviz's dot is not installed";
    }
    const std::vector<std::string> output = lines(r.out + r.err);
    EXPECT_TRUE(matches(output, 0, *shown, 0)) << "$ " << command << "\nprints:\n" << r.out + r.err;
  }
}

// The README's walk through git's merge driver, run in order in a new repository as a user
// types it (git with no system or user settings, a user's name from the environment).
TEST(ReadmeExamples, GitMergeDriverShowsItsRealOutput) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  const std::string readme = read_file(source_dir + "/README.md");
  scratch_folder here;
  std::filesystem::create_directory_symlink(source_dir + "/examples", here / "examples");
  const std::string home = here.path();
  const std::string path =
      std::filesystem::path(tool).parent_path().string() + ":" + std::getenv("PATH");
  const environment git_user = {{"HOME", home.c_str()},
                                {"PATH", path.c_str()},
                                {"GIT_CONFIG_NOSYSTEM", "1"},
                                {"GIT_AUTHOR_NAME", "t"},
                                {"GIT_AUTHOR_EMAIL", "t@example.org"},
                                {"GIT_COMMITTER_NAME", "t"},
                                {"GIT_COMMITTER_EMAIL", "t@example.org"}};
  auto in_repository = [&](const std::string& command) {
    return run_shell("cd '" + here.path() + "' && " + command, git_user);
  };
  ASSERT_EQ(in_repository("git init -q -b main").status, 0);
  const char* commands[] = {
      R"(echo '*.xml merge=tavex' >> .gitattributes)",
      R"(git config merge.tavex.driver 'tavex merge %O %A %B')",
      R"(cp examples/fourbar.xml . && git add .gitattributes fourbar.xml && git commit -qm fourbar)",
      R"(git checkout -qb weight && tavex add fourbar.xml subsystem.bodies 'name="weight"' mass=0.05 && git commit -qam 'a weight')",
      R"(git checkout -q main && tavex set fourbar.xml 'subsystem.bodies["rocker"].mass=0.2' && git commit -qam 'lighter rocker')",
      R"(git merge --no-edit weight)",
      R"(tavex get fourbar.xml 'subsystem.bodies["weight"].mass' 'subsystem.bodies["rocker"].mass')",
      R"(git checkout -qb heavy && tavex set fourbar.xml 'subsystem.bodies["crank"].mass=0.3' && git commit -qam 'heavier crank')",
      R"(git checkout -q main && tavex set fourbar.xml 'subsystem.bodies["crank"].mass=0.15' && git commit -qam 'crank of 0.15')",
      R"(git merge --no-edit heavy)",
      R"(tavex set fourbar.xml 'subsystem.bodies["crank"].mass=0.3')",
      R"(git add fourbar.xml && git commit -qm 'merge heavy: the heavier crank')",
  };
  for (const char* command : commands) {
    const auto shown = shown_after(readme, command);
    ASSERT_TRUE(shown) << "README.md shows no \"$ " << command << "\"";
    const result r = in_repository(command);
    const std::vector<std::string> output = lines(r.err + r.out);
    EXPECT_TRUE(matches(output, 0, *shown, 0)) << "$ " << command << "\nprints:\n" << r.err + r.out;
  }
  // The conflict was settled as the README says: the merge is committed with theirs' value.
  EXPECT_EQ(in_repository("git status --porcelain --untracked-files=no").out, "");
  EXPECT_EQ(in_repository("tavex get fourbar.xml 'subsystem.bodies[\"crank\"].mass'").out, "0.3\n");
}

}  // namespace
}  // namespace tool_test
#endif
