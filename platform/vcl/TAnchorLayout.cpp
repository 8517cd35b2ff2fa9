#include "vcl/TAnchorLayout.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace vcl {

namespace {

constexpr const char* kAlignProperty = "align";
constexpr const char* kAnchorsProperty = "anchors";

bool HasPlacing(const QWidget* Control) {
  return Control->property(kAlignProperty).isValid() || Control->property(kAnchorsProperty).isValid();
}

}  // namespace

struct TAnchorLayout::TControl {
  QLayoutItem* Item;  // owned by the layout until takeAt hands it on
  TAlign Align;
  bool Left;
  bool Top;
  bool Right;
  bool Bottom;
  // The place the anchors keep distances from, when the parent had the size
  // RuleParentSize: the .ui file's, or where code last put the control.
  QRect Rule;
  QSize RuleParentSize;
  // Where this layout put the control last.
  QRect Placed;
};

void TAnchorLayout::Install(QWidget* Form) {
  for (QWidget* control : Form->findChildren<QWidget*>()) {
    if (!HasPlacing(control)) continue;
    QWidget* parent = control->parentWidget();
    auto* layout = dynamic_cast<TAnchorLayout*>(parent->layout());
    if (layout == nullptr) {
      if (parent->layout() != nullptr) {
        qWarning("%s has a layout of its own: %s is not anchored", qPrintable(parent->objectName()),
                 qPrintable(control->objectName()));
        continue;
      }
      layout = new TAnchorLayout(parent);  // the parent owns its layout
    }
    layout->addWidget(control);
  }
}

TAnchorLayout::TAnchorLayout(QWidget* Parent) : QLayout(Parent), FParentSize(Parent->size()) {
  setContentsMargins(0, 0, 0, 0);
  // The window keeps the sizes its form gives it; nothing here limits them.
  setSizeConstraint(QLayout::SetNoConstraint);
  // The client area is worked out here, the component library's way.
  Parent->setAttribute(Qt::WA_LayoutOnEntireRect);
}

TAnchorLayout::~TAnchorLayout() {
  for (TControl& control : FControls) delete control.Item;
}

void TAnchorLayout::addItem(QLayoutItem* Item) {
  TControl control{Item, TAlign::alNone, true, true, false, false, {}, FParentSize, {}};
  if (QWidget* widget = Item->widget()) {
    const QString alignName = widget->property(kAlignProperty).toString();
    if (alignName == QLatin1String("alTop")) control.Align = TAlign::alTop;
    if (alignName == QLatin1String("alBottom")) control.Align = TAlign::alBottom;
    if (alignName == QLatin1String("alLeft")) control.Align = TAlign::alLeft;
    if (alignName == QLatin1String("alClient")) control.Align = TAlign::alClient;
    const QVariant anchors = widget->property(kAnchorsProperty);
    if (anchors.isValid()) {
      const QStringList edges = anchors.toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
      control.Left = edges.contains(QLatin1String("akLeft"));
      control.Top = edges.contains(QLatin1String("akTop"));
      control.Right = edges.contains(QLatin1String("akRight"));
      control.Bottom = edges.contains(QLatin1String("akBottom"));
    }
    control.Rule = control.Placed = widget->geometry();
    if (control.Align != TAlign::alNone) TakeMargins(control);
  }
  FControls.push_back(control);
  invalidate();
}

QLayoutItem* TAnchorLayout::itemAt(int Index) const {
  if (Index < 0 || Index >= count()) return nullptr;
  return FControls[static_cast<std::size_t>(Index)].Item;
}

QLayoutItem* TAnchorLayout::takeAt(int Index) {
  if (Index < 0 || Index >= count()) return nullptr;
  QLayoutItem* item = FControls[static_cast<std::size_t>(Index)].Item;
  FControls.erase(FControls.begin() + Index);
  invalidate();
  return item;
}

int TAnchorLayout::count() const { return static_cast<int>(FControls.size()); }

// The form's own size: the controls' places are given, not asked of them.
QSize TAnchorLayout::sizeHint() const { return FParentSize; }

QSize TAnchorLayout::minimumSize() const { return {0, 0}; }

void TAnchorLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  const QSize parentSize = parentWidget()->size();
  for (TControl& control : FControls) {
    // A control that code has moved since keeps its distances from there.
    const QWidget* widget = control.Item->widget();
    if (widget != nullptr && widget->geometry() != control.Placed) {
      control.Rule = control.Placed = widget->geometry();
      control.RuleParentSize = FParentSize;
    }
  }
  QRect room = ClientArea(Rect);
  for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alClient}) {
    AlignControls(kind, room);
  }
  for (TControl& control : FControls) {
    if (control.Align == TAlign::alNone) AnchorControl(control, parentSize);
  }
  FParentSize = parentSize;
}

