// The component library's placing of controls, for forms drawn in Designer.
// Each control keeps the place its .ui file gives it; two dynamic string
// properties there say how it follows when its parent changes size:
//
//   align    "alTop", "alBottom", "alLeft" or "alClient": the control takes
//            the parent's client area at full width (top, bottom) or full
//            height (left), keeping its other extent; the top ones are
//            stacked first, then the bottom ones, then the left ones, each
//            kind in the order of their places; an alClient control fills
//            what is left.  Hidden controls take no room.
//   anchors  the edges, among "akLeft|akTop|akRight|akBottom", whose
//            distance to the same edge of the parent stays; a control
//            anchored on neither side of a direction keeps its centre at
//            the same proportion of the parent.  Without the property a
//            control is anchored left and top, and does not move.
//
// The client area keeps the margins the form gives it, where its aligned
// controls lie in the .ui file: inside a group box's edge and below its
// caption, say, as the form's fonts measure them rather than the fonts
// that stand in for them here.  A side no aligned control reaches is the
// parent's edge.
#pragma once

#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

namespace vcl {

class TAnchorLayout : public QLayout {
 public:
  // Gives every widget in Form whose children carry align or anchors such a
  // layout, with those children in it.  Call right after setupUi, while the
  // widgets still have the places the .ui file gave them.
  static void Install(QWidget* Form);

  explicit TAnchorLayout(QWidget* Parent);
  ~TAnchorLayout() override;
  TAnchorLayout(const TAnchorLayout&) = delete;
  TAnchorLayout& operator=(const TAnchorLayout&) = delete;

  void addItem(QLayoutItem* Item) override;
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& Rect) override;

 private:
  enum class TAlign { alNone, alTop, alBottom, alLeft, alClient };
  struct TControl;

  // Distances of the client area from the parent's edges; -1 for a side
  // the form leaves open.
  struct TMargins {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;
  };

  void TakeMargins(const TControl& Control);
  QRect ClientArea(const QRect& Rect) const;
  void AlignControls(TAlign Align, QRect& Room);
  void AnchorControl(TControl& Control, const QSize& ParentSize);
  static void Place(TControl& Control, const QRect& Place);

  std::vector<TControl> FControls;
  TMargins FMargins;
  // The parent's size when the controls' places were last taken.
  QSize FParentSize;
};

}  // namespace vcl
