/*
 * Keeps a row's block unions in the same vectors as its cell signatures, after the first count_
 * entries. MakeUnions appends them, DropUnions cuts them off.
 */
#include "RowSignatures.h"

namespace sheet {

void RowSignatures::Reserve(std::size_t cells) {
  // Room for one union per block: 20 cells reserve 20 + 3 = 23 entries, so MakeUnions need not
  // allocate.
  for (std::vector<std::uint64_t>& kind : cells_) kind.reserve(cells + Blocks(cells));
}

void RowSignatures::Forget(std::size_t cell) {
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    cells_[kind][cell] = kUnknown;
    // A union with every bit set cannot be passed over, and FirstMatch rebuilds it from the cells.
    if (unionsMade_) UnionOf(kind, cell / kBlockCells) = kUnknown;
  }
}

std::uint64_t RowSignatures::CellsUnion(std::size_t kind, std::size_t block) const {
  const std::uint64_t* const signatures = cells_[kind].data();
  // The last block stops at count_: with 20 cells, block 2 covers cells 16 to 19.
  const std::size_t end = std::min<std::size_t>(count_, (block + 1) * kBlockCells);
  std::uint64_t all = 0;
  for (std::size_t c = block * kBlockCells; c < end; ++c) all |= signatures[c];
  return all;
}

std::uint64_t RowSignatures::Union(std::size_t kind) const {
  const std::vector<std::uint64_t>& signatures = cells_[kind];
  // Once made, only the unions are ORed. They hold at least their cells' bits. An empty row gives
  // 0.
  const std::size_t from = unionsMade_ ? count_ : 0;
  std::uint64_t all = 0;
  for (std::size_t at = from; at < signatures.size(); ++at) all |= signatures[at];
  return all;
}

void RowSignatures::MakeUnions() {
  count_ = static_cast<std::uint32_t>(cells_[0].size());
  const std::size_t blocks = Blocks(count_);
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    cells_[kind].resize(count_ + blocks);
    for (std::size_t block = 0; block < blocks; ++block) UnionOf(kind, block) = CellsUnion(kind, block);
  }
  unionsMade_ = true;
}

void RowSignatures::DropUnions() {
  for (std::vector<std::uint64_t>& kind : cells_) kind.resize(count_);
  unionsMade_ = false;
}

}  // namespace sheet
