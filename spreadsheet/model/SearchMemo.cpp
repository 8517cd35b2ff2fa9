/*
 * Keeps the non-matching runs in a map from each run's first position to its end. Runs never
 * touch, so stepping back one entry from upper_bound finds the only run that can hold a position.
 * MarkClear merges runs, Forget splits them, and Begin drops them all when a different search
 * starts.
 */
#include "SearchMemo.h"

#include <algorithm>
#include <iterator>

namespace sheet {

bool SearchMemo::Begin(const Identity& identity) {
  if (identity_ == identity) return false;
  identity_ = identity;
  runs_.clear();
  return true;
}

// Runs that overlap or touch the new one become part of it.
void SearchMemo::MarkClear(CellPos first, CellPos end) {
  if (!(first < end)) return;
  auto next = runs_.upper_bound(first);
  if (next != runs_.begin()) {
    const auto before = std::prev(next);
    // The run before ends at or past `first`, so it touches or overlaps the new one: a run ending
    // at P and a new run starting at P become one run.
    if (!(before->second < first)) {
      first = before->first;
      end = std::max(end, before->second);
      runs_.erase(before);
    }
  }
  while (next != runs_.end() && !(end < next->first)) {
    end = std::max(end, next->second);
    next = runs_.erase(next);
  }
  runs_.emplace(first, end);
}

void SearchMemo::Forget(CellPos pos) {
  auto holding = runs_.upper_bound(pos);
  if (holding == runs_.begin()) return;
  --holding;
  if (!(pos < holding->second)) return;
  const Run run{holding->first, holding->second};
  runs_.erase(holding);
  if (run.first < pos) runs_.emplace(run.first, pos);
  // The cell itself leaves the run. The parts before and after it stay as two runs, and either
  // part is dropped when empty.
  if (After(pos) < run.end) runs_.emplace(After(pos), run.end);
}

std::optional<SearchMemo::Run> SearchMemo::RunFrom(CellPos pos) const {
  auto next = runs_.upper_bound(pos);
  if (next != runs_.begin()) {
    const auto before = std::prev(next);
    if (pos < before->second) return Run{before->first, before->second};
  }
  if (next == runs_.end()) return std::nullopt;
  return Run{next->first, next->second};
}

}  // namespace sheet
