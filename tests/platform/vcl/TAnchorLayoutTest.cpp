// The component library's anchoring and alignment, on controls placed the
// way a .ui file places them, when their window changes size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QWidget>

#include <memory>
#include <vector>

#include "WidgetTesting.h"
#include "vcl/TAnchorLayout.h"

namespace {

class TAnchorLayoutTest : public WidgetTest {
 protected:
  // A window of the given size, shown, as setupUi leaves it before.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  QWidget* Control(QWidget* parent, const QRect& place, const char* align, const char* anchors) {
    auto* control = new QWidget(parent);
    control->setGeometry(place);
    if (align != nullptr) control->setProperty("align", QString::fromLatin1(align));
    if (anchors != nullptr) control->setProperty("anchors", QString::fromLatin1(anchors));
    return control;
  }

  void ShowAt(const QSize& size) {
    window->resize(size);
    vcl::TAnchorLayout::Install(window.get());
    window->show();
    QApplication::processEvents();
  }

  void ResizeTo(const QSize& size) {
    window->resize(size);
    QApplication::processEvents();
  }
};

struct TAnchorCase {
  const char* anchors;
  QRect expected;  // in a 300 by 150 window, from 10,10 50x20 in 200 by 100
};

TEST_F(TAnchorLayoutTest, AnchoredEdgesKeepTheirDistanceToTheWindowsEdges) {
  const TAnchorCase cases[] = {
      {"akLeft|akTop", QRect(10, 10, 50, 20)},
      {"akTop|akRight", QRect(110, 10, 50, 20)},
      {"akLeft|akTop|akRight", QRect(10, 10, 150, 20)},
      {"akLeft|akBottom", QRect(10, 60, 50, 20)},
      {"akLeft|akTop|akRight|akBottom", QRect(10, 10, 150, 70)},
      {"akRight|akBottom", QRect(110, 60, 50, 20)},
      // Neither side: the centre stays at its share of the window.
      {"akTop", QRect(27, 10, 50, 20)},
  };
  std::vector<QWidget*> controls;
  for (const TAnchorCase& c : cases) controls.push_back(Control(window.get(), QRect(10, 10, 50, 20), nullptr, c.anchors));
  ShowAt(QSize(200, 100));
  for (QWidget* control : controls) EXPECT_EQ(control->geometry(), QRect(10, 10, 50, 20));
  ResizeTo(QSize(300, 150));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->geometry(), cases[i].expected) << cases[i].anchors;
  }
  ResizeTo(QSize(200, 100));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->geometry(), QRect(10, 10, 50, 20)) << "back: " << cases[i].anchors;
  }
}

TEST_F(TAnchorLayoutTest, AlignedControlsShareTheClientAreaInTheOrderOfTheirPlaces) {
  // Given out of order: the places, not the creation, decide the stacking.
  QWidget* second = Control(window.get(), QRect(0, 30, 200, 20), "alTop", nullptr);
  QWidget* first = Control(window.get(), QRect(0, 0, 200, 30), "alTop", nullptr);
  QWidget* rest = Control(window.get(), QRect(40, 50, 160, 20), "alClient", nullptr);
  QWidget* status = Control(window.get(), QRect(0, 70, 200, 10), "alBottom", nullptr);
  QWidget* buttons = Control(window.get(), QRect(0, 80, 200, 20), "alBottom", nullptr);
  QWidget* side = Control(window.get(), QRect(0, 50, 40, 20), "alLeft", nullptr);
  ShowAt(QSize(200, 100));
  ResizeTo(QSize(300, 200));
  EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 30));
  EXPECT_EQ(second->geometry(), QRect(0, 30, 300, 20));
  EXPECT_EQ(buttons->geometry(), QRect(0, 180, 300, 20));
  EXPECT_EQ(status->geometry(), QRect(0, 170, 300, 10));
  EXPECT_EQ(side->geometry(), QRect(0, 50, 40, 120));
  EXPECT_EQ(rest->geometry(), QRect(40, 50, 260, 120));
}

TEST_F(TAnchorLayoutTest, HiddenControlsTakeNoRoom) {
  QWidget* hidden = Control(window.get(), QRect(0, 0, 200, 30), "alTop", nullptr);
  QWidget* rest = Control(window.get(), QRect(0, 30, 200, 70), "alClient", nullptr);
  hidden->hide();
  ShowAt(QSize(200, 100));
  EXPECT_EQ(rest->geometry(), QRect(0, 0, 200, 100));
}

// Aligned controls no larger than the room there is: the last one gets
// what is left, and its size comes back when the window grows again.
TEST_F(TAnchorLayoutTest, AlignedControlsShrinkToTheRoomAndGrowBack) {
  QWidget* top = Control(window.get(), QRect(0, 0, 200, 60), "alTop", nullptr);
  QWidget* bottom = Control(window.get(), QRect(0, 60, 200, 40), "alBottom", nullptr);
  ShowAt(QSize(200, 100));
  ResizeTo(QSize(200, 80));
  EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 60));
  EXPECT_EQ(bottom->geometry(), QRect(0, 60, 200, 20));
  ResizeTo(QSize(200, 100));
  EXPECT_EQ(bottom->geometry(), QRect(0, 60, 200, 40));
}

// The margins of the client area are the form's, whatever the caption's
// font: a group's aligned controls stay inside its edge and below its
// caption as the form placed them.
TEST_F(TAnchorLayoutTest, TheClientAreaKeepsTheMarginsOfTheForm) {
  auto* group = new QGroupBox(QStringLiteral("Caption"), window.get());
  group->setGeometry(0, 0, 200, 100);
  group->setProperty("align", QStringLiteral("alClient"));
  QWidget* list = Control(group, QRect(2, 21, 196, 57), "alClient", nullptr);
  QWidget* status = Control(group, QRect(2, 78, 196, 19), "alBottom", nullptr);
  auto* panel = new QWidget(window.get());
  panel->setGeometry(0, 100, 200, 20);
  panel->setProperty("align", QStringLiteral("alBottom"));
  QWidget* line = Control(panel, QRect(0, 0, 200, 2), "alTop", nullptr);
  ShowAt(QSize(200, 120));
  ResizeTo(QSize(300, 220));
  EXPECT_EQ(group->geometry(), QRect(0, 0, 300, 200));
  EXPECT_EQ(status->geometry(), QRect(2, 178, 296, 19));
  EXPECT_EQ(list->geometry(), QRect(2, 21, 296, 157));
  EXPECT_EQ(line->geometry(), QRect(0, 0, 300, 2));
}

// A control that code moves keeps its distances from where it was put.
TEST_F(TAnchorLayoutTest, AControlMovedByCodeIsAnchoredFromItsNewPlace) {
  QWidget* button = Control(window.get(), QRect(150, 10, 40, 20), nullptr, "akTop|akRight");
  ShowAt(QSize(200, 100));
  button->setGeometry(100, 10, 60, 20);
  ResizeTo(QSize(250, 100));
  EXPECT_EQ(button->geometry(), QRect(150, 10, 60, 20));
}

}  // namespace
