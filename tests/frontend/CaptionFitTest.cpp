// Every caption of the main window and the options dialog fits its control
// in each language file shipped with the plug-in: each text is measured in
// its control's font against the room the control gives it, at the forms'
// own sizes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GridCellPainter.h"
#include "TCheckListBox.h"
#include "TfrmOptions.h"
#include "ViReplacer.h"
#include "translator.h"
#include "vcl/TStringGrid.h"

namespace {

// The grid draws a header 5 pixels in and an etched edge of 2 around it.
constexpr int kHeaderIndent = 5;
constexpr int kHeaderEdge = 2;
// The options list draws its item texts 3 pixels right of the check box.
constexpr int kItemIndent = 3;

// The six languages the plug-in ships, in the source tree.
std::string LanguageFolder() { return FENNICK_LANGUAGE_FOLDER; }
const char* const kLanguageFiles[] = {
    "fennick_excel_Danish.lnm",    "fennick_excel_Hungarian.lnm", "fennick_excel_Nederlands.lnm",
    "fennick_excel_french.lnm",    "fennick_excel_german.lnm",    "fennick_excel_spanish.lnm",
};

// Qt's caption without its access key marks; "&&" stands for one "&".
QString Shown(QString caption) {
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove(u'&');
  caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return caption;
}

struct Misfit {
  std::string Control;
  std::string Text;
  int Needed;
  int Room;
};

class Measurements {
 public:
  void Check(const QWidget& control, const QString& text, int needed, int room) {
    if (needed <= room) return;
    misfits_.push_back({control.objectName().toStdString(), text.toStdString(), needed, room});
  }
  // A text as it stands in a control; the control has the room it was given.
  void CheckSized(const QWidget& control, const QString& text) {
    Check(control, text, control.sizeHint().width(), control.width());
  }
  const std::vector<Misfit>& Misfits() const { return misfits_; }

 private:
  std::vector<Misfit> misfits_;
};

// A label sizes itself to its text: its room ends at the next control to
// its right on the same line, or at its parent's edge.
int LabelRoom(const QLabel& label) {
  int limit = label.parentWidget()->width();
  for (const QWidget* other : label.parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const bool sameLine = other->y() < label.y() + label.height() && label.y() < other->y() + other->height();
    if (other != &label && other->isVisibleTo(label.parentWidget()) && sameLine && other->x() > label.x()) {
      limit = std::min(limit, other->x());
    }
  }
  return limit - label.x();
}

// A push button centres its picture and text, 4 pixels apart, in the part
// of it inside its frame (the style's smallest width for buttons aside).
void MeasurePushButton(const QPushButton& button, Measurements& measure) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  int needed = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
  if (!button.icon().isNull()) needed += button.iconSize().width() + 4;
  measure.Check(button, button.text(), needed, contents.width());
}

void MeasureButtonsAndBoxes(const QWidget& form, Measurements& measure) {
  for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty()) continue;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
      MeasurePushButton(*push, measure);
    } else {
      measure.CheckSized(*button, button->text());
    }
  }
  for (const QGroupBox* group : form.findChildren<QGroupBox*>()) {
    const int needed = QFontMetrics(group->font()).horizontalAdvance(Shown(group->title()));
    measure.Check(*group, group->title(), needed + 2 * kHeaderIndent, group->width());
  }
}

void MeasureGridHeaders(const vcl::TStringGrid& grid, Measurements& measure) {
  const QFontMetrics metrics(grid.font());
  for (int col = 0; col < grid.ColCount(); ++col) {
    for (int row = 0; row < grid.RowCount(); ++row) {
      if (row >= grid.FixedRows() && col >= grid.FixedCols()) continue;
      const QString text = QString::fromStdString(grid.Cell(col, row));
      measure.Check(grid, text, kHeaderIndent + metrics.horizontalAdvance(text) + kHeaderEdge, grid.ColWidth(col));
    }
  }
}

