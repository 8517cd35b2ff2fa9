/*
 * Shows the sheet model in a Qt table view and keeps the grid and the sheet's own view in step. A
 * change made in the grid (current cell, selection) goes to the sheet through TellSheet. A change
 * made elsewhere comes back through FollowSheet, which sets following_ so that the grid's own
 * change notifications do not write the sheet's selection back to it. Keys and editor hints are
 * turned into MoveBy calls. MoveBy grows the model before it clamps, so moving past the shown rows
 * extends the grid instead of stopping at its edge.
 */
#include "SheetGrid.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <map>

#include "CellPainter.h"
#include "SheetModel.h"
#include "model/Worksheet.h"

namespace sheet {

namespace {

// A row of the default font (11 points) is 20 pixels high in Excel, a
// column 64 pixels wide; the view's columns are wider for the texts of a
// translation table.
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 100;

}  // namespace

SheetGrid::SheetGrid(SheetModel& model, QWidget* parent) : QTableView(parent), model_(model) {
  setModel(&model_);
  setItemDelegate(new CellPainter(model_, this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  // Each new column or row takes these defaults; FitRowHeights can only make rows taller than
  // kRowHeight, never shorter.
  horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setMinimumSectionSize(kRowHeight / 2);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setGridStyle(Qt::SolidLine);
  FitRowHeights();
  FollowSheet();
}

std::vector<CellArea> SheetGrid::SelectedAreas() const {
  std::vector<CellArea> areas;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    // Qt ranges count from 0 and the sheet's positions from 1, so a Qt range over rows 0 to 2 of
    // column 1 becomes B1:B3.
    areas.push_back(CellArea{CellPos{range.top() + 1, range.left() + 1}, CellPos{range.bottom() + 1, range.right() + 1}});
  }
  const QModelIndex current = currentIndex();
  // With nothing selected but a current cell, the current cell alone is the selection, so callers
  // always get an area while a cell is current.
  if (areas.empty() && current.isValid()) areas.push_back(CellArea{SheetModel::PosOf(current), SheetModel::PosOf(current)});
  return areas;
}

void SheetGrid::FollowSheet() {
  const Worksheet* worksheet = model_.ActiveSheet();
  if (!worksheet) return;
  // setCurrentIndex and select below fire currentChanged and selectionChanged; following_ makes
  // TellSheet ignore them, because the selection being set here comes from the sheet.
  following_ = true;
  const SheetView& view = worksheet->View();
  // The model must already reach the active cell, or IndexOf would give an invalid index for it.
  model_.ShowUpTo(view.ActiveCell());
  QItemSelection selection;
  const int lastRow = model_.rowCount();
  const int lastColumn = model_.columnCount();
  for (const CellArea& area : view.SelectedAreas()) {
    const CellPos first = area.first;
    // Areas are clipped to the rows and columns shown: with 150 rows shown, rows 5 to 1000 become
    // rows 5 to 150. An area that starts beyond them is skipped.
    const CellPos last{std::min(area.last.row, lastRow), std::min(area.last.column, lastColumn)};
    if (first.row > last.row || first.column > last.column) continue;
    selection.select(model_.IndexOf(first), model_.IndexOf(last));
  }
  const QModelIndex active = model_.IndexOf(view.ActiveCell());
  // NoUpdate moves the current cell without touching the selection, which the next line then
  // replaces as a whole.
  selectionModel()->setCurrentIndex(active, QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  ShowActiveCell();
  viewport()->update();
  following_ = false;
}

void SheetGrid::ShowActiveCell() {
  const QModelIndex active = currentIndex();
  if (!active.isValid()) return;
  // Scrolled while the grid is still smaller than a cell, the cell would
  // end up at the left edge and the columns before it out of sight.
  if (viewport()->width() < 2 * kColumnWidth || viewport()->height() < 2 * kRowHeight) {
    showPending_ = true;
    return;
  }
  // The first scroll after the grid has room starts from the top left corner, so the columns and
  // rows before the active cell stay in sight where they fit.
  if (showPending_) {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    showPending_ = false;
  }
  scrollTo(active);
}

void SheetGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (showPending_) ShowActiveCell();
}

void SheetGrid::FitRowHeights() {
  const Worksheet* worksheet = model_.ActiveSheet();
  if (!worksheet) return;
  std::map<int, int> heights;
  // Every cell gets an entry, even one without runs, so a row whose cells have no runs is set back
  // to kRowHeight.
  worksheet->ForEachCell([&](CellPos pos, const pugi::xml_node&) {
    int& height = heights[pos.row];
    for (const RunLook& run : model_.LookAt(model_.IndexOf(pos)).runs) {
      // A run whose font is 25.3 pixels high needs ceil(25.3) + 4 = 30 pixels.
      height = std::max(height, static_cast<int>(std::ceil(QFontMetricsF(run.font).height())) + 4);
    }
  });
  for (const auto& [row, height] : heights) {
    // Rows beyond what the model shows are skipped; resizeSection takes the 0-based section.
    if (row <= model_.rowCount()) verticalHeader()->resizeSection(row - 1, std::max(kRowHeight, height));
  }
}

void SheetGrid::TellSheet() {
  if (following_) return;
  Worksheet* worksheet = model_.ActiveSheet();
  const QModelIndex current = currentIndex();
  if (!worksheet || !current.isValid()) return;
  const CellPos active = SheetModel::PosOf(current);
  worksheet->View().SetSelection(SelectedAreas(), active);
  // The model grows to keep a margin around the new active cell, so the user can keep moving into
  // fresh rows and columns.
  model_.ShowUpTo(active);
}

void SheetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  TellSheet();
}

void SheetGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  TellSheet();
}