// Each side of the client area that an aligned control reaches in the form:
// all of them reach the left; the right all but a left one; the top all
// but a bottom one, the bottom all but a top one.
void TAnchorLayout::TakeMargins(const TControl& Control) {
  const auto least = [](int& margin, int distance) { margin = margin < 0 ? distance : std::min(margin, distance); };
  const QRect& place = Control.Rule;
  least(FMargins.Left, place.left());
  if (Control.Align != TAlign::alLeft) least(FMargins.Right, FParentSize.width() - place.right() - 1);
  if (Control.Align != TAlign::alBottom) least(FMargins.Top, place.top());
  if (Control.Align != TAlign::alTop) least(FMargins.Bottom, FParentSize.height() - place.bottom() - 1);
}

QRect TAnchorLayout::ClientArea(const QRect& Rect) const {
  const QSize size = parentWidget()->size();
  QRect area = Rect;
  if (FMargins.Left >= 0) area.setLeft(std::max(Rect.left(), FMargins.Left));
  if (FMargins.Top >= 0) area.setTop(std::max(Rect.top(), FMargins.Top));
  if (FMargins.Right >= 0) area.setRight(std::min(Rect.right(), size.width() - FMargins.Right - 1));
  if (FMargins.Bottom >= 0) area.setBottom(std::min(Rect.bottom(), size.height() - FMargins.Bottom - 1));
  return area;
}

void TAnchorLayout::AlignControls(TAlign Align, QRect& Room) {
  std::vector<TControl*> controls;
  for (TControl& control : FControls) {
    const QWidget* widget = control.Item->widget();
    if (control.Align == Align && widget != nullptr && !widget->isHidden()) controls.push_back(&control);
  }
  // In the order of their places: the top ones from the top down, the
  // bottom ones from the bottom up, the left ones from the left.
  std::stable_sort(controls.begin(), controls.end(), [Align](const TControl* a, const TControl* b) {
    if (Align == TAlign::alBottom) return a->Rule.bottom() > b->Rule.bottom();
    if (Align == TAlign::alLeft) return a->Rule.left() < b->Rule.left();
    return a->Rule.top() < b->Rule.top();
  });
  for (TControl* control : controls) {
    const int width = std::max(Room.width(), 0);
    const int height = std::max(Room.height(), 0);
    switch (Align) {
      case TAlign::alTop: {
        const int h = std::min(control->Rule.height(), height);
        Place(*control, QRect(Room.left(), Room.top(), width, h));
        Room.setTop(Room.top() + h);
        break;
      }
      case TAlign::alBottom: {
        const int h = std::min(control->Rule.height(), height);
        Place(*control, QRect(Room.left(), Room.top() + height - h, width, h));
        Room.setHeight(height - h);
        break;
      }
      case TAlign::alLeft: {
        const int w = std::min(control->Rule.width(), width);
        Place(*control, QRect(Room.left(), Room.top(), w, height));
        Room.setLeft(Room.left() + w);
        break;
      }
      case TAlign::alClient: Place(*control, QRect(Room.topLeft(), QSize(width, height))); break;
      case TAlign::alNone: break;
    }
  }
}

namespace {

// One direction of a control's anchoring: its start and extent for the
// parent's new extent.
void FollowParent(bool Start, bool End, int RuleStart, int RuleExtent, int RuleParent, int Parent,
                  int& NewStart, int& NewExtent) {
  NewStart = RuleStart;
  NewExtent = RuleExtent;
  const int grown = Parent - RuleParent;
  if (Start && End) {
    NewExtent = std::max(RuleExtent + grown, 0);
  } else if (End) {
    NewStart = RuleStart + grown;
  } else if (!Start && RuleParent > 0) {
    const int centre = RuleStart + RuleExtent / 2;
    NewStart = static_cast<int>(static_cast<long long>(centre) * Parent / RuleParent) - RuleExtent / 2;
  }
}

}  // namespace

void TAnchorLayout::AnchorControl(TControl& Control, const QSize& ParentSize) {
  const QRect& rule = Control.Rule;
  const QSize& ruleParent = Control.RuleParentSize;
  int left = 0;
  int width = 0;
  int top = 0;
  int height = 0;
  FollowParent(Control.Left, Control.Right, rule.left(), rule.width(), ruleParent.width(), ParentSize.width(),
               left, width);
  FollowParent(Control.Top, Control.Bottom, rule.top(), rule.height(), ruleParent.height(),
               ParentSize.height(), top, height);
  Place(Control, QRect(left, top, width, height));
}

void TAnchorLayout::Place(TControl& Control, const QRect& Place) {
  QWidget* widget = Control.Item->widget();
  if (widget == nullptr) return;
  widget->setGeometry(Place);
  Control.Placed = widget->geometry();
}

}  // namespace vcl
