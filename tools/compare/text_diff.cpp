#include "tools/compare/text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavex::tool {

namespace {

// The lines of a text, each with its line end; the last may have none.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

enum class step : std::uint8_t { same, removed, added };

// Beyond this many removed and added lines between the common start and end, the middle is
// shown as removed and added whole: the search would cost time and memory growing with the
// square of that number, and such a diff is read as a replacement anyway.
constexpr std::int64_t most_edits = 2000;

// The shortest edit script from a to b (Myers' greedy search, keeping each round's
// furthest reaches to walk back), appended to `steps`; or, beyond most_edits, a's lines
// removed and b's added.
void shortest_edits(const std::string_view* a, std::int64_t n, const std::string_view* b,
                    std::int64_t m, std::vector<step>& steps) {
  const std::int64_t limit = std::min(n + m, most_edits);
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * limit + 3), 0);
  const std::int64_t offset = limit + 1;
  std::vector<std::vector<std::int64_t>> rounds;  // round d: v[k] for k in [-d, d]
  std::int64_t found = -1;
  for (std::int64_t d = 0; d <= limit && found < 0; ++d) {
    for (std::int64_t k = -d; k <= d; k += 2) {
      std::int64_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                           ? v[offset + k + 1]
                           : v[offset + k - 1] + 1;
      std::int64_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) found = d;
    }
    rounds.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
  }
  if (found < 0) {
    steps.insert(steps.end(), static_cast<std::size_t>(n), step::removed);
    steps.insert(steps.end(), static_cast<std::size_t>(m), step::added);
    return;
  }
  std::vector<step> backwards;
  std::int64_t x = n, y = m;
  for (std::int64_t d = found; d > 0; --d) {
    const std::vector<std::int64_t>& before = rounds[static_cast<std::size_t>(d - 1)];
    auto reach = [&](std::int64_t k) { return before[static_cast<std::size_t>(k + d - 1)]; };
    const std::int64_t k = x - y;
    const bool down = k == -d || (k != d && reach(k - 1) < reach(k + 1));
    const std::int64_t previous_k = down ? k + 1 : k - 1;
    const std::int64_t previous_x = reach(previous_k);
    const std::int64_t previous_y = previous_x - previous_k;
    while (x > previous_x && y > previous_y) {
      backwards.push_back(step::same);
      --x, --y;
    }
    backwards.push_back(down ? step::added : step::removed);
    x = previous_x;
    y = previous_y;
  }
  backwards.insert(backwards.end(), static_cast<std::size_t>(x), step::same);
  steps.insert(steps.end(), backwards.rbegin(), backwards.rend());
}

// A line as printed after its mark: with one LF at its end, and a note when the text ends
// without one.
void append_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  const bool ended = !line.empty() && line.back() == '\n';
  if (ended) line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  out.append(line);
  out += '\n';
  if (!ended) out += "\\ No newline at end of file\n";
}

// "START,COUNT" of a hunk's lines in one text, as diff -u writes it.
std::string range_text(std::size_t start, std::size_t count) {
  if (count == 0) return std::to_string(start) + ",0";
  return std::to_string(start + 1) + (count == 1 ? "" : "," + std::to_string(count));
}

}  // namespace

std::string unified_diff(std::string_view before, std::string_view after,
                         const std::string& label_before, const std::string& label_after,
                         std::size_t context) {
  const std::vector<std::string_view> a = lines_of(before), b = lines_of(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  if (head == a.size() && head == b.size()) return {};
  std::vector<step> steps(head, step::same);
  shortest_edits(a.data() + head, static_cast<std::int64_t>(a.size() - head - tail),
                 b.data() + head, static_cast<std::int64_t>(b.size() - head - tail), steps);
  steps.insert(steps.end(), tail, step::same);

  // Where each step stands in the two texts.
  std::vector<std::size_t> at_a(steps.size() + 1), at_b(steps.size() + 1);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    at_a[i + 1] = at_a[i] + (steps[i] != step::added ? 1 : 0);
    at_b[i + 1] = at_b[i] + (steps[i] != step::removed ? 1 : 0);
  }
  std::string out = "--- " + label_before + "\n+++ " + label_after + "\n";
  std::size_t i = 0;
  while (i < steps.size()) {
    while (i < steps.size() && steps[i] == step::same) ++i;
    if (i == steps.size()) break;
    // A hunk: this change and every next one fewer than 2 * context same lines away.
    const std::size_t first = i >= context ? i - context : 0;
    std::size_t last = i;  // one past the last change in the hunk
    std::size_t j = i;
    while (j < steps.size()) {
      if (steps[j] != step::same) {
        last = ++j;
        continue;
      }
      std::size_t same = j;
      while (same < steps.size() && steps[same] == step::same) ++same;
      if (same == steps.size() || same - j > 2 * context) break;
      j = same;
    }
    const std::size_t end = std::min(steps.size(), last + context);
    out += "@@ -" + range_text(at_a[first], at_a[end] - at_a[first]) + " +" +
           range_text(at_b[first], at_b[end] - at_b[first]) + " @@\n";
    for (std::size_t k = first; k < end; ++k) {
      switch (steps[k]) {
        case step::same:
          append_line(out, ' ', a[at_a[k]]);
          break;
        case step::removed:
          append_line(out, '-', a[at_a[k]]);
          break;
        case step::added:
          append_line(out, '+', b[at_b[k]]);
          break;
      }
    }
    i = end;
  }
  return out;
}

}  // namespace tavex::tool
