// Which cells of a sheet hold each sequence of three units in their search
// text, by upper case: the cells a search can match are among those that
// hold every three-unit sequence of each literal run of its pattern, so a
// search with a run of three or more units reads only the cells listed
// under the rarest of them instead of every cell of the sheet.  Sequences
// are listed by a hash in a table of up to 65 536 lists by the sheet's
// size: sequences that share a list cost a few more visits.
//
// The cells added in row order, as a sheet adds all of its cells at once,
// are first only noted, each sequence by its list, and counted; the first
// search then places them into one flat array, every list in a stretch of
// the size counted.  Making the index so costs two short passes over the
// sequences, with no list ever grown or copied.
//
// Cells are listed by position in row order.  A cell added after that (its
// text changed) is kept aside by each list it touches, at the end, and
// merged into the list only when a search asks for it; the sequences only
// its old text held keep listing it, which costs a visit and never a match
// (the matcher decides).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CellRange.h"

namespace sheet {

class TrigramIndex {
 public:
  // A cell's position as one number that sorts in row order.
  using Key = std::uint64_t;
  static Key KeyOf(CellPos pos) {
    return (static_cast<Key>(static_cast<std::uint32_t>(pos.row)) << 32) | static_cast<std::uint32_t>(pos.column);
  }
  static CellPos PosOf(Key key) {
    return CellPos{static_cast<int>(key >> 32), static_cast<int>(key & 0xFFFFFFFFu)};
  }
  using Cells = std::span<const Key>;  // ascending, without repeats

  // For a sheet of about that many cells.
  explicit TrigramIndex(std::size_t cells);

  // Lists the cell under every sequence of `text` (in any case).
  void Add(CellPos pos, std::u16string_view text);
  // The same for a text that is these bytes, each widened to one unit:
  // most cells are, and their text need not be made.
  void Add(CellPos pos, std::string_view ascii);
  // Whether one of the runs is long enough to narrow a search.
  static bool Narrows(const std::vector<std::u16string>& upperRuns);
  // The cells that may hold every one of `upperRuns` (runs in upper case),
  // of which Narrows holds; valid until the next Add.
  Cells Candidates(const std::vector<std::u16string>& upperRuns);

 private:
  using ListId = std::uint16_t;  // enough for the most lists

  // Each unit counts by six bits of its upper case, ASCII's without loss,
  // so that a sequence is eighteen bits that a hash spreads over the lists.
  static std::uint32_t CodeOf(char16_t upper) { return (upper ^ (upper >> 6) ^ (upper >> 12)) & 63u; }
  // The codes of the bytes by the units they widen to.
  static const std::uint8_t* ByteCodes();
  static constexpr std::uint32_t kSequenceBits = 0x3FFFF;
  // The list of the sequence whose units' codes are the last three of
  // `codes`.
  static ListId ListIn(std::uint32_t codes, unsigned shift) {
    return static_cast<ListId>(((codes & kSequenceBits) * 0x9E3779B1u) >> shift);
  }
  ListId ListOf(std::uint32_t codes) const { return ListIn(codes, listShift_); }
  ListId ListOf(std::u16string_view upperRun, std::size_t at) const {
    return ListOf((CodeOf(upperRun[at]) << 12) | (CodeOf(upperRun[at + 1]) << 6) | CodeOf(upperRun[at + 2]));
  }
  // Calls `list` with the number and the list of every sequence of `text`.
  template <typename Unit, typename OfList>
  void ForEachList(std::basic_string_view<Unit> text, OfList list) const;
  template <typename Unit>
  void AddUnits(CellPos pos, std::basic_string_view<Unit> text);
  // Room for that many more sequences at the end of `noted_`.
  ListId* NoteRoom(std::size_t sequences);
  // Moves the noted cells into their lists' stretches.
  void Place();
  // A list's cells added after the placing; once merged, the whole list.
  struct Grown {
    std::vector<Key> cells;  // ascending up to `ordered`, then as added
    std::size_t ordered = 0;
    bool merged = false;     // `cells` holds the stretch's cells too
    void Add(Key key) {
      if (!cells.empty() && cells.back() == key) return;
      if (ordered == cells.size() && (cells.empty() || cells.back() < key)) ++ordered;
      cells.push_back(key);
    }
  };
  Cells Stretch(ListId list) const {
    return Cells(keys_.get() + starts_[list] + 1, keys_.get() + ends_[list]);
  }
  Grown* GrownOf(ListId list) { return grownOf_[list] ? &grown_[grownOf_[list] - 1] : nullptr; }
  std::size_t SizeOf(ListId list);
  // The list's cells in order, kept aside ones merged in.
  Cells Merged(ListId list, Grown& grown);

  unsigned listShift_;  // 32 less the bits of a list's number
  // Each list's stretch of `keys_`: a key no cell has at `starts_`, which
  // the placing compares the first cell with, then the cells up to `ends_`.
  // While cells are noted, `ends_` counts the sequences of each list.
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> ends_;
  std::unique_ptr<Key[]> keys_;

  // While cells are noted, before the first search: each sequence's list,
  // and the noted cells with where their lists end in `noted_`.
  struct NotedCell {
    Key key;
    std::size_t end;
  };
  std::unique_ptr<ListId[]> noted_;
  std::size_t notedSize_ = 0;
  std::size_t notedRoom_ = 0;
  std::vector<NotedCell> notedCells_;
  bool placed_ = false;

  // After: by list, none (0) or the number from one of its cells kept aside
  // in `grown_`.
  std::vector<std::uint32_t> grownOf_;
  std::vector<Grown> grown_;
};

}  // namespace sheet
