// One worksheet: its part's DOM, edited in place, and an index of its cells
// in row order that the lookups and the search walk instead of the DOM.
// The index holds every <c> element; a cell "has content" when it holds a
// value, a formula or an inline string.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "CellRange.h"
#include "SheetView.h"

namespace sheet {

class Worksheet {
 public:
  struct SharedFormula {
    CellPos master;
    std::u16string formula;  // A1 style, without "="
    std::vector<CellPos> members;
  };
  struct ArrayFormula {
    CellArea area;
    CellPos master;
  };

  // Raises an automation error for cells outside the grid, rows or cells
  // out of order, dimensions beyond the grid, and shared string indexes
  // beyond the table's `sharedStrings` entries.
  Worksheet(pugi::xml_document& xml, std::string part, std::u16string name, bool hidden,
            std::size_t sharedStrings);

  const std::string& Part() const { return part_; }
  const std::u16string& Name() const { return name_; }
  bool Hidden() const { return hidden_; }
  bool ProtectContents() const;

  pugi::xml_node FindCell(CellPos pos) const;
  // The cell's element, created (with the style its row or column gives new
  // cells) when it is missing.
  pugi::xml_node RequireCell(CellPos pos);
  static bool HasContent(const pugi::xml_node& cell);

  // The first cell with content, in row order from the one after `after`
  // and wrapping to the top, that `matches`; `after` itself comes last.
  using CellPredicate = std::function<bool(CellPos, const pugi::xml_node&)>;
  std::optional<CellPos> FindFrom(CellPos after, const CellPredicate& matches) const;
  template <typename Visit>
  void ForEachCell(Visit visit) const {
    for (const IndexedRow& row : rows_) {
      for (const IndexedCell& cell : row.cells) visit(CellPos{row.row, cell.column}, cell.node);
    }
  }

  const SharedFormula* SharedFormulaOf(const pugi::xml_node& cell) const;
  // Gives every cell of the group its own formula.
  void ExpandSharedFormula(const pugi::xml_node& cell);
  // The array formula (of more than one cell) the cell is part of.
  const ArrayFormula* ArrayFormulaAt(CellPos pos) const;
  // The same for a place that holds no cell yet (a search of every array).
  const ArrayFormula* ArrayFormulaCovering(CellPos pos) const;
  bool HasFormulas() const { return hasFormulas_; }

  SheetView& View() { return view_; }
  const SheetView& View() const { return view_; }

  std::size_t HyperlinkCount() const { return hyperlinks_.size(); }
  pugi::xml_node Hyperlink(std::size_t index) const { return hyperlinks_.at(index); }
  std::size_t HyperlinksUsingRelationship(std::string_view id) const;

  // How many cells referred to shared strings when the file was read.
  std::size_t LoadedStringReferences() const { return loadedStringReferences_; }

  void MarkContentChanged() { contentChanged_ = true; }
  bool ContentChanged() const { return contentChanged_; }
  // The part must be written: its content or its view changed.
  bool NeedsWrite() const { return contentChanged_ || view_.Changed(); }
  // Brings the stated dimension up to date before the part is written.
  void PrepareSave();

 private:
  struct IndexedCell {
    int column;
    pugi::xml_node node;
  };
  struct IndexedRow {
    int row;
    pugi::xml_node node;
    std::vector<IndexedCell> cells;
  };

  void CheckDimension() const;
  void IndexCells(std::size_t sharedStrings);
  void IndexRow(pugi::xml_node row, int number, std::size_t sharedStrings);
  void CheckStringIndex(CellPos pos, const pugi::xml_node& cell, std::size_t sharedStrings);
  void NoteFormula(CellPos pos, const pugi::xml_node& formula);
  void IndexArrayMembers();
  template <typename Visit>
  void ForEachCellIn(const CellArea& area, Visit visit) const;
  pugi::xml_node SheetData();
  IndexedRow& RequireRow(int number);
  std::optional<std::string> StyleForNewCell(const IndexedRow& row, int column) const;

  pugi::xml_node root_;
  std::string part_;
  std::u16string name_;
  bool hidden_;
  std::vector<IndexedRow> rows_;
  std::size_t cellCount_ = 0;
  std::map<int, SharedFormula> sharedFormulas_;
  // Array formulas of more than one cell by their first cell, and the cells
  // of the sheet inside them (a one-cell array formula is the cell's own
  // formula and needs no tracking).
  std::map<CellPos, ArrayFormula> arrayFormulas_;
  std::map<CellPos, CellPos> arrayMembers_;
  std::vector<pugi::xml_node> hyperlinks_;
  SheetView view_;
  std::size_t loadedStringReferences_ = 0;
  bool hasFormulas_ = false;
  bool contentChanged_ = false;
  bool cellsAdded_ = false;
};

}  // namespace sheet
