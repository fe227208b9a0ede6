/*
 * Picks the known word nearest to a mistyped one and phrases it as a question to append to an
 * error message. closest_word first looks for a single candidate that the word begins, and only
 * when there is none or several does it rank them all by edit_distance. did_you_mean turns its
 * answer into text.
 */
#include "suggestion.hpp"

#include <algorithm>
#include <vector>

#include "runtime/quoted.hpp"

namespace tavex::frontend {

namespace {

// Optimal string alignment distance: Levenshtein's edits plus the swap of two neighbours,
// the commonest slip of the keyboard.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * columns);
  // at(i, j) is the distance between the first i letters of a and the first j of b, so row 0 and
  // column 0 are pure insertions or deletions.
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // "teh" against "the" costs 1 here; two substitutions would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string> closest_word(std::string_view word,
                                        std::span<const std::string> candidates) {
  // An empty word would begin every non-empty candidate.
  if (word.empty()) return std::nullopt;
  const std::string* prefixed = nullptr;
  int prefix_count = 0;
  for (const std::string& candidate : candidates) {
    if (candidate.size() > word.size() && candidate.compare(0, word.size(), word) == 0) {
      prefixed = &candidate;
      ++prefix_count;
    }
  }
  if (prefix_count == 1) return *prefixed;
  // A third of the word's letters may be wrong, and at least one.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  const std::string* best = nullptr;
  // Starting one above the limit lets only distances within it win: a word of 7 letters allows 2.
  // On a tie the earlier candidate stays.
  std::size_t best_distance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (distance < best_distance) {
      best = &candidate;
      best_distance = distance;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::string did_you_mean(std::string_view word, std::span<const std::string> candidates) {
  const std::optional<std::string> closest = closest_word(word, candidates);
  return closest ? "; did you mean " + vornel::quoted(*closest) + "?" : std::string();
}

}  // namespace tavex::frontend
