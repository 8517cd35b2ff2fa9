/*
 * Lists each cell under the hashed lists of its text's three-unit sequences. While keys arrive
 * ascending, a cell is only noted: noted_ takes each sequence's list, notedCells_ where the cell's
 * run ends, and ends_ the count per list. The first Candidates call, or the first out-of-order
 * Add, runs Place, which lays every list out in keys_. Later Adds go into Grown entries, which
 * Candidates merges into a list only when that list is the rarest a pattern reaches.
 */
#include "TrigramIndex.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "text/UpperCase.h"

namespace sheet {

namespace {

constexpr std::size_t kSequenceLength = 3;
constexpr std::size_t kFewestLists = 256;
constexpr std::size_t kMostLists = std::size_t{1} << 16;
// ListId is 16 bits, so the highest list number, 65 535, must fit.
static_assert(kMostLists - 1 <= std::numeric_limits<std::uint16_t>::max());

template <typename T>
void Release(std::vector<T>& values) {
  std::vector<T>().swap(values);
}

constexpr TrigramIndex::Key kNoCell = ~TrigramIndex::Key{0};

// Sorts the tail added after `ordered`, merges it into the sorted head and drops repeats: {2, 5,
// 3, 5} with ordered 2 gives {2, 3, 5}.
void Order(std::vector<TrigramIndex::Key>& cells, std::size_t ordered) {
  if (ordered == cells.size()) return;
  const auto middle = cells.begin() + static_cast<std::ptrdiff_t>(ordered);
  std::sort(middle, cells.end());
  std::inplace_merge(cells.begin(), middle, cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

}  // namespace

// About two cells a list: a small sheet's index stays small.
TrigramIndex::TrigramIndex(std::size_t cells) {
  // For 1000 cells, 1000 / 2 + 1 = 501 rounds up to 512, inside the clamp. 512 is 2^9, so
  // listShift_ is 23 and a list number is the top nine bits of the 32-bit hash.
  const std::size_t lists = std::clamp(std::bit_ceil(cells / 2 + 1), kFewestLists, kMostLists);
  listShift_ = 32u - static_cast<unsigned>(std::countr_zero(lists));
  starts_.assign(lists, 0);
  ends_.assign(lists, 0);
}

void TrigramIndex::Add(CellPos pos, std::u16string_view text) { AddUnits(pos, text); }

void TrigramIndex::Add(CellPos pos, std::string_view ascii) { AddUnits(pos, ascii); }

const std::uint8_t* TrigramIndex::ByteCodes() {
  static const std::array<std::uint8_t, 256> kCodes = [] {
    const char16_t* upper = UpperCaseTable();
    std::array<std::uint8_t, 256> codes{};
    for (std::size_t byte = 0; byte < codes.size(); ++byte) codes[byte] = static_cast<std::uint8_t>(CodeOf(upper[byte]));
    return codes;
  }();
  return kCodes.data();
}

// A byte's code is looked up, as most texts are bytes; a unit's is worked
// out.
template <typename Unit, typename OfList>
void TrigramIndex::ForEachList(std::basic_string_view<Unit> text, OfList list) const {
  const char16_t* upper = UpperCaseTable();
  const std::uint8_t* byteCodes = sizeof(Unit) == 1 ? ByteCodes() : nullptr;
  const auto codeOf = [upper, byteCodes](Unit unit) -> std::uint32_t {
    if constexpr (sizeof(Unit) == 1) {
      return byteCodes[static_cast<unsigned char>(unit)];
    } else {
      return CodeOf(upper[unit]);
    }
  };
  // Kept here: the lists' counts, written on the way, could be the field.
  const unsigned shift = listShift_;
  // Needs at least three units, which AddUnits checks. The first two codes are shifted in ahead,
  // each step adds one, and ListIn keeps only the last eighteen bits.
  std::uint32_t codes = (codeOf(text[0]) << 6) | codeOf(text[1]);
  const Unit* units = text.data() + (kSequenceLength - 1);
  const std::size_t sequences = text.size() - (kSequenceLength - 1);
  for (std::size_t at = 0; at < sequences; ++at) {
    codes = (codes << 6) | codeOf(units[at]);
    list(at, ListIn(codes, shift));
  }
}

template <typename Unit>
void TrigramIndex::AddUnits(CellPos pos, std::basic_string_view<Unit> text) {
  if (text.size() < kSequenceLength) return;
  const Key key = KeyOf(pos);
  if (!placed_) {
    // Noted only while every cell comes after the last: the stretches are
    // then in order as they are filled.
    const bool after = notedCells_.empty() || notedCells_.back().key < key;
    // The same cell again extends its own run. A cell before the last one ends the noting, and the
    // index is placed so that the cell can go aside.
    if (after || notedCells_.back().key == key) {
      if (after) notedCells_.push_back(NotedCell{key, notedSize_});
      const std::size_t sequences = text.size() - (kSequenceLength - 1);
      ListId* const out = NoteRoom(sequences);
      std::uint32_t* const counts = ends_.data();
      ForEachList(text, [out, counts](std::size_t at, ListId list) {
        ++counts[list];
        out[at] = list;
      });
      notedSize_ += sequences;
      notedCells_.back().end = notedSize_;
      return;
    }
    Place();
  }
  ForEachList(text, [&](std::size_t, ListId list) {
    if (grownOf_[list] == 0) {
      grown_.emplace_back();
      grownOf_[list] = static_cast<std::uint32_t>(grown_.size());
    }
    grown_[grownOf_[list] - 1].Add(key);
  });
}

// Doubled, without the units being set before they are written.
TrigramIndex::ListId* TrigramIndex::NoteRoom(std::size_t sequences) {
  if (notedSize_ + sequences > notedRoom_) {
    // Grows to at least what is needed, else to twice the room plus 4096 entries.
    const std::size_t room = std::max(notedSize_ + sequences, 2 * notedRoom_ + 4096);
    // The new array's elements start unset; only the notedSize_ entries already written are
    // copied.
    auto noted = std::make_unique_for_overwrite<ListId[]>(room);
    if (notedSize_ > 0) std::memcpy(noted.get(), noted_.get(), notedSize_ * sizeof(ListId));
    noted_ = std::move(noted);
    notedRoom_ = room;
  }
  return noted_.get() + notedSize_;
}

// A cell's sequences that share a list follow one another in its stretch:
// each is written over the one before when that is the same cell.
void TrigramIndex::Place() {
  const std::size_t lists = starts_.size();
  std::uint32_t total = 0;
  // Counts {2, 0, 3} give starts {0, 3, 4}, ends {1, 4, 5} and 8 keys: each list gets a sentinel
  // slot, then room for its counted sequences.
  for (std::size_t list = 0; list < lists; ++list) {
    const std::uint32_t count = ends_[list];
    starts_[list] = total;
    ends_[list] = total + 1;
    total += 1 + count;
  }
  keys_ = std::make_unique_for_overwrite<Key[]>(total);
  Key* const keys = keys_.get();
  for (const std::uint32_t start : starts_) keys[start] = kNoCell;
  std::uint32_t* const ends = ends_.data();
  const ListId* const noted = noted_.get();
  std::size_t at = 0;
  for (const NotedCell& cell : notedCells_) {
    const Key key = cell.key;
    for (const std::size_t end = cell.end; at < end; ++at) {
      const std::uint32_t to = ends[noted[at]];
      keys[to] = key;
      // The end moves on only when the key differs from the one before it, so a cell's repeats in
      // one list take one slot. Cells come in ascending order, so each stretch is ascending
      // without repeats and may end short of its counted room.
      ends[noted[at]] = to + (keys[to - 1] != key ? 1u : 0u);
    }
  }
  noted_.reset();
  notedSize_ = notedRoom_ = 0;
  Release(notedCells_);
  // grownOf_ is sized only now, since AddUnits reads it only once placed_ holds.
  grownOf_.assign(lists, 0);
  placed_ = true;
}

std::size_t TrigramIndex::SizeOf(ListId list) {
  const Grown* grown = GrownOf(list);
  if (!grown) return Stretch(list).size();
  // Before a merge, the stretch and the aside cells are added together, which counts a cell found
  // in both twice; the size only guides the choice of list.
  return grown->cells.size() + (grown->merged ? 0 : Stretch(list).size());
}

TrigramIndex::Cells TrigramIndex::Merged(ListId list, Grown& grown) {
  Order(grown.cells, grown.ordered);
  if (!grown.merged) {
    const Cells stretch = Stretch(list);
    std::vector<Key> cells;
    cells.reserve(stretch.size() + grown.cells.size());
    // A cell listed in the stretch and added again aside appears in both, hence the unique after
    // the merge.
    std::merge(stretch.begin(), stretch.end(), grown.cells.begin(), grown.cells.end(), std::back_inserter(cells));
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    grown.cells = std::move(cells);
    grown.merged = true;
  }
  grown.ordered = grown.cells.size();
  return grown.cells;
}

bool TrigramIndex::Narrows(const std::vector<std::u16string>& upperRuns) {
  return std::any_of(upperRuns.begin(), upperRuns.end(),
                     [](const std::u16string& run) { return run.size() >= kSequenceLength; });
}

TrigramIndex::Cells TrigramIndex::Candidates(const std::vector<std::u16string>& upperRuns) {
  if (!placed_) Place();
  ListId rarest = 0;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const std::u16string& run : upperRuns) {
    for (std::size_t at = 0; at + kSequenceLength <= run.size(); ++at) {
      const ListId list = ListOf(run, at);
      if (const std::size_t size = SizeOf(list); size < fewest) {
        rarest = list;
        fewest = size;
      }
    }
  }
  if (Grown* grown = GrownOf(rarest)) return Merged(rarest, *grown);
  return Stretch(rarest);
}

}  // namespace sheet
