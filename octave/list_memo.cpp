// The memo of lists read last.
#include "list_memo.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tavex_octave {

// Keeps recently read property lists in a bounded memo, ordered from least to most recently used.
// A read returns the stored snapshot or fetches and stores a new one, and the forget calls drop
// entries by owner or by topmost object. A stored list is not refetched, so a changed one must be
// forgotten first.
const KDInterface* model_of(const KDInterface* handle) {
  while (handle != nullptr && handle->above() != nullptr) handle = handle->above();
  return handle;
}

Snapshot ListMemo::read(const vornel::Ref& owner, const std::string& property) {
  for (std::size_t i = entries_.size(); i-- > 0;) {
    const ListSnapshot& list = *entries_[i].list;
    if (list.owner == owner && list.property == property) {
      // Moves the hit to the back: with A B C D and i = 1, the order becomes A C D B.
      std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(i),
                  entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries_.end());
      return entries_.back().list;
    }
  }
  const vornel::Value value = vornel::get(owner, property);
  auto list = std::make_shared<ListSnapshot>();
  list->owner = owner;
  list->property = property;
  // Any other kind of value is remembered as an empty list.
  if (value.kind() == vornel::ValueKind::handles) list->elements = value.as_handles();
  if (entries_.size() == capacity) entries_.erase(entries_.begin());
  // The topmost object is recorded now; later moves of the owner don't update it.
  entries_.push_back(Entry{list, model_of(owner.get())});
  return list;
}

void ListMemo::forget_owner(const KDInterface* owner) {
  forget([&](const Entry& entry) { return entry.list->owner.get() == owner; });
}

void ListMemo::forget_model(const KDInterface* model) {
  forget([&](const Entry& entry) { return entry.model == model; });
}

void ListMemo::clear() {
  forget([](const Entry&) { return true; });
}

template <typename Gone>
void ListMemo::forget(Gone gone) {
  // Out of the memo first, let go afterwards: giving references back runs module code.
  std::vector<Entry> leaving;
  // Stable, so the kept entries stay in order of use.
  auto kept = std::stable_partition(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return !gone(entry); });
  std::move(kept, entries_.end(), std::back_inserter(leaving));
  entries_.erase(kept, entries_.end());
}

ListMemo& list_memo() {
  // Never deleted, so no references are given back during static destruction.
  static auto* memo = new ListMemo;
  return *memo;
}

}  // namespace tavex_octave
