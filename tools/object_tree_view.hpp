// An object and everything it holds as the lines of an indented tree, as 'tavex show'
// prints a model: one line per object with its class, name and a summary (a body's mass and
// frames, a joint's primitives, a port's ends), and a joint's sides with the paths they
// connect to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/path_finder.hpp"
#include "runtime/runtime.hpp"

namespace tavex::tool {

class object_tree_view {
 public:
  // Connections are named by their paths from root.
  explicit object_tree_view(const vornel::Ref& root) : paths_(root) {}

  // Hands each line for object and what it holds to `line`, without its line end and as the
  // file gives the texts (the caller shows them in display form), the first indented by
  // `depth` steps of two spaces and labelled with `label` when it is not empty. Each
  // object's line comes before those of what it holds, by a stack of its own: models nest
  // deeper than a thread's stack would take.
  void show(const vornel::Ref& object, const std::function<void(const std::string&)>& line,
            int depth = 0, const std::string& label = "");

 private:
  struct part {
    vornel::Ref object;
    std::string label;
    int depth;
  };
  void object(const vornel::Ref& object, const std::string& label, int depth,
              std::vector<part>& parts, const std::function<void(const std::string&)>& line);
  void side(const vornel::Ref& joint, const char* which, int depth,
            const std::function<void(const std::string&)>& line);

  frontend::path_finder paths_;
};

}  // namespace tavex::tool
