/*
 * Draws a grid of text cells in a scroll area, with fixed rows at the top and fixed columns at the
 * left that stay in place while the rest scroll. All rows share defaultRowHeight_ and each column
 * has its own width, and every cell is followed by a line of GridLineWidth() pixels on its right
 * and bottom. The vertical bar counts scrolling rows and topRow_ is kept at fixedRows_ plus its
 * value, while the horizontal bar counts pixels of the scrolling columns. CellRect and ColumnLeft
 * turn cells into viewport pixels for painting, hit testing and repaints. Painting hands each cell
 * to OnDrawCell with canvas_ pointing at the painter.
 */
#include "TStringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

// How near a column's right line the pointer must be to drag it.
constexpr int kSizingGrip = 3;
// The narrowest width a drag can leave; SetColWidth itself accepts down to 0.
constexpr int kMinColWidth = 4;

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  // The vectors must match colCount_ and rowCount_ from the start, because the accessors index
  // them after checking only the counts.
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  cells_.assign(static_cast<std::size_t>(rowCount_),
                std::vector<std::string>(static_cast<std::size_t>(colCount_)));
}

void TStringGrid::SetColCount(int count) {
  // At least one column; fixedCols_ is cut to count - 1 so that one column still scrolls, new
  // columns get defaultColWidth_, and every row grows or shrinks with empty cells.
  count = std::max(count, 1);
  colCount_ = count;
  colWidths_.resize(static_cast<std::size_t>(count), defaultColWidth_);
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(count));
  fixedCols_ = std::min(fixedCols_, count - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TStringGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  rowCount_ = count;
  cells_.resize(static_cast<std::size_t>(count),
                std::vector<std::string>(static_cast<std::size_t>(colCount_)));
  fixedRows_ = std::min(fixedRows_, count - 1);
  // The current row is clamped into the scrolling rows: with 1 fixed row and row_ 9,
  // SetRowCount(5) moves it to 4. UpdateScrollBars then narrows the bar's range, which pulls
  // topRow_ back too.
  row_ = std::clamp(row_, fixedRows_, count - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TStringGrid::SetFixedRows(int count) {
  // Capped at rowCount_ - 1 so at least one row scrolls; row_ and topRow_ are moved out of the
  // fixed rows.
  fixedRows_ = std::clamp(count, 0, rowCount_ - 1);
  row_ = std::max(row_, fixedRows_);
  topRow_ = std::max(topRow_, fixedRows_);
  UpdateScrollBars();
  viewport()->update();
}

void TStringGrid::SetFixedCols(int count) {
  fixedCols_ = std::clamp(count, 0, colCount_ - 1);
  UpdateScrollBars();
  viewport()->update();
}

void TStringGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = width;
  // Every column takes the new width, dropping widths set one by one or by dragging.
  std::fill(colWidths_.begin(), colWidths_.end(), width);
  UpdateScrollBars();
  viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  // At least 1, so the row pitch that VisibleScrollRows divides by is not 0 even when lines have
  // no width.
  defaultRowHeight_ = std::max(height, 1);
  UpdateScrollBars();
  viewport()->update();
}

int TStringGrid::ColWidth(int col) const {
  // Columns out of range measure 0, so the sums in FixedWidth and ColumnLeft need no checks.
  if (col < 0 || col >= colCount_) return 0;
  return colWidths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<std::size_t>(col)] = std::max(width, 0);
  UpdateScrollBars();
  viewport()->update();
}

std::string TStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return {};
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
  // Repaints only this cell; a cell out of view gives an empty rectangle and is drawn when it
  // scrolls in.
  const QRect rect = CellRect(col, row);
  if (!rect.isEmpty()) viewport()->update(rect);
}

void TStringGrid::SetRow(int row) {
  row = std::clamp(row, fixedRows_, rowCount_ - 1);
  row_ = row;
  // At least 1, so that a viewport shorter than a row still scrolls.
  const int visible = std::max(VisibleScrollRows(), 1);
  if (row < topRow_) {
    // Scrolls the row into view: above the top it becomes the top row, below the last whole row it
    // becomes the bottom one. With 1 fixed row, 5 visible and topRow_ 1, SetRow(8) sets the bar to
    // 8-5+1-1=3, so rows 4 to 8 show.
    verticalScrollBar()->setValue(row - fixedRows_);
  } else if (row >= topRow_ + visible) {
    verticalScrollBar()->setValue(row - visible + 1 - fixedRows_);
  }
  viewport()->update();
}

