// Brief forms of host values, for display.
#include "summary.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "frontend/property.hpp"
#include "runtime/quoted.hpp"

namespace tavex_octave {

namespace {

constexpr std::size_t longest_text = 60;  // characters shown of a text before "..."
constexpr std::size_t longest_list = 4;   // elements whose classes a list shows

// %g keeps six significant digits, so 0.1234567 shows as 0.123457; the result is far shorter than
// the buffer.
std::string number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

// A text as a summary shows it: its start, its line ends and tabs visible.
constexpr vornel::quoting shown_text{'"', false, vornel::quoting::controls::readable, longest_text};

// Complex and non-double matrices are answered by shape alone, so the code below reads only real
// doubles. Up to nine elements are written out, which lets a 3x3 matrix show in full; an empty one
// gives its shape, such as [0x0 double].
std::string brief_matrix(const vornel::Matrix& m) {
  const std::string shape = std::to_string(m.rows) + "x" + std::to_string(m.columns);
  if (!m.imag.empty()) return "[" + shape + " complex]";
  if (m.class_id != vnDOUBLE_CLASS) return "[" + shape + " matrix]";
  if (m.real.size() == 1) return number(m.real[0]);
  if (m.real.empty() || m.real.size() > 9) return "[" + shape + " double]";
  std::string out = "[";
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.columns; ++c) {
      // Elements are stored column by column: in a 2x3 matrix, row 1 of column 2 (from 0) is at 2
      // * 2 + 1 = 5. Stored 1, 3, 2, 4 as 2x2 reads [1 2; 3 4].
      out += (c == 0 ? (r == 0 ? "" : "; ") : " ") +
             number(m.real[static_cast<std::size_t>(c) * m.rows + r]);
    }
  }
  return out + "]";
}

std::string brief_list(const std::vector<vornel::Ref>& handles) {
  if (handles.empty()) return "{} (empty list)";
  std::string out = "{1x" + std::to_string(handles.size()) + " list";
  // Two bodies give {1x2 list: Body, Body}; five elements give just {1x5 list}.
  if (handles.size() <= longest_list) {
    for (std::size_t i = 0; i < handles.size(); ++i) {
      out += (i == 0 ? ": " : ", ") + vornel::class_name(handles[i].class_of());
    }
  }
  return out + "}";
}

std::string brief(const vornel::Value& value) {
  switch (value.kind()) {
    case vornel::ValueKind::empty:
      return "[]";
    case vornel::ValueKind::matrix:
      return brief_matrix(value.as_matrix());
    case vornel::ValueKind::text:
      return vornel::quoted(value.as_text(), shown_text);
    case vornel::ValueKind::handle:
      // A null handle shows like an empty value, and object_text is not asked about it.
      return value.as_handle() ? "<" + object_text(value.as_handle()) + ">" : "[]";
    case vornel::ValueKind::handles:
      return brief_list(value.as_handles());
  }
  return "?";
}

}  // namespace

std::string list_summary(const std::vector<vornel::Ref>& elements, const std::string& indent) {
  constexpr std::size_t shown = 20;  // elements listed before the rest is counted
  std::string out;
  // Digits of the full count. No index has more, so the unsigned subtraction below cannot wrap;
  // with 12 elements, {2} gets two spaces after it and {12} one, which lines up the texts.
  const std::size_t width = std::to_string(elements.size()).size();
  for (std::size_t i = 0; i < elements.size() && i < shown; ++i) {
    const std::string index = std::to_string(i + 1);
    out += indent + "{" + index + "}" + std::string(width - index.size() + 1, ' ') +
           object_text(elements[i]) + "\n";
  }
  // For 25 elements, 20 lines are followed by "... and 5 more".
  if (elements.size() > shown) {
    out += indent + "... and " + std::to_string(elements.size() - shown) + " more\n";
  }
  return out;
}

std::string summary(const vornel::Ref& object, const std::string& octave_class) {
  const KDClass* cls = object.class_of();
  const std::vector<std::string> names = vornel::property_names(cls);
  std::string out =
      "  " + octave_class + (names.empty() ? " object\n" : " object with properties:\n\n");
  // The longest name sets the width, and shorter names are padded on the left so that the colons
  // line up.
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size());
  for (const std::string& name : names) {
    std::string shown;
    // Caught for each property by itself, so one failed read costs only its own value and the
    // remaining lines still appear.
    try {
      shown = brief(vornel::get(object, name));
    } catch (const std::exception& e) {
      shown = std::string("(cannot be read: ") + e.what() + ")";
    }
    out += "    " + std::string(width - name.size(), ' ') + name + ": " + shown + "\n";
  }
  const std::vector<std::string> methods = vornel::method_names(cls);
  if (!methods.empty()) {
    out += "\n  methods:";
    for (std::size_t i = 0; i < methods.size(); ++i) out += (i == 0 ? " " : ", ") + methods[i];
    out += "\n";
  }
  return out;
}

}  // namespace tavex_octave
