#include "TrigramIndex.h"

#include <algorithm>
#include <bit>
#include <type_traits>

#include "text/UpperCase.h"

namespace sheet {

namespace {

constexpr std::size_t kSequenceLength = 3;
constexpr std::size_t kFewestLists = 256;
constexpr std::size_t kMostLists = std::size_t{1} << 16;

}  // namespace

// About two cells a list: a small sheet's index stays small.
TrigramIndex::TrigramIndex(std::size_t cells)
    : lists_(std::clamp(std::bit_ceil(cells / 2 + 1), kFewestLists, kMostLists)) {}

void TrigramIndex::List::Order() {
  if (ordered == cells.size()) return;
  const auto middle = cells.begin() + static_cast<std::ptrdiff_t>(ordered);
  std::sort(middle, cells.end());
  std::inplace_merge(cells.begin(), middle, cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  ordered = cells.size();
}

void TrigramIndex::Add(CellPos pos, std::u16string_view text) { AddUnits(pos, text); }

void TrigramIndex::Add(CellPos pos, std::string_view ascii) { AddUnits(pos, ascii); }

template <typename Unit>
void TrigramIndex::AddUnits(CellPos pos, std::basic_string_view<Unit> text) {
  if (text.size() < kSequenceLength) return;
  const char16_t* upper = UpperCaseTable();
  const Key key = KeyOf(pos);
  const auto upperOf = [upper](Unit unit) { return upper[static_cast<std::make_unsigned_t<Unit>>(unit)]; };
  char16_t a = upperOf(text[0]);
  char16_t b = upperOf(text[1]);
  for (std::size_t at = kSequenceLength - 1; at < text.size(); ++at) {
    const char16_t c = upperOf(text[at]);
    lists_[ListOf(a, b, c)].Add(key);
    a = b;
    b = c;
  }
}

bool TrigramIndex::Narrows(const std::vector<std::u16string>& upperRuns) {
  return std::any_of(upperRuns.begin(), upperRuns.end(),
                     [](const std::u16string& run) { return run.size() >= kSequenceLength; });
}

const TrigramIndex::Cells& TrigramIndex::Candidates(const std::vector<std::u16string>& upperRuns) {
  List* rarest = nullptr;
  for (const std::u16string& run : upperRuns) {
    for (std::size_t at = 0; at + kSequenceLength <= run.size(); ++at) {
      List& list = lists_[ListOf(run[at], run[at + 1], run[at + 2])];
      if (!rarest || list.cells.size() < rarest->cells.size()) rarest = &list;
    }
  }
  rarest->Order();
  return rarest->cells;
}

}  // namespace sheet
