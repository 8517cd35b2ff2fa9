#include "TCheckListBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

namespace {

// Qt's own enabled flag would keep a disabled item from becoming the
// current one; the component lets it, so the list keeps its own.
constexpr int kEnabledRole = Qt::UserRole;
// Room left and right of the box within its column.
constexpr int kCheckMargin = 2;

}  // namespace

// Hands the painting of every row to the list and gives every row the
// list's item height.  The list decides on toggling itself: the delegate
// never edits.
class TCheckListBoxDelegate : public QStyledItemDelegate {
 public:
  explicit TCheckListBoxDelegate(TCheckListBox& list) : QStyledItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    list_.DrawItem(*painter, option.rect, index.row(), option.state.testFlag(QStyle::State_HasFocus));
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {list_.viewport()->width(), list_.ItemHeight()};
  }

  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                   const QModelIndex&) override {
    return false;
  }

 private:
  TCheckListBox& list_;
};

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TCheckListBoxDelegate(*this));
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TCheckListBox::AddItem(const QString& text) {
  auto* item = new QListWidgetItem(text, this);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(Qt::CheckStateRole, Qt::Unchecked);
  item->setData(kEnabledRole, true);
}

void TCheckListBox::ClearItems() { clear(); }

QString TCheckListBox::ItemText(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr ? entry->text() : QString();
}

bool TCheckListBox::Checked(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr && entry->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
  if (QListWidgetItem* entry = item(index)) entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TCheckListBox::ItemEnabled(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr && entry->data(kEnabledRole).toBool();
}

void TCheckListBox::SetItemEnabled(int index, bool enabled) {
  if (QListWidgetItem* entry = item(index)) entry->setData(kEnabledRole, enabled);
}

void TCheckListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  doItemsLayout();
}

int TCheckListBox::ItemAtPos(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() : -1;
}

QRect TCheckListBox::ItemRect(int index) const {
  const QListWidgetItem* entry = item(index);
  return entry != nullptr ? visualItemRect(entry) : QRect();
}

QRect TCheckListBox::CheckRect(int index) const {
  const QRect row = ItemRect(index);
  return row.isNull() ? QRect() : CheckRectIn(row);
}

int TCheckListBox::CheckAreaWidth() const {
  return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2 * kCheckMargin;
}

QRect TCheckListBox::CheckRectIn(const QRect& row) const {
  const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  return {row.left() + kCheckMargin, row.top() + (row.height() - height) / 2, width, height};
}

void TCheckListBox::ToggleByUser(int index) {
  if (!ItemEnabled(index)) return;
  SetChecked(index, !Checked(index));
  emit ClickCheck();
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  emit MouseDown(event->button(), event->buttons(), point);
  if (event->button() == Qt::LeftButton) {
    const int index = ItemAtPos(point);
    // The whole column of the box counts, not only the box's square.
    if (index >= 0 && point.x() - ItemRect(index).left() < CheckAreaWidth()) ToggleByUser(index);
  }
  QListWidget::mousePressEvent(event);
}

// The second press of a double click is a press like the first, so that
// quick clicks toggle as often as they are made.
void TCheckListBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TCheckListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  emit MouseUp(event->button(), event->buttons(), event->position().toPoint());
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    if (currentRow() >= 0) ToggleByUser(currentRow());
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

void TCheckListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  // Another window taking the keyboard is no leaving of the control.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit Exit();
}

void TCheckListBox::DrawItem(QPainter& painter, const QRect& row, int index, bool focused) const {
  const int boxColumn = CheckAreaWidth();
  painter.fillRect(QRect(row.left(), row.top(), boxColumn, row.height()), palette().color(QPalette::Base));

  const bool enabled = ItemEnabled(index) && isEnabled();
  QStyleOptionButton box;
  box.initFrom(this);
  // The box keeps the look of a check box whatever colours the list takes.
  box.palette = QApplication::palette(this);
  box.palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
  box.rect = CheckRectIn(row);
  box.state = Checked(index) ? QStyle::State_On : QStyle::State_Off;
  if (enabled) box.state |= QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);

  const QRect textRect = row.adjusted(boxColumn, 0, 0, 0);
  if (OnDrawItem) {
    painter.save();
    OnDrawItem(painter, index, textRect);
    painter.restore();
  }
  if (focused) {
    QStyleOptionFocusRect mark;
    mark.initFrom(this);
    mark.rect = textRect;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, &painter, this);
  }
}
