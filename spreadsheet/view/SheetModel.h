// The active sheet of an embedded workbook as a Qt table model: what the
// in-place view's grid shows and edits.  It watches the workbook, so a
// change made through automation shows at once, and the grid hears of it
// to follow the sheet's active cell and selection.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <optional>

#include "CellLook.h"
#include "objects/Targets.h"
#include "model/Cell.h"

namespace sheet {

class SheetModel final : public QAbstractTableModel {
 public:
  explicit SheetModel(WorkbookTarget workbook, QObject* parent = nullptr);
  ~SheetModel() override;
  SheetModel(const SheetModel&) = delete;
  SheetModel& operator=(const SheetModel&) = delete;

  // Shows another workbook (one loaded in place of the first).
  void SetWorkbook(WorkbookTarget workbook);
  // What the model stops at once its workbook is closed: nothing shows.
  void Detach();

  // The workbook and its active worksheet; nullptr once the workbook is
  // closed, or when the active sheet is no worksheet.
  Workbook* Book() const;
  Worksheet* ActiveSheet() const;
  std::optional<Cell> CellAt(CellPos pos) const;
  CellLook LookAt(const QModelIndex& index) const;

  static CellPos PosOf(const QModelIndex& index);
  QModelIndex IndexOf(CellPos pos) const;
  // The model grows, up to the sheet's last row and column, to show the
  // cell and a margin beyond it.
  void ShowUpTo(CellPos pos);

  // Called after every change the workbook shows (content, format, active
  // sheet, selection), and after the active sheet changed.
  std::function<void()> onShownChange;
  std::function<void()> onSheetSwitched;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // An edit writes what the user typed as a formula or constant; a
  // refusal (a protected sheet, part of an array) is handed to onRefusal.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  std::function<void(const QString& message)> onRefusal;

 private:
  void Watch();
  void WorkbookChanged();
  void ResetExtent();
  void GrowTo(int rows, int columns);

  WorkbookTarget workbook_;
  bool attached_ = true;
  const Worksheet* shownSheet_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
};

// A column's letters, as the header shows them (1 is "A", 27 "AA").
QString ColumnLetters(int column);

}  // namespace sheet
