// tavex graph: DOT text, and drawings through Graphviz's dot.
#include <algorithm>
#include <regex>

#include "big_models.hpp"
#include "json_value.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// Matches may overlap, because each search resumes one character after the last hit: "aa" is found
// twice in "aaa". The parts counted below cannot overlap themselves, so there each hit is one
// occurrence.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The shell's own lookup decides, so dot has to be on the PATH of the test process. The
// redirections keep the path it prints out of the test log.
bool dot_installed() {
  return std::system("command -v dot > /dev/null 2>&1") == 0;
}

TEST(Graph, DrawsBodiesAndGroundsAsNodesAndJointsAsEdges) {
  const result r = run({"graph", example("fourbar.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("digraph model {\n", 0), 0u);
  EXPECT_EQ(count(r.out, "subgraph cluster_"), 1u);
  EXPECT_EQ(count(r.out, " -> "), 4u);
  // A small model is drawn as it falls: nothing folded or put in rows.
  EXPECT_FALSE(contains(r.out, "constraint=false")) << r.out;
  EXPECT_FALSE(contains(r.out, "shape=point")) << r.out;
  // Joints run from the base side's body to the follower side's body.
  EXPECT_TRUE(contains(r.out, "n4 -> n1 [label=\"crank_pivot\\nSimpleJoint\\nR1 axis 0, 0, 1\"];"))
      << r.out;
  EXPECT_TRUE(contains(r.out,
                       "n2 -> n3 [label=\"coupler_rocker\\nJoint\\nR1 axis 0, 0, 1\\nP1 axis "
                       "1, 0, 0\"];"))
      << r.out;
  // The legend says which way the arrows go.
  EXPECT_TRUE(contains(r.out,
                       "label=\"An arrow goes from the body a joint's base side connects "
                       "to, to the body its follower side connects to."))
      << r.out;
  EXPECT_TRUE(contains(r.out, "n1 [label=\"crank\"];"));
  EXPECT_TRUE(contains(r.out, "n4 [label=\"ground\", style=filled"));
}

TEST(Graph, NestsSubsystemsAndDrawsPortsAndLooseEnds) {
  const result arm = run({"graph", example("robot_arm.xml")});
  ASSERT_EQ(arm.status, 0) << arm.err;
  EXPECT_EQ(count(arm.out, "subgraph cluster_"), 2u);
  // The mark of an unconnected side is a circle too, as u1 below shows, so a count of exactly two
  // also requires that this model draws no loose ends.
  EXPECT_EQ(count(arm.out, "shape=circle"), 2u);  // the two ports
  EXPECT_TRUE(contains(arm.out, "[label=\"\", xlabel=\"shoulder_port\""));
  EXPECT_EQ(count(arm.out, " -> "), 5u);

  const result linkage = run({"graph", fixture("linkage.xml")});
  ASSERT_EQ(linkage.status, 0);
  // A side connected to nothing: a red dashed mark, on a red dashed edge.
  EXPECT_TRUE(contains(linkage.out, "u1 -> n1 [label=\"loose\\nJoint\", style=dashed, color=red];"))
      << linkage.out;
  EXPECT_TRUE(contains(linkage.out,
                       "u1 [shape=circle, style=dashed, color=red, fontcolor=red, fontsize=9, "
                       "width=0.15, fixedsize=true, label=\"\", xlabel=\"base not connected\", "
                       "tooltip=\"loose base: not connected\"];"))
      << linkage.out;
}

TEST(Graph, RendersTheFourBarLinkageAsSvgAndPng) {
  // Only the drawings need Graphviz. The tests that compare DOT text run without it.
  if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed";
  scratch_folder scratch;
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.svg"}).status, 0);
  const std::string svg = read_file(scratch / "fourbar.svg");
  EXPECT_TRUE(contains(svg, "<svg"));
  // Graphviz puts each edge of an SVG in a group of class "edge", so this is the same count of
  // four as in the DOT text.
  EXPECT_EQ(count(svg, "class=\"edge\""), 4u);
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.png"}).status, 0);
  // The eight bytes of the PNG signature. It contains no zero byte, so comparing with a C string
  // covers all of it.
  EXPECT_EQ(read_file(scratch / "fourbar.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.pdf"}).status, 0);
  EXPECT_EQ(read_file(scratch / "fourbar.pdf").substr(0, 5), "%PDF-");
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.dot"}).status, 0);
  // With the extension .dot the file holds exactly what the command prints without -o.
  EXPECT_EQ(read_file(scratch / "fourbar.dot"), run({"graph", example("fourbar.xml")}).out);
}

// The width and height of a PNG image, from its header.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  auto at = [&](std::size_t i) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 4; ++k) value = value << 8 | static_cast<unsigned char>(png[k]);
    return value;
  };
  return png.size() < 24 ? std::pair{0u, 0u} : std::pair{at(16), at(20)};
}

// Hundreds of bodies in one picture: neither far wider nor far higher than it is the other
// way, and never shrunk by dot to fit a bitmap's limits.
TEST(Graph, BigModelsGiveReadablePictures) {
  if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed";
  struct shape {
    const char* name;
    std::string text;
    const char* made_by;  // what in the DOT text keeps the picture in shape
  };
  const shape shapes[] = {
      // One row of 300 is 32767 pixels wide and cut: rows, each branching from a point.
      {"on_the_ground", big_model::on_the_ground(300), "b1 [shape=point"},
      {"nested", big_model::nested(4, 3, 25), "subgraph cluster_17 {"},
      // Chains of 50 are 7000 pixels high: folded into columns.
      {"deep", big_model::nested(2, 3, 50), ", constraint=false"},
  };
  scratch_folder scratch;
  for (const shape& s : shapes) {
    const std::string model = scratch / (std::string(s.name) + ".xml");
    write_file(model, s.text);
    const std::string picture = scratch / (std::string(s.name) + ".png");
    const result r = run({"graph", model, "-o", picture});
    ASSERT_EQ(r.status, 0) << s.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << s.name;
    const auto [width, height] = png_size(read_file(picture));
    EXPECT_LT(std::max(width, height), 5000u) << s.name << ": " << width << " x " << height;
    EXPECT_LT(std::max(width, height), 2 * std::min(width, height))
        << s.name << ": " << width << " x " << height;
    EXPECT_TRUE(contains(run({"graph", model}).out, s.made_by)) << s.name;
  }
  // Drawn as it falls, the bodies on the ground need a bitmap wider than dot makes: no
  // picture then, and a failure that says why.
  const std::string cut = scratch / "cut.png";
  const result r = run({"graph", scratch / "on_the_ground.xml", "--layout", "tree", "-o", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "tavex: cannot draw " + cut +
                                  ": the picture is too large for a bitmap (dot: graph is too "
                                  "large for cairo-renderer bitmaps."))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(cut));
  // The other layouts are Graphviz's other programs, named in the DOT text.
  EXPECT_TRUE(contains(run({"graph", example("fourbar.xml"), "--layout", "radial"}).out,
                       "  layout=twopi;\n"));
  EXPECT_TRUE(contains(run({"graph", example("fourbar.xml"), "--layout", "spring"}).out,
                       "  layout=fdp;\n"));
  EXPECT_EQ(run({"graph", example("fourbar.xml"), "--layout", "circle"}).status, 2);
}

