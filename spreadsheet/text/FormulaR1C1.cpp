/*
 * Rewrites the cell references in a formula between A1 and R1C1 style, and moves A1 references the
 * way copying a formula does. Each public rewriter hands RewriteFormula a callback that tries to
 * read one reference at `pos`. On success it moves `pos` past the reference and returns the new
 * text; when no reference starts there it returns nullopt. Readers turn text into an Area of
 * resolved row and column numbers with absolute flags. Writers then print that Area in the other
 * style, measuring relative parts against the formula's own cell (`row`, `column`).
 */
#include "FormulaR1C1.h"

#include <optional>
#include <string>

#include "DecimalNumber.h"
#include "FormulaScanner.h"

namespace sheet {

namespace {

bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
char16_t AsciiUpper(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - (u'a' - u'A')) : ch;
}
bool IsAsciiLetter(char16_t ch) {
  const char16_t upper = AsciiUpper(ch);
  return upper >= u'A' && upper <= u'Z';
}

// One coordinate of a reference, resolved to a row or column number.
struct Axis {
  // Row or column number from 1. A whole-row corner leaves its column at 0 and a whole-column
  // corner its row. A relative axis keeps the resolved number, not the offset.
  int index = 0;
  // Absolute axes are written with "$" in A1 and as a plain number ("R5") in R1C1.
  bool absolute = false;
};

struct Corner {
  Axis row;
  Axis column;
};

enum class AreaKind { Cell, Rows, Columns };

// A cell, a cell range, or a range of whole rows or whole columns.
struct Area {
  AreaKind kind = AreaKind::Cell;
  Corner first;
  Corner last;
  // Set only when a second corner was read after ":"; for a single cell, first and last hold the
  // same corner.
  bool isRange = false;
};

// ---- reading A1 references ----

// Reads digits into a number; false when there are none or the number is
// out of minimum..limit.
bool ReadNumber(std::u16string_view text, std::size_t& pos, int minimum, int limit, int& value) {
  const std::size_t start = pos;
  long long number = 0;
  while (pos < text.size() && IsAsciiDigit(text[pos]) && number <= limit) {
    number = number * 10 + (text[pos++] - u'0');
  }
  // The loop stops once the number passes `limit`, so no run of digits can overflow. The leftover
  // digits then fail here: "1048577" as a row exceeds kMaxRow and gives false.
  if (pos == start || number < minimum || number > limit) return false;
  value = static_cast<int>(number);
  return true;
}

bool ReadDollar(std::u16string_view text, std::size_t& pos) {
  if (pos < text.size() && text[pos] == u'$') {
    ++pos;
    return true;
  }
  return false;
}

std::optional<Axis> ReadA1Column(std::u16string_view text, std::size_t& pos) {
  std::size_t at = pos;
  Axis axis;
  axis.absolute = ReadDollar(text, at);
  const std::size_t start = at;
  int number = 0;
  // A fourth letter is read only so it can be rejected, so "ABCD1" fails rather than being taken
  // as column ABC. "XFD" is 24*676+6*26+4 = 16384 = kMaxColumn, and "XFE" is one more and
  // rejected.
  while (at < text.size() && IsAsciiLetter(text[at]) && at - start < 4) {
    number = number * 26 + (AsciiUpper(text[at++]) - u'A' + 1);
  }
  if (at == start || at - start > 3 || number > kMaxColumn) return std::nullopt;
  axis.index = number;
  // `pos` moves only on success, so a failed read leaves the caller where it was.
  pos = at;
  return axis;
}

std::optional<Axis> ReadA1Row(std::u16string_view text, std::size_t& pos) {
  std::size_t at = pos;
  Axis axis;
  axis.absolute = ReadDollar(text, at);
  if (!ReadNumber(text, at, 1, kMaxRow, axis.index)) return std::nullopt;
  pos = at;
  return axis;
}

std::optional<Corner> ReadA1Cell(std::u16string_view text, std::size_t& pos) {
  std::size_t at = pos;
  const auto column = ReadA1Column(text, at);
  if (!column) return std::nullopt;
  const auto row = ReadA1Row(text, at);
  if (!row) return std::nullopt;
  pos = at;
  // Corner takes the row before the column.
  return Corner{*row, *column};
}

// A reference ends where no name goes on; a "(" makes it a function
// ("LOG10(") and a "!" a sheet name.
bool EndsReference(std::u16string_view text, std::size_t pos) {
  if (pos >= text.size()) return true;
  const char16_t ch = text[pos];
  return !IsNameChar(ch) && ch != u'(' && ch != u'!' && ch != u'$' && ch != u'[';
}

template <typename Reader>
bool ReadRangeEnd(std::u16string_view text, std::size_t& pos, Reader read, Area& area) {
  if (pos >= text.size() || text[pos] != u':') return false;
  std::size_t at = pos + 1;
  const auto last = read(text, at);
  // Without a complete second reference this returns false and leaves `area` and `pos` untouched.
  // So "A1:" reads as the cell A1 and leaves the colon to the rest of the formula.
  if (!last || !EndsReference(text, at)) return false;
  area.last = *last;
  area.isRange = true;
  pos = at;
  return true;
}

std::optional<Area> ReadA1Area(std::u16string_view text, std::size_t& pos) {
  std::size_t at = pos;
  Area area;
  // Cells are tried first, so "A1:B2" becomes a cell range and the range end stays optional.
  if (const auto cell = ReadA1Cell(text, at); cell && EndsReference(text, at)) {
    area.first = area.last = *cell;
    ReadRangeEnd(text, at, ReadA1Cell, area);
    pos = at;
    return area;
  }
  at = pos;
  // Adapts a row or column reader to yield a Corner with only that axis set. ReadRangeEnd then
  // reads both ends with the same reader, so a mix such as "A:5" fails.
  const auto toCorner = [](auto reader, bool rows) {
    return [reader, rows](std::u16string_view t, std::size_t& p) -> std::optional<Corner> {
      const auto axis = reader(t, p);
      if (!axis) return std::nullopt;
      return rows ? Corner{*axis, {}} : Corner{{}, *axis};
    };
  };
  // Whole columns and rows exist only as ranges: "A:C", "$2:$5".
  for (const bool rows : {false, true}) {
    at = pos;
    const auto read = rows ? toCorner(ReadA1Row, true) : toCorner(ReadA1Column, false);
    const auto first = read(text, at);
    if (!first) continue;
    area.kind = rows ? AreaKind::Rows : AreaKind::Columns;
    area.first = *first;
    if (ReadRangeEnd(text, at, read, area)) {
      pos = at;
      return area;
    }
  }
  // Also reached for a lone "A" or "2" with no ":" after it, which the caller leaves as written.
  return std::nullopt;
}

// ---- reading R1C1 references ----

// "R", "R5", "R[-2]" (or the same with C); offsets resolved against the
// formula's own cell and wrapped round the sheet.
std::optional<Axis> ReadR1C1Axis(std::u16string_view text, std::size_t& pos, char16_t letter,
                                 int base, int limit) {
  if (pos >= text.size() || AsciiUpper(text[pos]) != letter) return std::nullopt;
  std::size_t at = pos + 1;
  Axis axis;
  if (at < text.size() && text[at] == u'[') {
    ++at;
    const bool negative = at < text.size() && text[at] == u'-';
    if (negative) ++at;
    int offset = 0;
    // The offset must be 0..limit-1 and closed by "]"; "R[]" or "R[3" is no reference.
    if (!ReadNumber(text, at, 0, limit - 1, offset) || at >= text.size() || text[at] != u']') {
      return std::nullopt;
    }
    ++at;
    // Offsets wrap round the sheet. In row 1, "R[-1]" gives ((0-1) % 1048576 + 1048576) % 1048576
    // = 1048575, so index 1048576, the last row. The inner "+ limit" lifts C++'s negative
    // remainder back into range.
    const long long wrapped = ((base - 1 + (negative ? -offset : offset)) % limit + limit) % limit;
    axis.index = static_cast<int>(wrapped) + 1;
  } else if (at < text.size() && IsAsciiDigit(text[at])) {
    if (!ReadNumber(text, at, 1, limit, axis.index)) return std::nullopt;
    axis.absolute = true;
  } else {
    // A bare "R" or "C" is the formula's own row or column, relative with offset 0.
    axis.index = base;
  }
  pos = at;
  return axis;
}

struct R1C1Reader {
  int row;
  int column;

