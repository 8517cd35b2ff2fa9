// The texts that Find compares, kept for a worksheet from one search to the
// next.  Making a cell's displayed text (its value read from the XML, looked
// up among the shared strings and put through its number format) costs far
// more than matching it, and the search step searches every cell of a sheet
// again for each row of a translation table.
//
// A cell is known by a slot of its own, handed out in the order the sheet
// indexes its cells, which stays the cell's while new cells are added around
// it.  A kept text is forgotten when what the cell shows may have changed,
// and made again when it is next asked for.  Nothing else can change it: the
// workbook's date system and number formats stay as they were read (a
// format change gives the cell another, appended cell format).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

class SearchTexts {
 public:
  // Where Find looks: the text each cell displays, or its formula.
  enum class Kind : std::uint8_t { Shown, Formula };
  using Slot = std::uint32_t;
  // A cell's text for the search, until the next call; nothing for a cell
  // without content, which is never a candidate.
  using Text = std::optional<std::u16string_view>;

  // How many units of text the texts of one kind may hold together: beyond
  // that (a sheet whose cells show huge texts) the remaining cells' texts
  // are made anew at each visit instead of growing without bound.
  static constexpr std::size_t kMaxUnits = std::size_t{1} << 25;

  // `maxUnits` at most kMaxUnits.
  explicit SearchTexts(std::size_t maxUnits = kMaxUnits);

  Slot AddSlot();

  // The slot's kept text, or, when none is kept, the one `make` appends
  // to the string it is given (answering false, having appended nothing,
  // for a cell without content).  The text is made in its place among the
  // others: a string of its own for each text cost more than making it.
  template <typename Make>
  Text Get(Kind kind, Slot slot, Make&& make) {
    Store& store = stores_[static_cast<std::size_t>(kind)];
    const Span span = store.spans[slot];
    if (span.length == kNoContent) return std::nullopt;
    if (span.length != kUnknown) return std::u16string_view(store.units.data() + span.offset, span.length);
    const std::size_t start = store.units.size();
    bool content = false;
    try {
      content = make(store.units);
    } catch (...) {
      store.units.resize(start);
      throw;
    }
    return Keep(store, slot, start, content);
  }

  void Forget(Slot slot);
  // The units of the texts of one kind kept now.
  std::size_t UnitsKept(Kind kind) const {
    const Store& store = stores_[static_cast<std::size_t>(kind)];
    return store.units.size() - store.garbage;
  }

 private:
  static constexpr std::uint32_t kUnknown = UINT32_MAX;
  static constexpr std::uint32_t kNoContent = UINT32_MAX - 1;
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = kUnknown;
  };
  // The texts of one kind one after the other; those of forgotten texts stay
  // as garbage until they make up half of it (see WorthCompacting).
  struct Store {
    std::u16string units;
    std::vector<Span> spans;  // by slot
    std::size_t garbage = 0;
  };

  // Keeps the text made at the end of the store from `start` on.
  Text Keep(Store& store, Slot slot, std::size_t start, bool content);
  Text KeepBeyondLimit(Store& store, Slot slot, std::size_t start);
  static bool WorthCompacting(const Store& store);
  static void Compact(Store& store);
  bool Fits(const Store& store, std::size_t length) const { return length <= maxUnits_ - store.units.size(); }

  std::size_t maxUnits_;
  std::array<Store, 2> stores_;
  std::u16string unkept_;  // the last text that was too large to keep
};

}  // namespace sheet
