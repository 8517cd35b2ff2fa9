// Which cells of a sheet hold each sequence of three units in their search
// text, by upper case: the cells a search can match are among those that
// hold every three-unit sequence of each literal run of its pattern, so a
// search with a run of three or more units reads only the cells listed
// under the rarest of them instead of every cell of the sheet.
//
// Cells are listed by position in row order.  A cell whose text changed is
// added again with its new text; the sequences only its old text held keep
// listing it, which costs a visit and never a match (the matcher decides).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

  // Lists the cell under every sequence of `text` (in any case); in row
  // order it costs nothing beyond the listing.
  void Add(CellPos pos, std::u16string_view text);
  // Whether one of the runs is long enough to narrow a search.
  static bool Narrows(const std::vector<std::u16string>& upperRuns);
  // The cells that may hold every one of `upperRuns` (runs in upper case),
  // of which Narrows holds.
  const Cells* Candidates(const std::vector<std::u16string>& upperRuns) const;

 private:
  using Sequence = std::uint64_t;
  static Sequence SequenceAt(const char16_t* units) {
    return (Sequence{units[0]} << 32) | (Sequence{units[1]} << 16) | units[2];
  }
  static void List(Cells& cells, Key key);

  std::unordered_map<Sequence, Cells> cells_;
};

}  // namespace sheet
