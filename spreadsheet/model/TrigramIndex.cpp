#include "TrigramIndex.h"

#include <algorithm>

#include "text/UpperCase.h"

namespace sheet {

namespace {

constexpr std::size_t kSequenceLength = 3;
const TrigramIndex::Cells kNone;

}  // namespace

void TrigramIndex::List(Cells& cells, Key key) {
  if (cells.empty() || cells.back() < key) {
    cells.push_back(key);
    return;
  }
  const auto at = std::lower_bound(cells.begin(), cells.end(), key);
  if (*at != key) cells.insert(at, key);
}

void TrigramIndex::Add(CellPos pos, std::u16string_view text) {
  if (text.size() < kSequenceLength) return;
  const char16_t* upper = UpperCaseTable();
  std::u16string folded(text.size(), u'\0');
  std::transform(text.begin(), text.end(), folded.begin(), [upper](char16_t unit) { return upper[unit]; });
  const Key key = KeyOf(pos);
  for (std::size_t at = 0; at + kSequenceLength <= folded.size(); ++at) {
    List(cells_[SequenceAt(folded.data() + at)], key);
  }
}

bool TrigramIndex::Narrows(const std::vector<std::u16string>& upperRuns) {
  return std::any_of(upperRuns.begin(), upperRuns.end(),
                     [](const std::u16string& run) { return run.size() >= kSequenceLength; });
}

const TrigramIndex::Cells* TrigramIndex::Candidates(const std::vector<std::u16string>& upperRuns) const {
  const Cells* rarest = nullptr;
  for (const std::u16string& run : upperRuns) {
    for (std::size_t at = 0; at + kSequenceLength <= run.size(); ++at) {
      const auto found = cells_.find(SequenceAt(run.data() + at));
      if (found == cells_.end()) return &kNone;
      if (!rarest || found->second.size() < rarest->size()) rarest = &found->second;
    }
  }
  return rarest;
}

}  // namespace sheet
