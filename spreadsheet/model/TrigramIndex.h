// Which cells of a sheet hold each sequence of three units in their search
// text, by upper case: the cells a search can match are among those that
// hold every three-unit sequence of each literal run of its pattern, so a
// search with a run of three or more units reads only the cells listed
// under the rarest of them instead of every cell of the sheet.  Sequences
// are listed by a hash in a table of plain lists, of up to 65 536 lists by
// the sheet's size: sequences that share a list cost a few more visits,
// and making the index for a sheet costs little more than one search of
// every cell.
//
// Cells are listed by position in row order.  A cell whose text changed is
// added again with its new text, at the end of each list, which is put in
// order again only when a search asks for it; the sequences only its old
// text held keep listing it, which costs a visit and never a match (the
// matcher decides).
#pragma once

#include <cstdint>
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
  using Cells = std::vector<Key>;  // ascending

  // For a sheet of about that many cells.
  explicit TrigramIndex(std::size_t cells);

  // Lists the cell under every sequence of `text` (in any case); in row
  // order it costs nothing beyond the listing.
  void Add(CellPos pos, std::u16string_view text);
  // The same for a text that is these bytes, each widened to one unit:
  // most cells are, and their text need not be made.
  void Add(CellPos pos, std::string_view ascii);
  // Whether one of the runs is long enough to narrow a search.
  static bool Narrows(const std::vector<std::u16string>& upperRuns);
  // The cells that may hold every one of `upperRuns` (runs in upper case),
  // of which Narrows holds.
  const Cells& Candidates(const std::vector<std::u16string>& upperRuns);

 private:
  // The list of the sequence of three units in upper case.
  std::size_t ListOf(char16_t a, char16_t b, char16_t c) const {
    const std::uint32_t mixed = (std::uint32_t{a} * 0x9E3779B1u) ^ (std::uint32_t{b} * 0x85EBCA77u) ^
                                (std::uint32_t{c} * 0xC2B2AE3Du);
    return (mixed ^ (mixed >> 16)) & (lists_.size() - 1);
  }
  template <typename Unit>
  void AddUnits(CellPos pos, std::basic_string_view<Unit> text);
  struct List {
    Cells cells;  // ascending up to `ordered`, then as added
    std::size_t ordered = 0;
    // Here, to be inlined: making the index is little else.
    void Add(Key key) {
      if (!cells.empty() && cells.back() == key) return;
      if (ordered == cells.size() && (cells.empty() || cells.back() < key)) ++ordered;
      cells.push_back(key);
    }
    void Order();
  };

  std::vector<List> lists_;  // a power of two of them
};

}  // namespace sheet
