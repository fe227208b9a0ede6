// "Did you mean": the known word a mistyped one most likely stands for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavex::frontend {

// The candidate closest to word: the only one it begins, else the one fewest edits away
// (insertions, deletions, substitutions and swaps of neighbours), if that is close enough
// to be a slip rather than another word. Nothing when no candidate is.
std::optional<std::string> closest_word(std::string_view word,
                                        std::span<const std::string> candidates);

// "; did you mean 'X'?" for the closest candidate, or "" when there is none.
std::string did_you_mean(std::string_view word, std::span<const std::string> candidates);

}  // namespace tavex::frontend
