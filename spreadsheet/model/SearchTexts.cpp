#include "SearchTexts.h"

namespace sheet {

namespace {

// Below this much garbage a store is not worth copying.
constexpr std::size_t kMinGarbageToCompact = std::size_t{1} << 16;

}  // namespace

SearchTexts::SearchTexts(std::size_t maxUnits) : maxUnits_(maxUnits) {}

SearchTexts::Slot SearchTexts::AddSlot() {
  for (Store& store : stores_) store.spans.emplace_back();
  return static_cast<Slot>(stores_[0].spans.size() - 1);
}

SearchTexts::Text SearchTexts::Keep(Store& store, Slot slot, std::size_t start, bool content) {
  Span& span = store.spans[slot];
  if (!content) {
    span.length = kNoContent;
    return std::nullopt;
  }
  if (store.units.size() > maxUnits_) return KeepBeyondLimit(store, slot, start);
  span = Span{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(store.units.size() - start)};
  return std::u16string_view(store.units.data() + span.offset, span.length);
}

// A full store is cleared only when a quarter of it is garbage: cleared
// for every text, a full store was copied whole at each cell written.
SearchTexts::Text SearchTexts::KeepBeyondLimit(Store& store, Slot slot, std::size_t start) {
  std::u16string text = store.units.substr(start);
  store.units.resize(start);
  if (!Fits(store, text.size()) && store.garbage > 0 && store.garbage * 4 >= store.units.size()) Compact(store);
  if (!Fits(store, text.size())) {
    unkept_ = std::move(text);
    return unkept_;
  }
  const std::size_t offset = store.units.size();
  store.units += text;
  return Keep(store, slot, offset, true);
}

void SearchTexts::Forget(Slot slot) {
  for (Store& store : stores_) {
    Span& span = store.spans[slot];
    if (span.length != kUnknown && span.length != kNoContent) store.garbage += span.length;
    span = Span{};
    if (WorthCompacting(store)) Compact(store);
  }
}

// Clearing walks every slot: the garbage it clears pays for that only when
// it is as much as a unit for each slot.  A store that keeps only the few
// texts a search needs, each forgotten once its cell is replaced, was
// otherwise cleared again after every few thousand cells.
bool SearchTexts::WorthCompacting(const Store& store) {
  return store.garbage >= kMinGarbageToCompact && store.garbage > store.units.size() / 2 &&
         store.garbage >= store.spans.size();
}

// The kept texts copied together in slot order, without the forgotten ones.
void SearchTexts::Compact(Store& store) {
  std::u16string kept;
  kept.reserve(store.units.size() - store.garbage);
  for (Span& span : store.spans) {
    if (span.length == kUnknown || span.length == kNoContent) continue;
    const std::uint32_t offset = static_cast<std::uint32_t>(kept.size());
    kept.append(store.units, span.offset, span.length);
    span.offset = offset;
  }
  store.units = std::move(kept);
  store.garbage = 0;
}

}  // namespace sheet
