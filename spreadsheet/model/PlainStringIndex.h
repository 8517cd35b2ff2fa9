// The shared string table's plain entries by their texts: open addressing
// over one flat array of entry numbers, each beside 32 bits of its text's
// hash, so that an addition allocates nothing of its own, a probe compares
// a text only where the bits agree, and growing hashes no text again.  The
// texts stay with the table; a lookup is told how to read entry i's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace sheet {

class PlainStringIndex {
 public:
  // The entry already held for `text`, else `index`, which is then held
  // for it.  `hash` is the text's (KeyedTextHash); `textOf(i)` answers
  // entry i's text for every entry held.
  template <typename TextOf>
  std::size_t FindOrAdd(std::u16string_view text, std::uint64_t hash, std::size_t index, const TextOf& textOf);
  void Clear();

 private:
  static constexpr std::uint32_t kFree = UINT32_MAX;
  struct Slot {
    std::uint32_t entry = kFree;
    std::uint32_t hash = 0;
  };
  void Grow();
  void Place(Slot slot);

  std::vector<Slot> slots_;
  std::size_t held_ = 0;
};

template <typename TextOf>
std::size_t PlainStringIndex::FindOrAdd(std::u16string_view text, std::uint64_t hash, std::size_t index,
                                        const TextOf& textOf) {
  // At most half full, so that a probe soon meets a free slot.
  if (2 * (held_ + 1) > slots_.size()) Grow();
  const auto bits = static_cast<std::uint32_t>(hash);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = bits & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.entry == kFree) {
      slot = Slot{static_cast<std::uint32_t>(index), bits};
      ++held_;
      return index;
    }
    if (slot.hash == bits && textOf(slot.entry) == text) return slot.entry;
  }
}

inline void PlainStringIndex::Clear() {
  slots_.clear();
  held_ = 0;
}

// The slots double, and each held entry goes by the hash bits it keeps.
inline void PlainStringIndex::Grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : 2 * slots_.size()));
  for (const Slot& slot : old) {
    if (slot.entry != kFree) Place(slot);
  }
}

inline void PlainStringIndex::Place(Slot slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.hash & mask;
  while (slots_[at].entry != kFree) at = (at + 1) & mask;
  slots_[at] = slot;
}

}  // namespace sheet
