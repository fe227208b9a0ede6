// A cycle of counted references needs a connection whose target holds, through its owned
// children and further connections, the connection's own side. Every object on such a
// cycle is therefore a connected side or one of its owners, so the graph looked at is made
// of those alone: each connected side with its chain of owners (met once each, however
// deep), the ownership links between them and the connections into them. Its strongly
// connected components, found in one pass, tell which connections lie on a cycle; of
// those, the ones that point back along the order in which the objects were met are
// dropped. Every link kept then points forward along that order (owners come before what
// they own) or leaves its component, so what remains has no cycle.
//
// A connection to anything else (a frame, a port end: an object that holds no connected
// side) is never on a cycle; in the usual document nothing but that chain-of-owners walk is
// done.
#include "model/connection_cycles.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/joint_side.hpp"

namespace tavex {

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// Object -> its number in the graph, by open addressing: the few lookups per side cost a
// probe or two, without an allocation per entry.
class object_numbers {
 public:
  std::uint32_t find(const tavex_base* object) const {
    if (slots_.empty()) return none;
    for (std::size_t at = home(object);; at = (at + 1) & mask()) {
      if (slots_[at].object == object) return slots_[at].number;
      if (slots_[at].object == nullptr) return none;
    }
  }
  void insert(const tavex_base* object, std::uint32_t number) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::size_t at = home(object);
    while (slots_[at].object != nullptr) at = (at + 1) & mask();
    slots_[at] = {object, number};
    ++count_;
  }

 private:
  struct slot {
    const tavex_base* object = nullptr;
    std::uint32_t number = none;
  };
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(const tavex_base* object) const {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    return static_cast<std::size_t>((bits >> 3) * 0x9e3779b97f4a7c15ULL >> 20) & mask();
  }
  void grow() {
    std::vector<slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    count_ = 0;
    for (const slot& s : old) {
      if (s.object != nullptr) insert(s.object, s.number);
    }
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
};

class connection_graph {
 public:
  // Adds the side and those of its owners not met before; returns the side's number.
  std::uint32_t add_with_owners(const JointSide* side) {
    chain_.clear();
    std::uint32_t above = none;
    for (const tavex_base* p = side; p != nullptr; p = p->parent) {
      above = numbers_.find(p);
      if (above != none) break;
      chain_.push_back(p);
    }
    // Owners are numbered before what they own.
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      const auto number = static_cast<std::uint32_t>(owner_.size());
      owner_.push_back(above);
      numbers_.insert(*it, number);
      above = number;
    }
    return above;
  }

  std::uint32_t number_of(const tavex_base* object) const { return numbers_.find(object); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(owner_.size()); }

  // The component of every object, given the connections as (side, target) numbers.
  std::vector<std::uint32_t> components(
      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& connections) const {
    const std::uint32_t n = size();
    // The links out of each object, side by side: first[i] to first[i + 1].
    std::vector<std::uint32_t> first(n + 1, 0), links;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (owner_[i] != none) ++first[owner_[i] + 1];
    }
    for (const auto& [side, target] : connections) ++first[side + 1];
    for (std::uint32_t i = 0; i < n; ++i) first[i + 1] += first[i];
    links.resize(first[n]);
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (owner_[i] != none) links[fill[owner_[i]]++] = i;
    }
    for (const auto& [side, target] : connections) links[fill[side]++] = target;

    // Tarjan's algorithm with a stack of its own, so depth costs no call stack.
    std::vector<std::uint32_t> order(n, none), low(n), component(n, none), open;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk;  // object, next link
    std::uint32_t counter = 0, components = 0;
    auto enter = [&](std::uint32_t v) {
      order[v] = low[v] = counter++;
      open.push_back(v);
      walk.emplace_back(v, first[v]);
    };
    for (std::uint32_t start = 0; start < n; ++start) {
      if (order[start] != none) continue;
      enter(start);
      while (!walk.empty()) {
        const std::uint32_t v = walk.back().first;
        if (walk.back().second != first[v + 1]) {
          const std::uint32_t w = links[walk.back().second++];
          if (order[w] == none) {
            enter(w);
          } else if (component[w] == none) {
            low[v] = std::min(low[v], order[w]);  // still open: part of v's component
          }
          continue;
        }
        walk.pop_back();
        if (!walk.empty()) {
          const std::uint32_t up = walk.back().first;
          low[up] = std::min(low[up], low[v]);
        }
        if (low[v] == order[v]) {
          std::uint32_t w;
          do {
            w = open.back();
            open.pop_back();
            component[w] = components;
          } while (w != v);
          ++components;
        }
      }
    }
    return component;
  }

 private:
  object_numbers numbers_;
  std::vector<std::uint32_t> owner_;  // number of the owner, or none
  std::vector<const tavex_base*> chain_;
};

// A side as the reader gives it to the check: its tavex_base.
JointSide* side_of(void* side) {
  return static_cast<JointSide*>(static_cast<tavex_base*>(side));
}

void drop(JointSide* side) {
  tavex_base* old = side->connection;
  side->connection = nullptr;
  tavex_base::release(old);
}

}  // namespace

void drop_connection_cycles(std::span<void* const> sides, std::span<bool> undone) {
  try {
    connection_graph graph;
    std::vector<std::uint32_t> side_numbers;
    side_numbers.reserve(sides.size());
    for (void* s : sides) {
      const auto* side = side_of(s);
      side_numbers.push_back(side->connection != nullptr ? graph.add_with_owners(side) : none);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> connections;
    std::vector<std::size_t> connected;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (side_numbers[i] == none) continue;
      auto* side = side_of(sides[i]);
      const std::uint32_t target = graph.number_of(side->connection);
      if (target == none) continue;
      connections.emplace_back(side_numbers[i], target);
      connected.push_back(i);
    }
    if (connections.empty()) return;
    const std::vector<std::uint32_t> component = graph.components(connections);
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const auto [side, target] = connections[i];
      if (component[side] == component[target] && target <= side) {
        drop(side_of(sides[connected[i]]));
        undone[connected[i]] = true;
      }
    }
  } catch (...) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (side_of(sides[i])->connection != nullptr) undone[i] = true;
      drop(side_of(sides[i]));
    }
    throw;
  }
}

}  // namespace tavex
