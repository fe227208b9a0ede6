/*
 * Stores each finding as a small record whose texts are numbers into one shared character buffer,
 * and builds a full diagnostic only when asked. Both ways of adding, and appending another list,
 * pass their texts through the same step, which reuses a recently kept equal text.
 */
#include "tools/check/finding_list.hpp"

#include <algorithm>
#include <functional>
#include <string>

namespace tavex::tool {

void finding_list::add(const diagnostic& d) {
  const char* name = nullptr;
  if (!d.name.empty()) {
    // The record holds only a pointer, so the name is swapped for the constant it equals; a name
    // not in the list becomes null and reads back as empty.
    for (const warning_kind& kind : warning_kinds()) {
      if (d.name == kind.name) name = kind.name;
    }
  }
  add(d.level, name, d.at, d.path, d.message, d.hint);
}

void finding_list::add(severity level, const char* name, text_position at, std::string_view path,
                       std::string_view message, std::string_view hint) {
  entries_.push_back({at, name, keep(path), keep(message), keep(hint), level});
}

void finding_list::append(const finding_list& other) {
  for (std::size_t i = 0; i < other.size(); ++i) {
    const entry& e = other.entries_[i];
    // Text numbers count within their own list, so each text is kept anew here.
    entries_.push_back({e.at, e.name, keep(other.text(e.path)), keep(other.text(e.message)),
                        keep(other.text(e.hint)), e.level});
  }
}

std::uint32_t finding_list::keep(std::string_view text) {
  if (text.empty()) return 0;
  std::uint32_t& slot = recent_[std::hash<std::string_view>{}(text) % recent_slots];
  // Slot 0 means unused. Different texts can share a slot, so the bytes are compared; a collision
  // merely stores a text again.
  if (slot != 0 && this->text(slot) == text) return slot;
  chars_.insert(chars_.end(), text.begin(), text.end());
  ends_.push_back(chars_.size());
  // The first text "abc" makes ends_ {0, 0, 3}, so its number is 3 - 2 = 1.
  slot = static_cast<std::uint32_t>(ends_.size() - 2);
  return slot;
}

diagnostic finding_list::operator[](std::size_t i) const {
  const entry& e = entries_[i];
  diagnostic d;
  d.level = e.level;
  d.name = e.name != nullptr ? e.name : "";
  d.at = e.at;
  d.path = text(e.path);
  d.message = text(e.message);
  d.hint = text(e.hint);
  return d;
}

void finding_list::sort_by_place() {
  std::stable_sort(entries_.begin(), entries_.end(), [](const entry& a, const entry& b) {
    auto key = [](const entry& e) {
      return std::pair(e.at.line == 0 ? UINT32_MAX : e.at.line, e.at.column);
    };
    return key(a) < key(b);
  });
}

}  // namespace tavex::tool
