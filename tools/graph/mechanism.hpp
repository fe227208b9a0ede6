// How a model hangs together: its bodies, grounds and ports as the nodes of a graph, its
// joints as edges from the node that holds what the base side connects to, to the node that
// holds what the follower side connects to (a port's outside and inside ends both lead to
// the port), and the tree a walk from each ground through the joints makes of it: the
// joint that reaches each node, and the joints that close loops.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::tool {

class mechanism {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  struct subsystem {
    vornel::Ref object;
    std::string name;
    std::string path;
    std::size_t parent = none;  // the subsystem holding it; none for the top one
  };
  struct node {
    vornel::Ref object;
    std::string kind;  // the class: Body, Ground, Port, ...
    std::string name;
    std::string path;
    std::size_t subsystem = none;
  };
  struct primitive {
    std::string name;
    std::vector<double> axis;  // empty when the primitive has none
  };
  struct joint {
    vornel::Ref object;
    std::string kind;
    std::string name;
    std::string path;
    std::size_t subsystem = none;
    std::size_t base = none;  // the nodes the sides lead to; none when a side leads nowhere
    std::size_t follower = none;
    std::vector<primitive> primitives;
  };
  // One step of the walk: a node reached, by a joint, from the step it hangs below.
  struct step {
    std::size_t node = none;   // none: the joint's far side leads nowhere
    std::size_t joint = none;  // none for a walk's first node
    std::size_t depth = 0;
    bool reversed = false;     // reached from the joint's follower side to its base side
    bool closes_loop = false;  // the node was reached before: the joint closes a loop
  };

  explicit mechanism(const vornel::Ref& root);

  const std::vector<subsystem>& subsystems() const { return subsystems_; }
  const std::vector<node>& nodes() const { return nodes_; }
  const std::vector<joint>& joints() const { return joints_; }
  // The walks from each ground, in the order of the document.
  const std::vector<step>& from_grounds() const { return from_grounds_; }
  // The walks from the nodes no ground reaches, each from the first of them left.
  const std::vector<step>& unreached() const { return unreached_; }
  // The joints no node is at either side of.
  const std::vector<std::size_t>& loose_joints() const { return loose_; }
  // Joints that close loops; sides that lead nowhere.
  std::size_t loops() const { return loops_; }
  std::size_t unconnected_sides() const;

 private:
  // The subsystems from the top one down, and what each holds.
  void collect(const vornel::Ref& top, const std::string& path);
  void collect_one(const vornel::Ref& subsystem, const std::string& path, std::size_t parent);
  std::size_t node_of(const vornel::Ref& connection) const;
  void walk(std::size_t start, std::vector<step>& steps, std::vector<bool>& reached,
            std::vector<bool>& used);

  std::vector<subsystem> subsystems_;
  std::vector<node> nodes_;
  std::vector<joint> joints_;
  std::vector<step> from_grounds_;
  std::vector<step> unreached_;
  std::vector<std::size_t> loose_;
  std::vector<std::vector<std::size_t>> at_;         // the joints at each node, in document order
  std::map<const KDInterface*, std::size_t> index_;  // the node of each node object
  std::size_t loops_ = 0;
};

}  // namespace tavex::tool
