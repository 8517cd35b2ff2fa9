// What the searches of a worksheet learnt about its rows: for each kind of
// search text, the union of the signatures of each row's cells
// (RowSignatures), the rows' one after another.  Most rows of a sheet lack
// a bit of what a search needs: the walk passes over them in one tight
// loop, without reaching for the rows themselves.
//
// A union may hold more bits than its row's cells, never fewer: a row whose
// cell changes or gains a cell holds every bit at once, and so does a new
// row, until the next walk of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RowSignatures.h"

namespace sheet {

class RowUnions {
 public:
  // The unions of `kind` for a sheet of `rows` rows, made at its first
  // walk: most sheets that are opened are never searched.
  void Require(std::size_t kind, std::size_t rows) {
    if (unions_[kind].size() != rows) unions_[kind].assign(rows, RowSignatures::kUnknown);
  }
  // A row at `at`, before the row that was there.
  void InsertRow(std::size_t at) {
    for (std::vector<std::uint64_t>& kind : unions_) {
      if (!kind.empty()) kind.insert(kind.begin() + static_cast<std::ptrdiff_t>(at), RowSignatures::kUnknown);
    }
  }
  // A cell of the row changed, or was made.
  void Forget(std::size_t row) {
    for (std::vector<std::uint64_t>& kind : unions_) {
      if (row < kind.size()) kind[row] = RowSignatures::kUnknown;
    }
  }
  std::uint64_t Of(std::size_t kind, std::size_t row) const { return unions_[kind][row]; }
  // What a walk of the row found its union to be.
  void Learn(std::size_t kind, std::size_t row, std::uint64_t all) { unions_[kind][row] = all; }
  // The first of the rows [from, to) whose union of `kind` holds every bit
  // of `need`, or `to`.
  std::size_t NextHolding(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need) const {
    return FirstHolding(unions_[kind].data(), from, to, need);
  }

 private:
  std::array<std::vector<std::uint64_t>, RowSignatures::kKinds> unions_;
};

}  // namespace sheet
