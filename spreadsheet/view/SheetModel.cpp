/*
 * Presents the active worksheet of a workbook as a Qt table model whose size only grows: a margin
 * past the sheet's last cell and active cell, more rows as the view scrolls, and more around any
 * cell the grid moves to. Cells are read and written through Cell objects built on each call.
 * Automation errors become shown text or a refusal message. The workbook's view watcher calls
 * WorkbookChanged, which resets the model when the active sheet changes and otherwise grows it and
 * repaints every cell. Detach and SetWorkbook remove the watcher before the model lets go of a
 * workbook.
 */
#include "SheetModel.h"

#include <algorithm>

#include "automation/AutomationError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"
#include "package/PackageLimits.h"
#include "QtText.h"

namespace sheet {

namespace {

// What an empty sheet shows, and how far beyond its last cell the grid
// reaches, as a user expects of a spreadsheet.
constexpr int kShownRows = 100;
constexpr int kShownColumns = 26;
constexpr int kMarginRows = 50;
constexpr int kMarginColumns = 10;
constexpr int kFetchRows = 100;

}  // namespace

QString ColumnLetters(int column) {
  QString letters;
  // Bijective base 26: 28 gives 'B' from (28 − 1) % 26 = 1, then rest (28 − 1) / 26 = 1 gives 'A',
  // so "AB". A column of 0 or less gives an empty string.
  for (int rest = column; rest > 0; rest = (rest - 1) / 26) {
    letters.prepend(QChar(u'A' + static_cast<char16_t>((rest - 1) % 26)));
  }
  return letters;
}

SheetModel::SheetModel(WorkbookTarget workbook, QObject* parent)
    : QAbstractTableModel(parent), workbook_(std::move(workbook)) {
  // No view is attached yet during construction, so the extent is set without beginResetModel.
  Watch();
  shownSheet_ = ActiveSheet();
  ResetExtent();
}

SheetModel::~SheetModel() { Detach(); }

void SheetModel::Watch() {
  if (Workbook* book = Book()) book->SetViewWatcher([this] { WorkbookChanged(); });
}

void SheetModel::Detach() {
  // The watcher is removed first, so a closing workbook can no longer call back into this model.
  // With attached_ false, Book() returns nullptr from then on.
  if (Workbook* book = Book()) book->SetViewWatcher({});
  beginResetModel();
  attached_ = false;
  shownSheet_ = nullptr;
  rows_ = columns_ = 0;
  endResetModel();
}

void SheetModel::SetWorkbook(WorkbookTarget workbook) {
  // The old workbook must stop calling this model before workbook_ points elsewhere.
  if (Workbook* book = Book()) book->SetViewWatcher({});
  beginResetModel();
  workbook_ = std::move(workbook);
  attached_ = true;
  Watch();
  shownSheet_ = ActiveSheet();
  ResetExtent();
  endResetModel();
  if (onSheetSwitched) onSheetSwitched();
}

Workbook* SheetModel::Book() const {
  if (!attached_) return nullptr;
  const std::shared_ptr<Workbook> book = workbook_.WeakBook().lock();
  // The instance holds an open workbook; a closed one shows nothing.
  return book ? book.get() : nullptr;
}

Worksheet* SheetModel::ActiveSheet() const {
  Workbook* book = Book();
  return book ? book->SheetAtTab(book->ActiveTab()) : nullptr;
}

std::optional<Cell> SheetModel::CellAt(CellPos pos) const {
  Workbook* book = Book();
  Worksheet* worksheet = ActiveSheet();
  if (!book || !worksheet) return std::nullopt;
  return Cell(*book, *worksheet, pos);
}

CellLook SheetModel::LookAt(const QModelIndex& index) const {
  if (const std::optional<Cell> cell = CellAt(PosOf(index))) {
    try {
      return LookOf(*cell);
    } catch (const ole::AutomationError& error) {
      // A damaged cell shows what is wrong with it instead of its text.
      CellLook look;
      look.text = QString::fromStdString(error.what());
      // The error text is drawn in red in the default font, as a single run.
      look.runs.push_back(RunLook{look.text, QtFont(FontProps{}), Qt::red});
      look.fill = Qt::white;
      look.alignment = Qt::AlignLeft | Qt::AlignBottom;
      return look;
    }
  }
  return CellLook{};
}

CellPos SheetModel::PosOf(const QModelIndex& index) { return CellPos{index.row() + 1, index.column() + 1}; }

// The inverse of PosOf: A1, row 1 column 1, is Qt index (0, 0).
QModelIndex SheetModel::IndexOf(CellPos pos) const { return index(pos.row - 1, pos.column - 1); }

void SheetModel::ResetExtent() {
  int rows = kShownRows;
  int columns = kShownColumns;
  if (const Worksheet* worksheet = ActiveSheet()) {
    worksheet->ForEachCell([&](CellPos pos, const pugi::xml_node&) {
      // A last cell at row 120, column 3 gives max(100, 170) = 170 rows and max(26, 13) = 26
      // columns.
      rows = std::max(rows, pos.row + kMarginRows);
      columns = std::max(columns, pos.column + kMarginColumns);
    });
    const CellPos active = worksheet->View().ActiveCell();
    rows = std::max(rows, active.row + kMarginRows);
    columns = std::max(columns, active.column + kMarginColumns);
  } else {
    // Without an active worksheet the grid has no rows or columns.
    rows = columns = 0;
  }
  rows_ = std::min(rows, limits::kMaxRows);
  columns_ = std::min(columns, limits::kMaxColumns);
}

void SheetModel::GrowTo(int rows, int columns) {
  rows = std::min(rows, limits::kMaxRows);
  columns = std::min(columns, limits::kMaxColumns);
  // GrowTo only adds rows and columns, announcing each insertion so that attached views keep their
  // indexes; the model never shrinks here.
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
  if (columns > columns_) {
    beginInsertColumns(QModelIndex(), columns_, columns - 1);
    columns_ = columns;
    endInsertColumns();
  }
}

void SheetModel::ShowUpTo(CellPos pos) { GrowTo(pos.row + kMarginRows, pos.column + kMarginColumns); }

void SheetModel::WorkbookChanged() {
  if (ActiveSheet() != shownSheet_) {
    beginResetModel();
    shownSheet_ = ActiveSheet();
    ResetExtent();
    endResetModel();
    if (onSheetSwitched) onSheetSwitched();
  } else {
    // ResetExtent computes the new extent. The old counts are then put back so that GrowTo can
    // announce the difference as inserted rows and columns. A deleted cell therefore never shrinks
    // the grid.
    const int rows = rows_;
    const int columns = columns_;
    ResetExtent();
    const int grownRows = rows_;
    const int grownColumns = columns_;
    rows_ = rows;
    columns_ = columns;
    GrowTo(grownRows, grownColumns);
    // The change could concern any cell, content or format, so every shown cell is repainted.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  }
  if (onShownChange) onShownChange();
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::optional<Cell> cell = CellAt(PosOf(index));
  if (!cell) return {};
  try {
    switch (role) {
      case Qt::DisplayRole:
        return ToQString(cell->Text());
      case Qt::EditRole:
        // Editing starts from the formula in A1 style, which setData writes back in the same
        // style.
        return ToQString(cell->Formula(FormulaStyle::A1));
      default:
        return {};
    }
  } catch (const ole::AutomationError& error) {
    // A cell that cannot be read shows the error text in place of its value or formula.
    return QString::fromStdString(error.what());
  }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  std::optional<Cell> cell = CellAt(PosOf(index));
  if (!cell) return false;
  try {
    cell->SetFormula(ToU16(value.toString()), FormulaStyle::A1);
  } catch (const ole::AutomationError& error) {
    if (onRefusal) onRefusal(QString::fromStdString(error.what()));
    return false;
  }
  return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Sections count from 0, headers from 1: section 0 is column "A" and row 1.
  return orientation == Qt::Horizontal ? QVariant(ColumnLetters(section + 1)) : QVariant(section + 1);
}

bool SheetModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && ActiveSheet() && rows_ < limits::kMaxRows;
}

void SheetModel::fetchMore(const QModelIndex& parent) {
  // Scrolling to the bottom adds kFetchRows rows at a time; columns only grow through ShowUpTo or
  // a workbook change.
  if (canFetchMore(parent)) GrowTo(rows_ + kFetchRows, columns_);
}

}  // namespace sheet
