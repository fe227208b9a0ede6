#include "tools/graph/mechanism.hpp"

#include <map>

#include "frontend/object_path.hpp"
#include "frontend/property.hpp"
#include "tools/host_module.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The list steps of a subsystem's elements: by name where the name is unique in its list.
std::vector<std::string> element_steps(const std::string& list, const std::vector<Ref>& elements) {
  std::map<std::string, int> count;
  std::vector<std::string> names;
  for (const Ref& element : elements) {
    names.push_back(name_of(element));
    ++count[names.back()];
  }
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    path_selector selector;
    selector.index = i;
    if (!names[i].empty() && count[names[i]] == 1) {
      selector.by_name = true;
      selector.name = names[i];
    }
    steps.push_back(list + selector_text(selector));
  }
  return steps;
}

std::string joined(const std::string& path, const std::string& step) {
  return path.empty() ? step : path + "." + step;
}

}  // namespace

mechanism::mechanism(const Ref& root) {
  const Ref top = is_instance(root, "Subsystem") ? root : object_of(root, "subsystem");
  if (top) collect(top, is_instance(root, "Subsystem") ? "" : "subsystem");
  // The nodes' handles are held in nodes_, so that what a side leads to is known by its
  // handle.
  for (std::size_t n = 0; n < nodes_.size(); ++n) index_[nodes_[n].object.get()] = n;
  for (joint& j : joints_) {
    j.base = node_of(connection_of(object_of(j.object, "base")));
    j.follower = node_of(connection_of(object_of(j.object, "follower")));
    if (j.base == none && j.follower == none) loose_.push_back(&j - joints_.data());
  }
  at_.resize(nodes_.size());
  for (std::size_t j = 0; j < joints_.size(); ++j) {
    if (joints_[j].base != none) at_[joints_[j].base].push_back(j);
    if (joints_[j].follower != none && joints_[j].follower != joints_[j].base) {
      at_[joints_[j].follower].push_back(j);
    }
  }
  std::vector<bool> reached(nodes_.size(), false);
  std::vector<bool> used(joints_.size(), false);
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (nodes_[n].kind == "Ground" && !reached[n]) walk(n, from_grounds_, reached, used);
  }
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (nodes_[n].kind != "Ground" && !reached[n]) walk(n, unreached_, reached, used);
  }
}

void mechanism::collect(const Ref& top, const std::string& top_path) {
  // Each subsystem before those it holds, in the order of the document, by a stack of its
  // own: subsystems nest deeper than a thread's stack would take.
  struct pending {
    Ref object;
    std::string path;
    std::size_t parent;
  };
  std::vector<pending> stack{{top, top_path, none}};
  while (!stack.empty()) {
    pending next = std::move(stack.back());
    stack.pop_back();
    collect_one(next.object, next.path, next.parent);
    const std::size_t here = subsystems_.size() - 1;
    const std::vector<Ref> inner = list_of(next.object, "subsystems");
    const std::vector<std::string> inner_steps = element_steps("subsystems", inner);
    for (std::size_t i = inner.size(); i-- > 0;) {
      stack.push_back({inner[i], joined(next.path, inner_steps[i]), here});
    }
  }
}

void mechanism::collect_one(const Ref& object, const std::string& path, std::size_t parent) {
  const std::size_t here = subsystems_.size();
  subsystems_.push_back({object, name_of(object), path, parent});
  // The nodes: what joint sides lead to, by the lists that hold them.
  for (const char* list : {"grounds", "bodies", "connectionPorts"}) {
    const std::vector<Ref> elements = list_of(object, list);
    const std::vector<std::string> steps = element_steps(list, elements);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      nodes_.push_back({elements[i], vornel::class_name(elements[i].class_of()),
                        name_of(elements[i]), joined(path, steps[i]), here});
    }
  }
  const std::vector<Ref> joints = list_of(object, "joints");
  const std::vector<std::string> steps = element_steps("joints", joints);
  for (std::size_t i = 0; i < joints.size(); ++i) {
    joint j;
    j.object = joints[i];
    j.kind = vornel::class_name(joints[i].class_of());
    j.name = name_of(joints[i]);
    j.path = joined(path, steps[i]);
    j.subsystem = here;
    for (const Ref& p : list_of(joints[i], "primitives")) {
      primitive made{name_of(p), {}};
      if (find_property(p.class_of(), "axis") != nullptr) {
        const Value axis = vornel::get(p, "axis");
        if (axis.kind() == ValueKind::matrix) made.axis = axis.as_matrix().real;
      }
      j.primitives.push_back(std::move(made));
    }
    joints_.push_back(std::move(j));
  }
}

// The node holding what a side connects to: the object itself, or the nearest object above
// it that is a node (a frame's body, a port end's port).
std::size_t mechanism::node_of(const Ref& connection) const {
  for (Ref at = connection; at; at = vornel::above(at)) {
    auto it = index_.find(at.get());
    if (it != index_.end()) return it->second;
  }
  return none;
}

// A walk through the joints from one node, depth first, each joint taken once, in the order
// of the document. A joint that leads to a node reached before closes a loop.
void mechanism::walk(std::size_t start, std::vector<step>& steps, std::vector<bool>& reached,
                     std::vector<bool>& used) {
  struct frame {
    std::size_t node;
    std::size_t depth;
    std::size_t next = 0;  // the next of its joints to look at
  };
  reached[start] = true;
  steps.push_back({start, none, 0, false, false});
  std::vector<frame> stack{{start, 0}};
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next == at_[top.node].size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t j = at_[top.node][top.next++];
    if (used[j]) continue;
    used[j] = true;
    const joint& edge = joints_[j];
    const bool reversed = edge.base != top.node;
    const std::size_t far = reversed ? edge.base : edge.follower;
    step s{far, j, top.depth + 1, reversed, false};
    if (far != none && reached[far]) {
      s.closes_loop = true;
      ++loops_;
      steps.push_back(s);
      continue;
    }
    steps.push_back(s);
    if (far == none) continue;
    reached[far] = true;
    stack.push_back({far, top.depth + 1});
  }
}

std::size_t mechanism::unconnected_sides() const {
  std::size_t count = 0;
  for (const joint& j : joints_) {
    count += (j.base == none ? 1 : 0) + (j.follower == none ? 1 : 0);
  }
  return count;
}

}  // namespace tavex::tool
