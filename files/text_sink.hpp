// A text handed out in parts as it is made, to whoever takes it (a file being written, a
// string): the one way text leaves the document writer and enters a file.
#pragma once

#include <functional>
#include <string_view>

namespace tavex {

// Takes the next part of a text; gives 0, or the errno of a failure, after which the text is
// not wanted any more and whoever produces it stops.
using text_sink = std::function<int(std::string_view part)>;

}  // namespace tavex
