/*
 * Paints one cell from its CellLook. It fills the rectangle, lays the runs out as a single
 * unwrapped line in each run's font and colour, and places that line by the look's alignment at
 * the bottom of the cell. It then draws the active cell's frame or the selection's tint over the
 * cell. PaintLook is static, so it paints a look without a model.
 */
#include "CellPainter.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

#include "SheetModel.h"

namespace sheet {

namespace {

constexpr int kPadding = 2;

// The runs as one paragraph: each run's font and colour over its span.
void LayOut(QTextLayout& layout, const CellLook& look) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const RunLook& run : look.runs) {
    QTextLayout::FormatRange range;
    // Ranges count QString units of the joined text and are taken before the run is appended, so
    // each range begins where the previous one ended.
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(run.text.size());
    range.format.setFont(run.font);
    range.format.setForeground(run.color);
    formats.push_back(range);
    text += run.text;
  }
  // A line break inside a cell shows as a blank, as in a cell that does
  // not wrap its text.
  text.replace(QChar(u'\n'), QChar(u' '));
  layout.setText(text);
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setPosition(QPointF(0, 0));
  layout.endLayout();
}

}  // namespace

CellPainter::CellPainter(const SheetModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

void CellPainter::PaintLook(QPainter& painter, const QRect& rect, const CellLook& look) {
  if (look.fill.isValid()) painter.fillRect(rect, look.fill);
  if (look.runs.empty()) return;
  QTextLayout layout;
  LayOut(layout, look);
  if (layout.lineCount() == 0) return;
  const QTextLine line = layout.lineAt(0);
  // Padding narrows both sides, and the bottom edge comes in one pixel.
  const QRect inner = rect.adjusted(kPadding, 0, -kPadding, -1);
  qreal x = inner.left();
  if (look.alignment & Qt::AlignRight) x = inner.right() - line.naturalTextWidth();
  // Centring is tested last, so it wins when both horizontal flags are set.
  if (look.alignment & Qt::AlignHCenter) x = inner.left() + (inner.width() - line.naturalTextWidth()) / 2;
  const qreal y = inner.bottom() - line.height();
  painter.save();
  // Text wider than the cell is clipped at the cell's edge, not at the padded inner rectangle.
  painter.setClipRect(rect);
  layout.draw(&painter, QPointF(x, y));
  painter.restore();
}

void CellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  PaintLook(*painter, option.rect, model_.LookAt(index));
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  // The current cell gets the frame instead of the tint, even when it is also selected.
  const bool current = view && view->currentIndex() == index;
  if (current) {
    painter->save();
    painter->setPen(QPen(QColor(0x21, 0x73, 0x46), 2));
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  } else if (option.state & QStyle::State_Selected) {
    QColor tint = option.palette.highlight().color();
    tint.setAlpha(60);
    painter->fillRect(option.rect, tint);
  }
}

}  // namespace sheet