  // A cell ("RC[1]"), a row ("R2") or a column ("C[-1]"), with its kind.
  std::optional<std::pair<AreaKind, Corner>> ReadPart(std::u16string_view text, std::size_t& pos) const {
    std::size_t at = pos;
    const auto r = ReadR1C1Axis(text, at, u'R', row, kMaxRow);
    const auto c = ReadR1C1Axis(text, at, u'C', column, kMaxColumn);
    if (!r && !c) return std::nullopt;
    // This check turns away names and calls. In "ROUND(", after "R" the "O" goes on as a name, so
    // nothing is taken as a reference.
    if (!EndsReference(text, at)) return std::nullopt;
    pos = at;
    // Both letters make a cell, "R" alone a whole row, "C" alone a whole column.
    const AreaKind kind = r && c ? AreaKind::Cell : r ? AreaKind::Rows : AreaKind::Columns;
    return std::pair{kind, Corner{r.value_or(Axis{}), c.value_or(Axis{})}};
  }

  std::optional<Area> ReadArea(std::u16string_view text, std::size_t& pos) const {
    std::size_t at = pos;
    const auto first = ReadPart(text, at);
    if (!first) return std::nullopt;
    Area area;
    area.kind = first->first;
    area.first = area.last = first->second;
    if (at < text.size() && text[at] == u':') {
      std::size_t next = at + 1;
      const auto last = ReadPart(text, next);
      // A second part of another kind, as in "R1:C1", is not joined. The first part is returned
      // alone, with the position left before ":".
      if (last && last->first == area.kind) {
        area.last = last->second;
        area.isRange = true;
        at = next;
      }
    }
    pos = at;
    return area;
  }
};

// ---- writing ----

std::u16string Dollar(const Axis& axis) { return axis.absolute ? u"$" : u""; }

std::u16string RowText(const Axis& axis) {
  return Dollar(axis) + WidenAscii(std::to_string(axis.index));
}

std::u16string ColumnText(const Axis& axis) { return Dollar(axis) + ColumnName(axis.index); }

std::u16string CornerA1(AreaKind kind, const Corner& corner) {
  switch (kind) {
    case AreaKind::Rows: return RowText(corner.row);
    case AreaKind::Columns: return ColumnText(corner.column);
    case AreaKind::Cell: break;
  }
  return ColumnText(corner.column) + RowText(corner.row);
}

std::u16string AreaA1(const Area& area) {
  // Whole rows and columns are always written as ranges in A1 ("2:2").
  const bool range = area.isRange || area.kind != AreaKind::Cell;
  std::u16string text = CornerA1(area.kind, area.first);
  if (range) text += u":" + CornerA1(area.kind, area.last);
  return text;
}

std::u16string AxisR1C1(char16_t letter, const Axis& axis, int base) {
  std::u16string text(1, letter);
  if (axis.absolute) return text + WidenAscii(std::to_string(axis.index));
  const int offset = axis.index - base;
  // A relative axis prints its offset from the formula's cell: index 3 seen from row 5 gives
  // "R[-2]", and offset 0 gives just "R". No wrapping is applied when writing.
  if (offset != 0) text += u"[" + WidenAscii(std::to_string(offset)) + u"]";
  return text;
}

std::u16string CornerR1C1(AreaKind kind, const Corner& corner, int row, int column) {
  std::u16string text;
  if (kind != AreaKind::Columns) text += AxisR1C1(u'R', corner.row, row);
  if (kind != AreaKind::Rows) text += AxisR1C1(u'C', corner.column, column);
  return text;
}

bool SameAxis(const Axis& a, const Axis& b) { return a.index == b.index && a.absolute == b.absolute; }

std::u16string AreaR1C1(const Area& area, int row, int column) {
  std::u16string text = CornerR1C1(area.kind, area.first, row, column);
  // "A:A" is simply "C[-1]" in R1C1.
  const bool single = (area.kind == AreaKind::Rows && SameAxis(area.first.row, area.last.row)) ||
                      (area.kind == AreaKind::Columns && SameAxis(area.first.column, area.last.column));
  // A cell range keeps both corners even when they are equal; only whole rows or columns collapse.
  if (area.isRange && !single) text += u":" + CornerR1C1(area.kind, area.last, row, column);
  return text;
}

// ---- moving ----

bool ShiftAxis(Axis& axis, int offset, int limit) {
  // Absolute parts never move, so they can never leave the sheet.
  if (axis.absolute) return true;
  const long long moved = static_cast<long long>(axis.index) + offset;
  if (moved < 1 || moved > limit) return false;
  axis.index = static_cast<int>(moved);
  return true;
}

bool ShiftCorner(AreaKind kind, Corner& corner, int rowOffset, int columnOffset) {
  // A whole-column corner carries row 0, which ShiftAxis would reject. So its row is not shifted
  // at all, and likewise a whole-row corner's column.
  const bool rowMoved = kind == AreaKind::Columns || ShiftAxis(corner.row, rowOffset, kMaxRow);
  const bool columnMoved = kind == AreaKind::Rows || ShiftAxis(corner.column, columnOffset, kMaxColumn);
  return rowMoved && columnMoved;
}

}  // namespace