int TStringGrid::FixedWidth() const {
  int width = 0;
  for (int c = 0; c < fixedCols_; ++c) width += ColWidth(c) + GridLineWidth();
  return width;
}

int TStringGrid::FixedHeight() const { return fixedRows_ * (defaultRowHeight_ + GridLineWidth()); }

int TStringGrid::ScrollableWidth() const {
  int width = 0;
  for (int c = fixedCols_; c < colCount_; ++c) width += ColWidth(c) + GridLineWidth();
  return width;
}

int TStringGrid::VisibleScrollRows() const {
  const int height = viewport()->height() - FixedHeight();
  // Only whole rows are counted: a 100-pixel viewport, one fixed row of 20 and 1-pixel lines give
  // (100-21)/21 = 3.
  return std::max(height / (defaultRowHeight_ + GridLineWidth()), 0);
}

// Fixed columns stand still; the others move with the horizontal bar.
int TStringGrid::ColumnLeft(int col) const {
  int left = 0;
  if (col < fixedCols_) {
    for (int c = 0; c < col; ++c) left += ColWidth(c) + GridLineWidth();
    return left;
  }
  // Scrolling columns start after the fixed ones, shifted left by the bar's value in pixels.
  left = FixedWidth() - horizontalScrollBar()->value();
  for (int c = fixedCols_; c < col; ++c) left += ColWidth(c) + GridLineWidth();
  return left;
}

QRect TStringGrid::CellRect(int col, int row) const {
  // Empty for any cell that cannot show: out of range, a scrolling row above topRow_, a scrolling
  // column wholly under the fixed ones, or outside the viewport.
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return {};
  int top = 0;
  if (row < fixedRows_) {
    top = row * (defaultRowHeight_ + GridLineWidth());
  } else {
    if (row < topRow_) return {};
    top = FixedHeight() + (row - topRow_) * (defaultRowHeight_ + GridLineWidth());
  }
  const QRect rect(ColumnLeft(col), top, ColWidth(col), defaultRowHeight_);
  if (col >= fixedCols_ && rect.right() < FixedWidth()) return {};
  return rect.intersects(viewport()->rect()) ? rect : QRect();
}

