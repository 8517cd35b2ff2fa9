#include "RowSignatures.h"

namespace sheet {

void RowSignatures::Reserve(std::size_t cells) {
  for (std::vector<std::uint64_t>& kind : cells_) kind.reserve(cells);
}

void RowSignatures::Forget(std::size_t cell) {
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    cells_[kind][cell] = kUnknown;
    if (!unions_.empty()) UnionOf(kind, cell / kBlockCells) = kUnknown;
  }
}

std::uint64_t RowSignatures::CellsUnion(std::size_t kind, std::size_t block) const {
  const std::vector<std::uint64_t>& signatures = cells_[kind];
  const std::size_t end = std::min(signatures.size(), (block + 1) * kBlockCells);
  std::uint64_t all = 0;
  for (std::size_t c = block * kBlockCells; c < end; ++c) all |= signatures[c];
  return all;
}

void RowSignatures::MakeUnions() {
  const std::size_t blocks = (cells_[0].size() + kBlockCells - 1) / kBlockCells;
  unions_.resize(blocks * kKinds);
  for (std::size_t block = 0; block < blocks; ++block) {
    for (std::size_t kind = 0; kind < kKinds; ++kind) UnionOf(kind, block) = CellsUnion(kind, block);
  }
}

}  // namespace sheet
