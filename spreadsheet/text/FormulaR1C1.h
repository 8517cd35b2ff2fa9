// The two reference styles of formulas.  Formulas are given with their
// leading "="; a text without it is no formula and comes back unchanged.
// `row` and `column` (from 1) are the cell that holds the formula.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;

// R, C, R[n], C[n], RnCn and their ranges become A1 references; a relative
// offset that leaves the sheet wraps round to its other side.
std::u16string FormulaR1C1ToA1(std::u16string_view formula, int row, int column);
// A1 references ($ marks absolute parts) become R1C1 references.
std::u16string FormulaA1ToR1C1(std::u16string_view formula, int row, int column);
// Moves the relative parts of every A1 reference by the offsets, as copying
// a formula does (the cells of a shared formula); a reference moved off the
// sheet becomes #REF!.
std::u16string ShiftA1Formula(std::u16string_view formula, int rowOffset, int columnOffset);

// An A1 reference at `pos` (a cell, a range of cells, whole columns "A:C"
// or rows "2:5", "$" marking absolute parts) that no name, "(" or "!"
// goes on from; moves `pos` past it.
bool ReadA1Reference(std::u16string_view text, std::size_t& pos);

// 1 -> "A", 27 -> "AA", 16384 -> "XFD"; empty outside 1..kMaxColumn.
std::u16string ColumnName(int column);
// "B12" or "$B$12" (any case); false, leaving row and column alone, for
// anything else.
bool ParseCellRef(std::u16string_view ref, int& row, int& column);

}  // namespace sheet
