// The in-place view's grid: the active sheet's cells, the current cell and
// the selection moved with the mouse and the keys as in a spreadsheet, and
// a cell's content edited in place (typing, F2 or a double click; Enter
// moves down, Tab to the right).  The sheet's own active cell and
// selection follow the grid, and the grid follows them when automation
// moves them.
#pragma once

#include <QTableView>

#include <functional>
#include <vector>

#include "model/CellRange.h"

namespace sheet {

class SheetModel;

class SheetGrid final : public QTableView {
 public:
  SheetGrid(SheetModel& model, QWidget* parent);

  // Shows the sheet's active cell and selection (after a change that the
  // grid did not make).
  void FollowSheet();
  // Rows as high as the largest font in them needs.
  void FitRowHeights();

  // The selected areas, clipped to what the grid shows, and the active cell.
  std::vector<CellArea> SelectedAreas() const;

  // Delete, in the view: the selection's contents go.
  std::function<void()> onClearContents;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void MoveBy(int rows, int columns);
  void TellSheet();
  // Brings the active cell into view, from the sheet's top left corner
  // while the grid has no room yet to show a cell in.
  void ShowActiveCell();

  SheetModel& model_;
  bool following_ = false;
  bool showPending_ = true;
};

}  // namespace sheet
