// The component library's check list box: a list whose items carry a
// two-state check box each, drawn by the list itself, while the owner draws
// the items' texts.  Items can be disabled one by one: a disabled item can
// still become the current one, but nothing the user does toggles it.
//
// The list reacts to the mouse and the keyboard as the component does: a
// left press on an enabled item's box toggles it and raises ClickCheck, the
// space key toggles the current enabled item the same way; MouseDown is
// raised before the list's own reaction to a press, MouseUp after a release.
// Every row has the same height, ItemHeight.
#pragma once

#include <QListWidget>

#include <functional>

class QPainter;

class TCheckListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  // Draws an item's text into the part of its row right of the check box;
  // without it a row shows only its box.
  using TDrawItemEvent = std::function<void(QPainter& canvas, int index, const QRect& rect)>;
  TDrawItemEvent OnDrawItem;

  // A free number for the owner's use, 0 at creation.
  int Tag = 0;

  int Count() const { return count(); }
  void AddItem(const QString& text);
  void ClearItems();
  QString ItemText(int index) const;

  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);

  // The current item, -1 for none.
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index) { setCurrentRow(index); }

  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);

  // The item under a point of the list's client area; -1 for a point that
  // lies on no item, such as the empty space below the last one.
  int ItemAtPos(const QPoint& point) const;
  // An item's whole row, and the check box in it, in client coordinates.
  QRect ItemRect(int index) const;
  QRect CheckRect(int index) const;

 signals:
  void MouseDown(Qt::MouseButton button, Qt::MouseButtons held, const QPoint& point);
  void MouseUp(Qt::MouseButton button, Qt::MouseButtons held, const QPoint& point);
  void ClickCheck();
  // Focus went to another control of the window.
  void Exit();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class TCheckListBoxDelegate;

  // The width taken by the box at the left of every row.
  int CheckAreaWidth() const;
  QRect CheckRectIn(const QRect& row) const;
  void ToggleByUser(int index);
  void DrawItem(QPainter& painter, const QRect& row, int index, bool focused) const;

  int itemHeight_ = 16;
};