std::u16string FormulaR1C1ToA1(std::u16string_view formula, int row, int column) {
  // The reader resolves relative R1C1 offsets against the formula's own cell.
  const R1C1Reader reader{row, column};
  return RewriteFormula(formula, [&](std::u16string_view text, std::size_t& pos)
                                     -> std::optional<std::u16string> {
    const auto area = reader.ReadArea(text, pos);
    if (!area) return std::nullopt;
    return AreaA1(*area);
  });
}

std::u16string FormulaA1ToR1C1(std::u16string_view formula, int row, int column) {
  return RewriteFormula(formula, [&](std::u16string_view text, std::size_t& pos)
                                     -> std::optional<std::u16string> {
    const auto area = ReadA1Area(text, pos);
    if (!area) return std::nullopt;
    return AreaR1C1(*area, row, column);
  });
}

std::u16string ShiftA1Formula(std::u16string_view formula, int rowOffset, int columnOffset) {
  return RewriteFormula(formula, [&](std::u16string_view text, std::size_t& pos)
                                     -> std::optional<std::u16string> {
    auto area = ReadA1Area(text, pos);
    if (!area) return std::nullopt;
    const bool firstMoved = ShiftCorner(area->kind, area->first, rowOffset, columnOffset);
    const bool lastMoved = ShiftCorner(area->kind, area->last, rowOffset, columnOffset);
    // If either corner leaves the sheet, the whole reference becomes #REF!; A1 moved one row up
    // reaches row 0.
    if (!firstMoved || !lastMoved) return std::u16string(u"#REF!");
    return AreaA1(*area);
  });
}

std::u16string ColumnName(int column) {
  if (column < 1 || column > kMaxColumn) return {};
  std::u16string name;
  // Bijective base 26, each letter prepended. For 27, (27-1)%26 = 0 gives 'A'; then rest = 26/26 =
  // 1 gives another 'A', so "AA".
  for (int rest = column; rest > 0; rest = (rest - 1) / 26) {
    name.insert(name.begin(), static_cast<char16_t>(u'A' + (rest - 1) % 26));
  }
  return name;
}

// Only reports whether a reference is there and moves `pos`; the parts read are dropped.
bool ReadA1Reference(std::u16string_view text, std::size_t& pos) { return ReadA1Area(text, pos).has_value(); }

bool ParseCellRef(std::u16string_view ref, int& row, int& column) {
  std::size_t pos = 0;
  const auto cell = ReadA1Cell(ref, pos);
  // The whole text must be one cell: "B12:C3" reads B12 but leaves `pos` short of the end, so it
  // fails.
  if (!cell || pos != ref.size()) return false;
  row = cell->row.index;
  column = cell->column.index;
  return true;
}

}  // namespace sheet
