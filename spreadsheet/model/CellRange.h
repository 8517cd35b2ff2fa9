// Cell positions and rectangular areas, and their A1 texts in the file
// ("B12", "A1:C3", "A1 C5:D6").
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

struct CellPos {
  int row = 1;
  int column = 1;
  friend auto operator<=>(const CellPos&, const CellPos&) = default;
};

struct CellArea {
  CellPos first;
  CellPos last;
  bool Contains(CellPos pos) const {
    return pos.row >= first.row && pos.row <= last.row && pos.column >= first.column &&
           pos.column <= last.column;
  }
  bool IsSingleCell() const { return first == last; }
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

std::optional<CellPos> ParseCellPos(std::string_view text);
// The same for a reference in the form every writer gives it ("AB12":
// capitals, then a row without leading zeros), the form CellPosText
// writes; nothing for any other form.
std::optional<CellPos> ParsePlainCellPos(std::string_view text);
std::optional<CellArea> ParseArea(std::string_view text);
// A space-separated list of areas; nothing when any of them is no area.
std::optional<std::vector<CellArea>> ParseAreaList(std::string_view text);

std::string CellPosText(CellPos pos);
// The same appended to `out`, without a string of its own (a large sheet
// checks and writes one for every cell).
void AppendCellPosText(std::string& out, CellPos pos);
std::string AreaText(const CellArea& area);
// Whether `text` is the reference of `pos` exactly as CellPosText writes
// it; read in place, as every cell of a large sheet is checked so.
bool IsCellPosText(std::string_view text, CellPos pos);

}  // namespace sheet