// The data the page holds about each element of the drawing.
json page_data(const std::string& page) {
  const std::string start = "<script type=\"application/json\" id=\"model-data\">";
  const std::size_t from = page.find(start);
  if (from == std::string::npos) return {};
  const std::size_t to = page.find("</script>", from);
  return parse_json(page.substr(from + start.size(), to - from - start.size()));
}

TEST(Graph, WritesAnInteractivePageThatNeedsNothingElse) {
  if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed";
  scratch_folder scratch;
  const std::string out = scratch / "fourbar.html";
  const result r = run({"graph", example("fourbar.xml"), "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(out);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // Nothing to fetch: no link, no source, no style sheet of its own, no import.
  const std::regex fetching(R"((src|href)\s*=|<link|@import|url\(|fetch\(|XMLHttpRequest)");
  EXPECT_FALSE(std::regex_search(page, fetching)) << page.substr(0, 2000);
  // Each body and joint in the drawing under the id the data knows it by.
  const json data = page_data(page);
  const json& elements = data["elements"];
  EXPECT_EQ(elements.object().size(), 8u);  // 3 bodies, a ground, 4 joints
  for (const auto& [id, element] : elements.object()) {
    EXPECT_TRUE(contains(page, "<g id=\"" + id + "\" class=\"")) << id;
  }
  const json& crank = elements["n1"];
  EXPECT_EQ(crank["kind"].text(), "Body");
  EXPECT_EQ(crank["name"].text(), "crank");
  EXPECT_EQ(crank["path"].text(), "subsystem.bodies[\"crank\"]");
  const json& mass = crank["properties"][1];
  EXPECT_EQ(mass[0].text() + " " + mass[1].text(), "mass 0.12");
  const json& pivot = elements["e1"];
  EXPECT_EQ(pivot["path"].text(), "subsystem.joints[\"crank_pivot\"]");
  EXPECT_EQ(pivot["properties"][0][1].text(), "subsystem.grounds[\"ground\"].frame (Frame)");
  EXPECT_EQ(pivot["properties"][2][0].text() + ": " + pivot["properties"][2][1].text(),
            "primitive R1: axis 0, 0, 1");
  // A name that would end the page's script is written so that it cannot.
  const std::string tricky = scratch / "tricky.xml";
  std::string text = read_file(example("fourbar.xml"));
  text.replace(text.find("\"crank\""), 7, "\"</script><b>\"");
  write_file(tricky, text);
  ASSERT_EQ(run({"graph", tricky, "-o", out}).status, 0);
  EXPECT_EQ(page_data(read_file(out))["elements"]["n1"]["name"].text(), "</script><b>");
}

#ifndef _WIN32
// The page in a real browser: headless Chromium finds a body of a 300-body model by its
// name. The screenshot stays in the build tree, beside the tool, for a look.
TEST(Graph, PageFindsABodyByNameInABrowser) {
#ifdef _WIN32
  GTEST_SKIP() << "the browser is driven by a Python script through a POSIX shell";
#else
  if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed";
  scratch_folder scratch;
  const std::string model = scratch / "cell.xml";
  write_file(model, big_model::nested(4, 3, 25));
  const std::string page = scratch / "cell.html";
  ASSERT_EQ(run({"graph", model, "-o", page}).status, 0);
  const std::string command =
      "/usr/bin/python3 " + source_dir + "/tests/tools/graph_page_browser.py " + page +
      " link_3_2_17 'subsystem.subsystems[\"station_3\"].subsystems[\"arm_3_2\"]"
      ".bodies[\"link_3_2_17\"]' " +
      (std::filesystem::path(tool).parent_path() / "graph_page_300_bodies.png").string();
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 77 && std::getenv("CI") == nullptr) {
    GTEST_SKIP() << "no headless browser (scripts/setup.sh test installs one)";
  }
  EXPECT_EQ(code, 0);
#endif
}
#endif

TEST(Graph, SaysSoWhenDotIsMissing) {
  scratch_folder scratch;
  const std::string out = scratch / "fourbar.svg";
  const result r = run({"graph", example("fourbar.xml"), "-o", out},
                       with_env({{"PATH", scratch.path().c_str()}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      contains(r.err, "tavex: cannot draw " + out + ": Graphviz's 'dot' program was not found"))
      << r.err;
  // and where this platform's users get it.
#ifdef _WIN32
  EXPECT_TRUE(contains(r.err, "https://graphviz.org/download/")) << r.err;
#else
  EXPECT_TRUE(contains(r.err, "apt install graphviz")) << r.err;
#endif
  EXPECT_FALSE(std::filesystem::exists(out));
  // Nothing else is left behind in the folder either.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(Graph, BadInput) {
  scratch_folder scratch;
  // The start of the tool's own executable serves as a file that exists and can be read but is not
  // XML.
  write_file(scratch / "binary.xml", read_file(tool).substr(0, 4096));
  for (const std::string& file : {scratch / "missing.xml", scratch / "binary.xml"}) {
    const result r = run({"graph", file, "-o", scratch / "out.svg"});
    EXPECT_EQ(r.status, 1);
    // The message has to begin with the path of the input, whether the file is missing or cannot
    // be parsed.
    EXPECT_EQ(r.err.rfind("tavex: " + file + ":", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "out.svg"));
  }
}

}  // namespace
}  // namespace tool_test
