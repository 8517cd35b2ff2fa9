// What the searches of a worksheet learnt about the cells that do not
// match: runs of positions (in row order) whose cells' texts the last
// search tested, or passed over by their signatures, without a match.
//
// The search step asks for the same search again and again, each time from
// the cell after the last match, until it wraps round to the top; its last
// call would read the whole sheet a second time.  A search passes over the
// runs its own earlier calls marked.  A run is broken where a cell's content
// or format changes or a cell is made, and all runs are forgotten when
// another search begins.  Like the kept texts (SearchTexts.h) the runs hold
// only because nothing else changes what a cell shows: a change that
// reached many cells' texts at once (a format edited in place, say) would
// have to forget them all.
#pragma once

#include <climits>
#include <map>
#include <optional>
#include <string>

#include "CellRange.h"
#include "SearchTexts.h"

namespace sheet {

class SearchMemo {
 public:
  // Two searches with equal identities match the same texts.
  struct Identity {
    std::u16string what;
    bool matchCase = false;
    bool wholeCell = false;
    SearchTexts::Kind kind = SearchTexts::Kind::Shown;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  // From `first` up to `end`, not included.
  struct Run {
    CellPos first;
    CellPos end;
  };

  // Before and after every cell of a sheet.
  static constexpr CellPos kFirst{1, 1};
  static constexpr CellPos kEnd{INT_MAX, INT_MAX};
  // The position right after `pos` in row order (past the last column of a
  // row stands before the next row).
  static CellPos After(CellPos pos) { return CellPos{pos.row, pos.column + 1}; }

  // Keeps the runs when the search is the one they are of; answers whether
  // another search begins.
  bool Begin(const Identity& identity);
  void MarkClear(CellPos first, CellPos end);
  // The cell at `pos` may match from now on.
  void Forget(CellPos pos);
  // The run that holds `pos`, else the first one after it.
  std::optional<Run> RunFrom(CellPos pos) const;

 private:
  std::optional<Identity> identity_;
  std::map<CellPos, CellPos> runs_;  // first -> end; apart from each other
};

}  // namespace sheet
