// One cell of a worksheet: its value, displayed text and formula as the
// automation members give them, and the writes of a formula or constant.
// A handle: it holds no state of its own beyond the position.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "CellRange.h"
#include "CellValue.h"
#include "Colors.h"
#include "ListIndex.h"
#include "RichText.h"
#include "Worksheet.h"
#include "text/UnitSignature.h"

namespace sheet {

class Workbook;

enum class FormulaStyle { A1, R1C1 };

class Cell {
 public:
  Cell(Workbook& workbook, Worksheet& worksheet, CellPos pos);
  // When the caller holds the cell's element already (the search does).
  Cell(Workbook& workbook, Worksheet& worksheet, CellPos pos, pugi::xml_node node);
  // When the caller knows the cell is held compactly, and where: the
  // search reads every cell of a sheet, and looking each up again in the
  // sheet's index cost more than reading its value.
  static Cell HeldCompactly(Workbook& workbook, Worksheet& worksheet, CellPos pos, std::uint32_t slot);

  CellPos Position() const { return pos_; }
  Workbook& Book() const { return workbook_; }
  Worksheet& Sheet() const { return worksheet_; }

  // The stored value; a formula's cached result (nothing when the file
  // keeps none: there is no calculation here).
  CellValue Value() const;
  // The value as the cell's number format shows it.
  std::u16string Text() const;
  // The same appended to `out`.
  void AppendText(std::u16string& out) const;
  // The signature and length of Text() when they are had without making
  // the text: for a compact cell's inline string of ASCII, without an
  // underscore that could begin an escape, under a format that shows it as
  // written (the text is then its bytes widened, see AppendXmlText).
  std::optional<SignedText> PlainTextSignature() const;
  // "=" and the formula, or the constant as text.
  std::u16string Formula(FormulaStyle style) const;
  // "=..." becomes a formula (R1C1 references converted), a number text a
  // number, the empty text clears the value, anything else is text; in a
  // cell formatted as text ("@") everything stays text.  A formula is
  // checked as Excel checks one that is entered; a list's header cell takes
  // text only, which names its column.  A refused write changes nothing.
  void SetFormula(std::u16string_view text, FormulaStyle style);

  Rgb Interior() const;
  void SetInterior(Rgb rgb);

  // For the font members (CellFont).
  pugi::xml_node Node() const;
  pugi::xml_node RequireNode();
  std::size_t StyleIndex() const;
  void SetStyleIndex(std::size_t xf);
  // The text of a cell that holds a text constant, with its runs.
  std::optional<RichString> StringContent() const;
  // The same when it is a rich text (IsRich), else none: all that the font
  // members ask of every cell they read.  A compact cell answers from the
  // string table's entry without a copy; `held` keeps the string of any
  // other cell while it is looked at.
  const RichString* RichContent(std::optional<RichString>& held) const;
  // Replaces the text of a text constant, keeping how it is stored.
  void StoreString(RichString text);
  // Whether the cell states a style of its own, and that statement moved
  // after its other attributes.
  bool HasStyle() const;
  void MoveStyleLast();
  // Raises the automation error of a protected sheet.
  void RequireWritable() const;
  // A format of the cell changed (not its value).
  void NoteFormatChanged();

 private:
  // The cell when it is held compactly and no element of it was taken.
  const CompactCell* Compact() const;
  bool Exists() const;
  std::optional<CellValue> CompactValue() const;
  // The string a compact cell holds (shared or inline); nothing for its
  // other forms.
  std::optional<std::u16string> CompactString(const CompactCell& compact) const;
  // The same appended to `out`; false, with nothing appended, for the other
  // forms.
  bool AppendCompactString(const CompactCell& compact, std::u16string& out) const;
  // StringContent of a compact cell, read from it as from its element.
  std::optional<RichString> CompactStringContent(const CompactCell& compact) const;
  // Appends the text of a compact cell whose format shows its string as
  // written; false, with nothing appended, for any other cell.
  bool AppendCompactPlainText(std::u16string& out) const;
  // The text of the value, through the number format.
  std::u16string FormattedText() const;
  // A number, or a date of type "d", stored as `raw`.
  CellValue NumberValue(std::string_view type, std::string_view raw) const;
  // The element, about to change: the search forgets the cell's texts.
  pugi::xml_node NodeToChange();
  std::u16string FormulaText(const pugi::xml_node& node) const;
  void CheckArrayFormula() const;
  // The array formula of more than one cell that the cell is part of.
  const Worksheet::ArrayFormula* ArrayFormulaOfCell() const;

  // What a write puts into the cell.  A text is the one given to the
  // write, which outlives it, unless the write made one of its own.
  struct Content {
    enum class Kind { Empty, Formula, Number, Text };
    Kind kind;
    std::u16string made;  // a formula's (A1 style, without "=") or a list header's name
    double number;
    std::optional<ListHeader> header;  // the cell names a list's column
    std::u16string_view given;
    std::u16string_view Text() const { return kind == Kind::Formula || header ? std::u16string_view(made) : given; }
  };
  Content ContentOf(std::u16string_view text, FormulaStyle style);
  static void CheckTextLength(std::u16string_view text);
  void WriteContent(pugi::xml_node node, const Content& content);
  // The same for a cell held compactly, which stays so (no formula).
  void WriteCompactContent(const Content& content);

  Workbook& workbook_;
  Worksheet& worksheet_;
  CellPos pos_;
  // The element once looked up; an element, once made, stays the cell's.
  mutable pugi::xml_node node_;
  // For reading a cell held compactly: a copy of its element, until the
  // cell is written.
  mutable std::shared_ptr<pugi::xml_document> copy_;
  // Where the cell is held compactly, once looked up.
  mutable std::optional<std::uint32_t> compactSlot_;
  mutable bool compactLooked_ = false;
};

}  // namespace sheet
