// The findings of one file, kept compactly: a finding is a record of a few words (its place,
// level and name, and numbers for its texts), and each text is stored once however many
// findings in a row share it (a million empty elements of one body say one thing a million
// times). A finding whose texts will not be shown (a warning under -q) keeps none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/check/diagnostic.hpp"

namespace tavex::tool {

class finding_list {
 public:
  finding_list() = default;
  // A list of one finding.
  finding_list(const diagnostic& d) { add(d); }  // NOLINT(google-explicit-constructor)
  // Adds a finding; name is one of the warning names (a constant) or null.
  void add(const diagnostic& d);
  void add(severity level, const char* name, text_position at, std::string_view path = {},
           std::string_view message = {}, std::string_view hint = {});
  // Moves the findings of `other` behind these.
  void append(const finding_list& other);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  severity level(std::size_t i) const { return entries_[i].level; }
  // The warning's name, empty for none.
  std::string_view name(std::size_t i) const {
    return entries_[i].name != nullptr ? entries_[i].name : "";
  }
  std::string_view path(std::size_t i) const { return text(entries_[i].path); }
  // The finding as a whole, texts and all.
  diagnostic operator[](std::size_t i) const;
  // Sets the hint of finding i.
  void set_hint(std::size_t i, std::string_view hint) { entries_[i].hint = keep(hint); }

  // Puts the findings in the order of their places, those of no place last, findings of one
  // place in the order they came.
  void sort_by_place();

 private:
  struct entry {
    text_position at;
    const char* name;
    std::uint32_t path, message, hint;
    severity level;
  };
  // The number of a text kept: the last one kept again when it is the same.
  std::uint32_t keep(std::string_view text);
  std::string_view text(std::uint32_t number) const {
    return {chars_.data() + ends_[number], ends_[number + 1] - ends_[number]};
  }

  std::vector<entry> entries_;
  std::vector<char> chars_;
  // Text n runs from ends_[n] to ends_[n + 1]; text 0 is the empty one.
  std::vector<std::size_t> ends_ = {0, 0};
  // The last few texts kept, by a hash of their bytes, to find a repeated one.
  static constexpr std::size_t recent_slots = 256;
  std::vector<std::uint32_t> recent_ = std::vector<std::uint32_t>(recent_slots, 0);
};

}  // namespace tavex::tool
