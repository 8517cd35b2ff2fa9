// What the searches of a worksheet learnt about the texts of one row's
// cells: for each kind of search text (SearchTexts.h) the UnitSignature of
// each cell's text once made, every bit before (no test turns an unread
// cell down) and none for a cell without content; and for each block of
// kBlockCells cells the union of their signatures.
//
// A search of a sheet meets every cell, and nearly every one lacks a bit
// of what the search needs: a block whose union lacks it is passed over
// whole, with one test for all its cells.  A union may hold more bits than
// its cells (a cell's signature lowered by the search is taken into the
// union when the block is next scanned), never fewer: a cell that becomes
// unknown, or is made, raises it at once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/UnitSignature.h"

namespace sheet {

class RowSignatures {
 public:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  static constexpr std::size_t kKinds = 2;
  // Now that the row's union passes over the rows that lack a bit, a
  // block of a row that holds them holds them more often: smaller blocks
  // turn more of their cells down with one test.
  static constexpr std::size_t kBlockCells = 8;

  // Room for the cells, and for the unions of their blocks.
  void Reserve(std::size_t cells);
  // A new cell at `at`, of unknown texts.  The blocks after it shift by a
  // cell: their unions are made anew by the next search rather than moved
  // here, for the rows a sheet reads cell by cell.
  void Insert(std::size_t at) {
    if (unionsMade_) DropUnions();
    for (std::vector<std::uint64_t>& kind : cells_) kind.insert(kind.begin() + static_cast<std::ptrdiff_t>(at), kUnknown);
  }
  // The cell's texts may have changed.
  void Forget(std::size_t cell);
  // The signature of the cell's text of `kind`, which a search may lower
  // to the signature of the text once it has it.
  std::uint64_t& Of(std::size_t kind, std::size_t cell) { return cells_[kind][cell]; }

  // The first of the cells [from, to) whose signature of `kind` holds
  // every bit of `need` and that `matches` (called with the cell and its
  // signature, to lower); `to` when there is none.
  template <typename Matches>
  std::size_t FirstMatch(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need,
                         const Matches& matches);
  // The union of the row's signatures of `kind`: of its blocks' unions
  // once they are made.
  std::uint64_t Union(std::size_t kind) const;
  // Whether a union of a block of `kind` was lowered since the last ask:
  // the union of the row may be lower then too.
  bool TakeLowered(std::size_t kind) {
    const bool lowered = unionLowered_[kind];
    unionLowered_[kind] = false;
    return lowered;
  }

 private:
  static std::size_t Blocks(std::size_t cells) { return (cells + kBlockCells - 1) / kBlockCells; }
  std::uint64_t& UnionOf(std::size_t kind, std::size_t block) { return cells_[kind][count_ + block]; }
  std::uint64_t CellsUnion(std::size_t kind, std::size_t block) const;
  // The first of the blocks [from, to) whose union holds every bit of
  // `need`, or `to`: the loop that passes over nearly every block.
  std::size_t NextBlockHolding(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need) const {
    const std::uint64_t* const unions = cells_[kind].data() + count_;
    while (from < to && (unions[from] & need) != need) ++from;
    return from;
  }
  void MakeUnions();
  void DropUnions();

  // By kind: the cells' signatures, then the unions of their blocks, made
  // by the first search of the row (most rows of a workbook that is only
  // read are never searched) and made again after a cell is inserted.  The
  // unions take the room reserved with the cells: a small allocation of
  // their own for each row of a large sheet, among the texts the first
  // search makes, held more memory than the unions themselves.
  std::array<std::vector<std::uint64_t>, kKinds> cells_;
  std::uint32_t count_ = 0;  // of cells, while the unions are made
  bool unionsMade_ = false;
  std::array<bool, kKinds> unionLowered_{};
};

template <typename Matches>
std::size_t RowSignatures::FirstMatch(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need,
                                      const Matches& matches) {
  if (from >= to) return to;
  if (!unionsMade_) MakeUnions();
  std::uint64_t* const signatures = cells_[kind].data();
  const std::size_t blocks = (to - 1) / kBlockCells + 1;
  for (std::size_t block = NextBlockHolding(kind, from / kBlockCells, blocks, need); block < blocks;
       block = NextBlockHolding(kind, block + 1, blocks, need)) {
    const std::size_t begin = std::max(from, block * kBlockCells);
    const std::size_t end = std::min(to, (block + 1) * kBlockCells);
    bool lowered = false;
    std::size_t found = to;
    for (std::size_t c = FirstHolding(signatures, begin, end, need); c < end;
         c = FirstHolding(signatures, c + 1, end, need)) {
      // Only a signature not known yet is lowered by the test.
      lowered = lowered || signatures[c] == kUnknown;
      if (matches(c, signatures[c])) {
        found = c;
        break;
      }
    }
    // The texts just read may have lowered signatures of the block, and a
    // union raised by a change may be lowered by the cells' known ones.
    if (lowered || UnionOf(kind, block) == kUnknown) {
      UnionOf(kind, block) = CellsUnion(kind, block);
      unionLowered_[kind] = true;
    }
    if (found != to) return found;
  }
  return to;
}

}  // namespace sheet
