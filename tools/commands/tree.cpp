// tavex tree: the kinematic structure, from each ground through the joints to the bodies.
#include <charconv>
#include <string>

#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/graph/mechanism.hpp"
#include "tools/json_writer.hpp"
#include "tools/output.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

namespace {

using step = mechanism::step;

// Class and name, as in: Body "crank".
std::string title(const std::string& kind, const std::string& name) {
  // An object without a name is shown by its kind alone, with no empty quotes after it.
  return name.empty() ? kind : kind + " " + format_text(name);
}

// Joins the primitives with "; " in the joint's order. One without a name reads "primitive", and
// one without an axis leaves the axis out. A joint with no primitives gives an empty text, which
// the caller uses to drop the colon too.
std::string primitives_text(const mechanism::joint& joint) {
  std::string text;
  for (const mechanism::primitive& p : joint.primitives) {
    if (!text.empty()) text += "; ";
    text += p.name.empty() ? "primitive" : p.name;
    if (!p.axis.empty()) text += " axis " + format_numbers(p.axis);
  }
  return text;
}

// A chain of joints may run to any length: beyond this level the indentation stops growing
// and the line names its level instead, so that the text grows with the model, not with the
// square of a chain's length.
constexpr std::size_t deepest_indented = 30;

// Level 30 gives 60 spaces; level 31 gives the same 60 spaces and then "[31] ".
std::string indentation(std::size_t level) {
  if (level <= deepest_indented) return std::string(2 * level, ' ');
  return std::string(2 * deepest_indented, ' ') + "[" + std::to_string(level) + "] ";
}

// The steps of a walk down to a depth: a line stands for each step printed, and where steps
// below it are left out, it says how many.
class tree_text {
 public:
  // Steps deeper than `depth` below their ground (or their first body, for those no ground
  // reaches) are left out.
  tree_text(const mechanism& m, std::size_t depth) : m_(m), depth_(depth) {}

  // The unreached walks are indented one level because they stand under a heading. That shift
  // touches the layout only: the depth limit is tested against the step's own depth, so both kinds
  // of walk are cut at the same level below their start.
  void print() {
    steps(m_.from_grounds());
    if (!m_.unreached().empty()) {
      write_display("not reached from a ground:\n");
      steps(m_.unreached(), 1);
    }
    if (!m_.loose_joints().empty()) {
      write_display("joints connected to nothing:\n");
      for (std::size_t j : m_.loose_joints()) {
        const auto& joint = m_.joints()[j];
        write_display("  " + title(joint.kind, joint.name) + " (" + joint.path + ")\n");
      }
    }
    // Taken from the mechanism and not counted while printing, so a depth limit leaves these
    // numbers unchanged.
    const std::size_t loops = m_.loops();
    write_display(std::to_string(loops) + (loops == 1 ? " loop" : " loops") + ", " +
                  std::to_string(m_.unconnected_sides()) + " unconnected " +
                  (m_.unconnected_sides() == 1 ? "side" : "sides") + "\n");
  }