void SheetGrid::MoveBy(int rows, int columns) {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  // Moving up or left from the first row or column stops there; Shift+Enter in row 1 stays in row
  // 1.
  const int row = std::max(0, current.row() + rows);
  const int column = std::max(0, current.column() + columns);
  model_.ShowUpTo(CellPos{row + 1, column + 1});
  // After ShowUpTo the model reaches the target unless it hit the sheet's limits, and the clamp to
  // the last row and column handles that case.
  const QModelIndex next = model_.index(std::min(row, model_.rowCount() - 1), std::min(column, model_.columnCount() - 1));
  selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
  scrollTo(next);
}

// F2 and a double click edit what the cell holds with the cursor at its
// end; a typed key replaces it.
bool SheetGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!QTableView::edit(index, trigger, event)) return false;
  if (trigger == EditKeyPressed || trigger == DoubleClicked) {
    // A key that starts editing (AnyKeyPressed) keeps Qt's behaviour, so the typed character
    // replaces the contents.
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(index))) {
      editor->deselect();
      editor->end(false);
    }
  }
  return true;
}

void SheetGrid::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    switch (event->key()) {
      case Qt::Key_Delete:
        // Delete is consumed even when no handler is set, so it never reaches the table view's own
        // key handling.
        if (onClearContents) onClearContents();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        MoveBy(event->modifiers() & Qt::ShiftModifier ? -1 : 1, 0);
        return;
      default:
        break;
    }
  }
  QTableView::keyPressEvent(event);
}

// Enter commits the edit and moves down, Tab commits and moves right; the
// next cell is not edited until the user types again.
void SheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // NoHint stops the base class from moving or opening the next editor; the hint is applied below
  // through MoveBy instead, which also grows the model and leaves the next cell unedited.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (hint == QAbstractItemDelegate::SubmitModelCache) MoveBy(1, 0);
  if (hint == QAbstractItemDelegate::EditNextItem) MoveBy(0, 1);
  if (hint == QAbstractItemDelegate::EditPreviousItem) MoveBy(0, -1);
}

}  // namespace sheet
