/*
 * Painting goes to OnPaint through a painter already set to the widget's font and FontColor;
 * without a handler only the base widget paints.
 */
#include "TPaintBox.h"

void TPaintBox::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!OnPaint) return;
  QPainter canvas(this);
  canvas.setFont(font());
  canvas.setPen(FontColor);
  OnPaint(*this, canvas);
}