class CaptionFitTest : public ::testing::TestWithParam<const char*> {
 protected:
  CaptionFitTest() {
    RegisterOptionTexts();
    window_.SetDefaultTexts(300);
    loaded_ = Translator().LoadFromFile(LanguageFolder() + "/" + GetParam());
  }

  static std::string Report(const std::vector<Misfit>& misfits) {
    std::string report;
    for (const Misfit& m : misfits) {
      report += "  " + m.Control + ": \"" + m.Text + "\" needs " + std::to_string(m.Needed) + ", has " +
                std::to_string(m.Room) + "\n";
    }
    return report;
  }

  static inline int argc = 1;
  static inline char name[] = "caption_fit_test";
  static inline char* argv[] = {name, nullptr};
  QApplication app_{argc, argv};
  TViewReplacer window_;
  bool loaded_ = false;
};

TEST_P(CaptionFitTest, MainWindowCaptionsFitTheirControls) {
  ASSERT_TRUE(loaded_);
  window_.InitView();
  window_.show();
  ASSERT_EQ(window_.size(), QSize(582, 450));
  Measurements measure;
  MeasureButtonsAndBoxes(window_, measure);
  MeasureGridHeaders(*window_.findChild<vcl::TStringGrid*>("sgInfo"), measure);
  MeasureGridHeaders(*window_.findChild<vcl::TStringGrid*>("sgStatus"), measure);

  // The search list shows its widest item.
  const QComboBox& searchIn = *window_.findChild<QComboBox*>("cmbSearchIn");
  measure.CheckSized(searchIn, searchIn.itemText(0));
  const QLabel& searchInLabel = *window_.findChild<QLabel*>("Label1");
  measure.Check(searchInLabel, searchInLabel.text(), searchInLabel.sizeHint().width(), LabelRoom(searchInLabel));

  // The version label, with each of its texts; the longest year name.
  QLabel& version = *window_.findChild<QLabel*>("lblWordInfo");
  for (const std::int32_t id : {237, 238, 239}) {
    version.setText(QString::fromUtf8(Translator().GetText(id)).replace(QStringLiteral("%s"), QStringLiteral("2010")));
    measure.Check(version, version.text(), version.sizeHint().width(), LabelRoom(version));
  }
  // The status line, with its caption and every text a run's end puts there.
  QLabel& status = *window_.findChild<QLabel*>("pnlFilesComment");
  for (const std::int32_t id : {305, 215, 216, 217, 218, 219, 222}) {
    status.setText(QString::fromUtf8(Translator().GetText(id)));
    measure.CheckSized(status, status.text());
  }
  EXPECT_TRUE(measure.Misfits().empty()) << GetParam() << ":\n" << Report(measure.Misfits());
}

TEST_P(CaptionFitTest, OptionsDialogCaptionsFitTheirControls) {
  ASSERT_TRUE(loaded_);
  TfrmOptions dialog(&window_, true);
  dialog.show();
  Measurements measure;
  MeasureButtonsAndBoxes(dialog, measure);
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) measure.Check(*label, label->text(), label->sizeHint().width(), LabelRoom(*label));
  }
  const auto* list = dialog.findChild<TCheckListBox*>(QStringLiteral("chkLbFormating"));
  ASSERT_NE(list, nullptr);
  for (int item = 0; item < list->Count(); ++item) {
    // The text starts behind the box and the margins on both of its sides.
    const QRect row = list->ItemRect(item);
    const QRect box = list->CheckRect(item);
    const int room = row.width() - (2 * (box.left() - row.left()) + box.width()) - kItemIndent;
    measure.Check(*list, list->ItemText(item), QFontMetrics(list->font()).horizontalAdvance(list->ItemText(item)), room);
  }
  EXPECT_TRUE(measure.Misfits().empty()) << GetParam() << ":\n" << Report(measure.Misfits());
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFitTest, ::testing::ValuesIn(kLanguageFiles),
                         [](const auto& param) {
                           const std::string file = param.param;
                           return file.substr(0, file.find('.'));
                         });

}  // namespace