bool TStringGrid::CellAt(const QPoint& point, int& col, int& row) const {
  // Reaches one row past the whole visible rows so the partly shown bottom row can be hit, and
  // jumps from the fixed rows straight to topRow_. Each cell takes in its lines, so a click on a
  // line belongs to the cell left of it or above it.
  const int lastRow = std::min(rowCount_ - 1, topRow_ + VisibleScrollRows());
  for (int r = 0; r <= lastRow; ++r) {
    if (r >= fixedRows_ && r < topRow_) r = topRow_;
    for (int c = 0; c < colCount_; ++c) {
      if (CellRect(c, r).adjusted(0, 0, GridLineWidth(), GridLineWidth()).contains(point)) {
        col = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

void TStringGrid::UpdateScrollBars() {
  const int scrollRows = rowCount_ - fixedRows_;
  const int visible = VisibleScrollRows();
  // In rows: 100 scrolling rows with 20 visible give 0 to 80. topRow_ is read back because
  // setRange may have clamped the value.
  verticalScrollBar()->setRange(0, std::max(scrollRows - visible, 0));
  verticalScrollBar()->setPageStep(std::max(visible, 1));
  const int room = viewport()->width() - FixedWidth();
  horizontalScrollBar()->setRange(0, std::max(ScrollableWidth() - room, 0));
  horizontalScrollBar()->setPageStep(std::max(room, 1));
  topRow_ = fixedRows_ + verticalScrollBar()->value();
}

// Only the cells under the event's rectangle are drawn: a cell that changes
// asks for its own rectangle, and drawing every visible cell for it would
// cost the whole grid's text layout on each change.
void TStringGrid::paintEvent(QPaintEvent* event) {
  const QRect dirty = event->rect();
  QPainter painter(viewport());
  painter.setClipRect(dirty);
  painter.fillRect(dirty, palette().color(QPalette::Base));
  // Valid only while this paint runs, for OnDrawCell; reset to null at the end.
  canvas_ = &painter;
  const QColor line = palette().color(QPalette::Mid);
  // Scrolling cells first, so that the fixed ones cover them at the edges.
  // Only the rows that can show: a run may list thousands of files.
  const int lastRow = std::min(rowCount_ - 1, topRow_ + VisibleScrollRows());
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r <= lastRow; ++r) {
      if (r >= fixedRows_ && r < topRow_) r = topRow_;
      for (int c = 0; c < colCount_; ++c) {
        const bool fixed = r < fixedRows_ || c < fixedCols_;
        // Pass 0 draws scrolling cells and pass 1 fixed ones, each cell in its own pass only.
        if (fixed != (pass == 1)) continue;
        const QRect rect = CellRect(c, r);
        // With its lines, which belong to the cell's right and bottom.
        if (rect.isEmpty() || !rect.adjusted(0, 0, GridLineWidth(), GridLineWidth()).intersects(dirty)) continue;
        // Fixed cells get only gdFixed; a scrolling cell of the current row is selected, and also
        // focused while the grid has focus.
        TGridDrawState state = fixed ? TGridDrawState{gdFixed} : TGridDrawState{0};
        if (!fixed && r == row_) state |= gdSelected;
        if (!fixed && r == row_ && hasFocus()) state |= gdFocused;
        // Keeps a handler's pen, brush or clip from reaching the next cell and the lines.
        painter.save();
        if (OnDrawCell) OnDrawCell(*this, c, r, rect, state);
        painter.restore();
        // The lines are drawn after the handler, so it cannot paint over them; each runs one pixel
        // past the cell.
        painter.fillRect(QRect(rect.right() + 1, rect.top(), GridLineWidth(), rect.height() + 1), line);
        painter.fillRect(QRect(rect.left(), rect.bottom() + 1, rect.width() + 1, GridLineWidth()), line);
      }
    }
  }
  canvas_ = nullptr;
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Visible rows and horizontal room depend on the viewport's size, so the ranges and topRow_ are
  // recomputed.
  UpdateScrollBars();
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The whole viewport is redrawn rather than scrolled, since fixed rows and columns must not
  // move; ColumnLeft reads the horizontal offset from the bar itself.
  topRow_ = fixedRows_ + verticalScrollBar()->value();
  viewport()->update();
}

int TStringGrid::SizingColumnAt(const QPoint& point) const {
  // Columns are sized only from the fixed rows, and the first column whose line is within
  // kSizingGrip wins: a line at 80 catches x from 77 to 83.
  if (point.y() >= FixedHeight()) return -1;
  for (int c = 0; c < colCount_; ++c) {
    const int lineX = ColumnLeft(c) + ColWidth(c);
    if (std::abs(point.x() - lineX) <= kSizingGrip) return c;
  }
  return -1;
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  // A press near a line starts sizing and leaves the row alone; otherwise a press on a scrolling
  // row selects it.
  sizingCol_ = SizingColumnAt(point);
  if (sizingCol_ >= 0) {
    sizingStartX_ = point.x();
    sizingStartWidth_ = ColWidth(sizingCol_);
    return;
  }
  int col = 0;
  int row = 0;
  if (CellAt(point, col, row) && row >= fixedRows_) SetRow(row);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (sizingCol_ >= 0) {
    // E.g. start width 64 at x 100 and pointer at 70 give 34, never less than kMinColWidth.
    SetColWidth(sizingCol_, std::max(sizingStartWidth_ + point.x() - sizingStartX_, kMinColWidth));
    return;
  }
  // Without a drag only the cursor changes, which needs the mouse tracking turned on in the
  // constructor.
  viewport()->setCursor(SizingColumnAt(point) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* /*event*/) { sizingCol_ = -1; }

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  // SetRow clamps, so paging past either end stops at the first scrolling row or the last row.
  const int page = std::max(VisibleScrollRows(), 1);
  switch (event->key()) {
    case Qt::Key_Up: SetRow(row_ - 1); break;
    case Qt::Key_Down: SetRow(row_ + 1); break;
    case Qt::Key_PageUp: SetRow(row_ - page); break;
    case Qt::Key_PageDown: SetRow(row_ + page); break;
    case Qt::Key_Home: SetRow(fixedRows_); break;
    case Qt::Key_End: SetRow(rowCount_ - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repainted because the focused mark on the current row follows focus.
  viewport()->update();
  if (OnEnter) OnEnter(*this);
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
  if (OnExit) OnExit(*this);
}

}  // namespace vcl
