// tavex graph: DOT text, and drawings through Graphviz's dot.
#include <algorithm>

#include "tool_runner.hpp"

namespace tool_test {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

bool dot_installed() {
  return std::system("command -v dot > /dev/null 2>&1") == 0;
}

TEST(Graph, DrawsBodiesAndGroundsAsNodesAndJointsAsEdges) {
  const result r = run({"graph", example("fourbar.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("digraph model {\n", 0), 0u);
  EXPECT_EQ(count(r.out, "subgraph cluster_"), 1u);
  EXPECT_EQ(count(r.out, " -> "), 4u);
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
  if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed";
  scratch_folder scratch;
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.svg"}).status, 0);
  const std::string svg = read_file(scratch / "fourbar.svg");
  EXPECT_TRUE(contains(svg, "<svg"));
  EXPECT_EQ(count(svg, "class=\"edge\""), 4u);
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.png"}).status, 0);
  EXPECT_EQ(read_file(scratch / "fourbar.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.pdf"}).status, 0);
  EXPECT_EQ(read_file(scratch / "fourbar.pdf").substr(0, 5), "%PDF-");
  ASSERT_EQ(run({"graph", example("fourbar.xml"), "-o", scratch / "fourbar.dot"}).status, 0);
  EXPECT_EQ(read_file(scratch / "fourbar.dot"), run({"graph", example("fourbar.xml")}).out);
}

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
  write_file(scratch / "binary.xml", read_file(tool).substr(0, 4096));
  for (const std::string& file : {scratch / "missing.xml", scratch / "binary.xml"}) {
    const result r = run({"graph", file, "-o", scratch / "out.svg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("tavex: " + file + ":", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "out.svg"));
  }
}

}  // namespace
}  // namespace tool_test