 private:
  // The walk is a flat list in which what hangs below a node follows it directly, with depth
  // giving the level. Each line is held back until the next printed step or the end, because only
  // then is it known how many steps below it were left out.
  void steps(const std::vector<step>& walk, std::size_t indent = 0) {
    std::vector<std::size_t> subsystem_at;  // the subsystem of the node at each depth
    std::string last;                       // the line printed last, without its end
    std::size_t left_out = 0;               // the steps below it not printed
    // Writes the held line, with its count if steps were skipped, and resets both for the next
    // one. An empty line means that nothing is held yet, as on the first call.
    auto finish_last = [&] {
      if (last.empty()) return;
      if (left_out > 0) {
        last += " (" + std::to_string(left_out) + (left_out == 1 ? " step" : " steps") +
                " below not shown)";
      }
      write_display(last + "\n");
      last.clear();
      left_out = 0;
    };
    for (const step& s : walk) {
      // Steps skipped in a row all lie below the line held in last. With a limit of 1 and depths
      // 0, 1, 2, 3, 2, 1, the second line ends with "(3 steps below not shown)" before the last
      // step starts its own line.
      if (s.depth > depth_) {
        ++left_out;
        continue;
      }
      finish_last();
      std::string line = indentation(indent + s.depth);
      std::size_t subsystem = mechanism::none;
      // The joint leads nowhere: its far side is unconnected. The subsystem stays none, and which
      // side is missing is added below with the joint.
      if (s.node == mechanism::none) {
        line += "nothing";
      } else {
        const auto& node = m_.nodes()[s.node];
        subsystem = node.subsystem;
        line += title(node.kind, node.name);
        // A node in another subsystem than the one it hangs below says which.
        const bool other = s.depth == 0 ? m_.subsystems()[subsystem].parent != mechanism::none
                                        : subsystem_at[s.depth - 1] != subsystem;
        // A step at depth 0 has nothing above it to compare with, so it names its subsystem when
        // that one is nested in another. Deeper steps compare with the entry one level up, and a
        // chain that stays within one subsystem names it at most at its start.
        if (other) {
          const auto& sub = m_.subsystems()[subsystem];
          line += " in " + title("Subsystem", sub.name);
        }
      }
      // A step without a joint is a start of a walk, such as a ground; its line ends with its
      // title and subsystem.
      if (s.joint != mechanism::none) {
        const auto& joint = m_.joints()[s.joint];
        line += " by " + title(joint.kind, joint.name);
        const std::string primitives = primitives_text(joint);
        if (!primitives.empty()) line += ": " + primitives;
        // The walk leaves from the connected side, so the empty one is the far side: the base when
        // the joint is walked in reverse, the follower otherwise.
        if (s.node == mechanism::none) {
          line += s.reversed ? " (its base side is connected to nothing)"
                             : " (its follower side is connected to nothing)";
        } else if (s.reversed) {
          line += " (from its follower side)";
        }
        if (s.closes_loop) line += " (closes a loop)";
      }
      // Cuts off what a deeper branch left behind and keeps the entries above this step. After
      // depths 0, 1, 2 a step at depth 1 leaves two entries, its start's and its own, so its
      // children compare with it and not with its sibling.
      subsystem_at.resize(s.depth + 1);
      subsystem_at[s.depth] = subsystem;
      last = std::move(line);
    }
    // No further step comes to push out the last line, so it is written here; an empty walk writes
    // nothing.
    finish_last();
  }

  // Held by reference and not copied: the mechanism has to outlive this object, as the one in
  // run_tree does.
  const mechanism& m_;
  std::size_t depth_;
};

// The value of --depth: a count of levels, from 0.
std::size_t depth_limit(const arguments& args) {
  // The greatest std::size_t stands for no limit: no step's depth can exceed it, so nothing is
  // cut.
  if (!args.has("depth")) return static_cast<std::size_t>(-1);
  const std::string text = args.value_or("depth", "");
  std::size_t depth = 0;
  // from_chars skips no blanks and takes no plus sign, and for an unsigned type no minus sign
  // either. It stops at the first character that is not a digit, so "3x" parses as 3 and is
  // refused only because end falls short of the text's end. A number too large for std::size_t
  // comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), depth);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw usage_error("--depth " + text + ": N is a count of levels: 0, 1, 2, ...");
  }
  // Tested after the number, so a malformed N is reported first even when --json is given too.
  if (args.has("json")) throw usage_error("--depth limits the text; --json gives the whole graph");
  return depth;
}

// Indices count from 0 into the "nodes", "joints" and "subsystems" arrays. The none value becomes
// null, so that a reader never takes it for a position.
void write_index(json_writer& out, std::size_t index) {
  if (index == mechanism::none) {
    out.null();
  } else {
    out.number(static_cast<double>(index));
  }
}

// Depth is written as a field and not as nesting, so the order of the steps matters: a step hangs
// below the nearest earlier one whose depth is one less.
void write_steps(json_writer& out, const std::vector<step>& walk) {
  out.begin_array();
  for (const step& s : walk) {
    out.begin_object();
    out.key("node");
    write_index(out, s.node);
    out.key("joint");
    write_index(out, s.joint);
    out.key("depth");
    out.number(static_cast<double>(s.depth));
    out.key("reversed");
    out.boolean(s.reversed);
    out.key("closesLoop");
    out.boolean(s.closes_loop);
    out.end_object();
  }
  out.end_array();
}

