// A string grid of the component-library kind: a table of 8-bit texts with
// fixed header rows and columns that never scroll, a current row, column
// widths the user can drag, and no drawing of its own: every cell is handed
// to OnDrawCell, which paints it on Canvas().  The grid draws only the lines
// between the cells.
//
// It is a widget, so it lives in the component library's widget part, the
// one piece of this layer whose header names Qt.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace vcl {

// The draw state of a cell: a set of these bits.
enum TGridDrawStateBit : std::uint32_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = std::uint32_t;

class TStringGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* parent = nullptr);

  int ColCount() const { return colCount_; }
  // Columns and rows added keep the texts of the cells that were there.
  void SetColCount(int count);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int count);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int count);

  // The width new columns take.
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int GridLineWidth() const { return 1; }

  // The texts of the cells; a cell outside the grid reads as empty and
  // takes no text.
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);
  // The same for readers that see the grid only as a QObject (a test
  // driving the plug-in through its exports, the accessibility layer).
  Q_INVOKABLE QString CellText(int col, int row) const { return QString::fromStdString(Cell(col, row)); }
  Q_INVOKABLE int Rows() const { return rowCount_; }

  // The current row (a row below the fixed ones); setting it scrolls the
  // grid so that the row shows.
  int Row() const { return row_; }
  void SetRow(int row);

  // Free for the program's use; the painter reads bits of it.
  std::int32_t Tag = 0;

  // The painter of the cell being drawn, null outside OnDrawCell.
  QPainter* Canvas() const { return canvas_; }
  // Called for every visible cell, in viewport coordinates; the rectangle
  // excludes the grid lines.
  std::function<void(TStringGrid& sender, int col, int row, const QRect& rect, TGridDrawState state)>
      OnDrawCell;
  // The grid got or lost the input focus.
  std::function<void(TStringGrid& sender)> OnEnter;
  std::function<void(TStringGrid& sender)> OnExit;

  // The cell's rectangle in viewport coordinates (without its lines); empty
  // when the cell does not show.
  QRect CellRect(int col, int row) const;
  // The cell under a viewport point; false outside every cell.
  bool CellAt(const QPoint& point, int& col, int& row) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int FixedWidth() const;
  int FixedHeight() const;
  int ScrollableWidth() const;
  int ColumnLeft(int col) const;
  // The column whose right line lies under x in the fixed rows, or -1.
  int SizingColumnAt(const QPoint& point) const;
  void UpdateScrollBars();
  int VisibleScrollRows() const;

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedRows_ = 1;
  int fixedCols_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<int> colWidths_;
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  int row_ = 1;
  int topRow_ = 1;
  int sizingCol_ = -1;
  int sizingStartX_ = 0;
  int sizingStartWidth_ = 0;
  QPainter* canvas_ = nullptr;
};

}  // namespace vcl
