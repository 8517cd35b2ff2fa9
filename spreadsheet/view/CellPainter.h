// Paints a cell of the in-place view as the sheet shows it: the cell's
// fill, its text run by run in each run's font and colour, the selection's
// tint, and the frame of the active cell.
#pragma once

#include <QStyledItemDelegate>

namespace sheet {

class SheetModel;
struct CellLook;

class CellPainter final : public QStyledItemDelegate {
 public:
  CellPainter(const SheetModel& model, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The rectangle's content as the look says, without selection marks.
  static void PaintLook(QPainter& painter, const QRect& rect, const CellLook& look);

 private:
  const SheetModel& model_;
};

}  // namespace sheet