// The three arrays come out whole and in the mechanism's own order, because parent, base, follower
// and the walks refer to their entries by position; leaving out or sorting entries would break
// those references. Joints connected to nothing get no list of their own here, unlike in the text.
void write_tree_json(const mechanism& m) {
  json_writer out;
  out.begin_object();
  out.key("subsystems");
  out.begin_array();
  for (const auto& s : m.subsystems()) {
    out.begin_object();
    out.key("name");
    out.string(s.name);
    out.key("path");
    out.string(s.path);
    out.key("parent");
    write_index(out, s.parent);
    out.end_object();
  }
  out.end_array();
  out.key("nodes");
  out.begin_array();
  for (const auto& n : m.nodes()) {
    out.begin_object();
    out.key("class");
    out.string(n.kind);
    out.key("name");
    out.string(n.name);
    out.key("path");
    out.string(n.path);
    out.key("subsystem");
    write_index(out, n.subsystem);
    out.end_object();
  }
  out.end_array();
  out.key("joints");
  out.begin_array();
  for (const auto& j : m.joints()) {
    out.begin_object();
    out.key("class");
    out.string(j.kind);
    out.key("name");
    out.string(j.name);
    out.key("path");
    out.string(j.path);
    out.key("subsystem");
    write_index(out, j.subsystem);
    out.key("base");
    write_index(out, j.base);
    out.key("follower");
    write_index(out, j.follower);
    out.key("primitives");
    out.begin_array();
    for (const auto& p : j.primitives) {
      out.begin_object();
      out.key("name");
      out.string(p.name);
      out.key("axis");
      // A primitive without an axis gives null rather than an empty array.
      p.axis.empty() ? out.null() : out.numbers(p.axis);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  }
  out.end_array();
  out.key("fromGrounds");
  write_steps(out, m.from_grounds());
  out.key("unreached");
  write_steps(out, m.unreached());
  out.key("loops");
  out.number(static_cast<double>(m.loops()));
  out.key("unconnectedSides");
  out.number(static_cast<double>(m.unconnected_sides()));
  out.end_object();
  out.finish();
}

int run_tree(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("tree takes one FILE");
  // Read before the file is opened, so a bad --depth is reported without the model being loaded,
  // and also when the file could not be read.
  const std::size_t depth = depth_limit(args);
  const input_file input(args.operands()[0]);
  const mechanism m(read_document(input));
  if (args.has("json")) {
    write_tree_json(m);
  } else {
    // Reached only without --json, which depth_limit refuses together with --depth, so a limit
    // that was given always takes effect.
    tree_text(m, depth).print();
  }
  return exit_success;
}

const option_info tree_options[] = {
    {"json", 0, 0, "", "print the graph and the walks as JSON instead"},
    {"depth", 'd', 1, "N", "print the walks down to N levels below their start (0: grounds only)"},
};

}  // namespace

const command tree_command = {
    "tree",
    "print how the mechanism hangs together",
    "tavex tree [--depth N | --json] FILE",
    "Prints the kinematic structure of the model in FILE: from each ground through the\n"
    "joints to the bodies, one line per body (or ground, or port) with the joint that\n"
    "reaches it, the joint's primitives and their axes, indented below the body it\n"
    "hangs from (beyond 30 levels the indentation stops growing and the line starts\n"
    "with its level instead, as in \"[31] \"). A body is reached through the frames\n"
    "its joints' sides connect to, a port's far side through the port. A joint walked\n"
    "from its follower side to its base side says so; one that reaches a body reached\n"
    "before is marked where it closes the loop. A node in a nested subsystem names its\n"
    "subsystem. Bodies no ground reaches follow, then joints connected to nothing,\n"
    "then the number of loops and of unconnected sides.\n\n"
    "--depth N prints each walk down to N levels below its ground (0: the grounds\n"
    "alone) or below the first body of those no ground reaches; a line whose levels\n"
    "below are left out ends with how many steps are not shown, as in\n"
    "\"(3 steps below not shown)\". The counts at the end are the whole model's.\n\n"
    "With --json, prints the same as data: the subsystems, nodes and joints (each\n"
    "joint's base and follower as node numbers, null when connected to nothing), and\n"
    "the walks as steps of node, joint, depth, reversed and closesLoop.\n",
    tree_options,
    run_tree,
};

}  // namespace tavex::tool
