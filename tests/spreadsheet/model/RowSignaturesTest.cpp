// The signatures a row keeps for the search: the cell found is the one a
// walk over every cell's true signature finds, whatever the row's length,
// the range searched, and the inserts, forgets and lowered signatures
// before; and a block of cells that all lack a bit is passed over without a
// call for any of them.
#include "model/RowSignatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace sheet {
namespace {

constexpr std::size_t kShown = 0;
constexpr std::size_t kFormula = 1;

// A row whose cells have true signatures of each kind, and whose search
// learns them as it tests the cells, as the worksheet's search does.
class Row {
 public:
  void Insert(std::size_t at, std::uint64_t shown, std::uint64_t formula) {
    signatures_.Insert(at);
    truth_[kShown].insert(truth_[kShown].begin() + static_cast<std::ptrdiff_t>(at), shown);
    truth_[kFormula].insert(truth_[kFormula].begin() + static_cast<std::ptrdiff_t>(at), formula);
  }
  // The cell's texts changed.
  void Change(std::size_t cell, std::uint64_t shown, std::uint64_t formula) {
    signatures_.Forget(cell);
    truth_[kShown][cell] = shown;
    truth_[kFormula][cell] = formula;
  }
  std::size_t Size() const { return truth_[kShown].size(); }

  // The first cell in [from, to) that holds `need` and that `accepts`.
  template <typename Accepts>
  std::size_t Find(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need, const Accepts& accepts) {
    return signatures_.FirstMatch(kind, from, to, need, [&](std::size_t cell, std::uint64_t& known) {
      ++calls_;
      EXPECT_EQ(known & need, need) << "a cell lacking a bit was tested";
      EXPECT_EQ(known & truth_[kind][cell], truth_[kind][cell]) << "a signature lost a bit of its text";
      known = truth_[kind][cell];
      return (known & need) == need && accepts(cell);
    });
  }
  // What a walk over every cell finds.
  template <typename Accepts>
  std::size_t Walk(std::size_t kind, std::size_t from, std::size_t to, std::uint64_t need,
                   const Accepts& accepts) const {
    for (std::size_t cell = from; cell < to; ++cell) {
      if ((truth_[kind][cell] & need) == need && accepts(cell)) return cell;
    }
    return to;
  }
  int Calls() const { return calls_; }

 private:
  RowSignatures signatures_;
  std::vector<std::uint64_t> truth_[RowSignatures::kKinds];
  int calls_ = 0;
};

// One or two of a dozen bits: some cells hold what a search needs, and a
// block's union lacks some bits, so that a stale union would show.
std::uint64_t RandomBits(std::mt19937& random) {
  const std::uint64_t one = std::uint64_t{1} << (random() % 12);
  return random() % 2 == 0 ? one : one | std::uint64_t{1} << (random() % 12);
}

TEST(RowSignaturesTest, FindsWhatAWalkFindsAfterAnySteps) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, RowSignatures::kBlockCells - 1,
                                   RowSignatures::kBlockCells, RowSignatures::kBlockCells + 1, std::size_t{50},
                                   std::size_t{200}}) {
    std::mt19937 random(static_cast<std::uint32_t>(length) + 7);
    Row row;
    for (std::size_t cell = 0; cell < length; ++cell) row.Insert(cell, RandomBits(random), RandomBits(random));
    for (int step = 0; step < 400; ++step) {
      const std::size_t size = row.Size();
      // Inserts are rare, as in a sheet: each makes the row's unions anew.
      const auto what = random() % 32;
      if (what == 0) {
        row.Insert(random() % (size + 1), RandomBits(random), RandomBits(random));
      } else if (what < 5 && size > 0) {
        row.Change(random() % size, RandomBits(random), RandomBits(random));
      } else {
        const std::size_t kind = random() % 2;
        const std::size_t from = size == 0 ? 0 : random() % (size + 1);
        const std::size_t to = from + (size == from ? 0 : random() % (size - from + 1));
        const std::uint64_t need = RandomBits(random);
        const std::size_t skip = random() % 3;  // how many of the candidates are turned down
        const auto accepts = [skip](std::size_t cell) { return cell % 3 >= skip; };
        ASSERT_EQ(row.Find(kind, from, to, need, accepts), row.Walk(kind, from, to, need, accepts))
            << "length " << length << ", step " << step;
      }
    }
  }
}

struct SkipCase {
  const char* what;
  std::size_t forgotten;  // a cell forgotten after the first search, or none
  int callsOfSecondSearch;
};

// Every cell holds bit 0; only the last of each block also bit 1.  The first
// search reads every cell; the second, for a bit no cell holds, reads only
// the forgotten cell, whose text may now hold anything.
TEST(RowSignaturesTest, BlocksWhoseCellsLackABitAreNotTested) {
  constexpr std::size_t kLength = 4 * RowSignatures::kBlockCells + 3;
  constexpr std::size_t kNone = kLength;
  const std::vector<SkipCase> cases = {
      {"nothing forgotten", kNone, 0},
      {"first cell forgotten", 0, 1},
      {"a cell inside a block forgotten", RowSignatures::kBlockCells + 5, 1},
      {"the last cell forgotten", kLength - 1, 1},
  };
  for (const SkipCase& c : cases) {
    Row row;
    for (std::size_t cell = 0; cell < kLength; ++cell) {
      const bool last = cell % RowSignatures::kBlockCells == RowSignatures::kBlockCells - 1;
      row.Insert(cell, last ? 3 : 1, 1);
    }
    const auto any = [](std::size_t) { return false; };
    EXPECT_EQ(row.Find(kShown, 0, kLength, 1, any), kLength) << c.what;
    EXPECT_EQ(row.Calls(), static_cast<int>(kLength)) << c.what;
    if (c.forgotten != kNone) row.Change(c.forgotten, 1, 1);
    EXPECT_EQ(row.Find(kShown, 0, kLength, 4, any), kLength) << c.what;
    EXPECT_EQ(row.Calls() - static_cast<int>(kLength), c.callsOfSecondSearch) << c.what;
    // The other kind learnt nothing from the searches of the first: every
    // one of its cells is still to be read.
    EXPECT_EQ(row.Find(kFormula, 0, kLength, 4, any), kLength) << c.what;
    EXPECT_EQ(row.Calls() - static_cast<int>(kLength) - c.callsOfSecondSearch, static_cast<int>(kLength)) << c.what;
  }
}

}  // namespace
}  // namespace sheet
