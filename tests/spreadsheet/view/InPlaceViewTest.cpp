// The spreadsheet's view inside the container, used as a person would: the
// grid shows what the cells hold (rich text run by run), automation and
// the user move the same current cell and selection, typing edits a cell,
// the tabs switch sheets, and the formatting commands give whole cells one
// format that other readers find on the saved file.
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>

#include <filesystem>

#include "ViewTestSupport.h"

namespace {

using engine_testing::Fact;
using engine_testing::FactsAbout;
using view_testing::AnswerNextModal;
using view_testing::EmbeddedSheetTest;
using view_testing::Settle;

// Drives an embedded sheet through the container and checks both what the grid shows and what
// automation reads.
class InPlaceViewTest : public EmbeddedSheetTest {
 protected:
  void Embed(const std::string& fixture) {
    // The fixture is copied into the test folder, so edits and saves touch only the copy.
    const std::string path = folder_ / ("embedded-" + fixture);
    std::filesystem::copy_file(view_testing::SpreadsheetFixture(fixture), path);
    container_->CreateObjectFromFile(path);
    Activate();
  }
  void EmbedNew() {
    container_->CreateObject("Excel.sheet");
    Activate();
  }
  void Activate() {
    // In-place activation creates the grid; if it is missing, the failed ASSERT ends only this
    // helper, not the test.
    container_->DoVerb(vcl::ovInPlaceActivate);
    ASSERT_NE(Grid(), nullptr);
    Settle();
  }

  // Tests use 1-based rows and columns like the sheet, while the model is 0-based: (3, 2) becomes
  // index(2, 1).
  QModelIndex IndexOf(int row, int column) const { return Grid()->model()->index(row - 1, column - 1); }
  QString Shown(int row, int column) const { return IndexOf(row, column).data().toString(); }
  void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Scrolling first makes visualRect give a point inside the viewport even for a cell far down.
    Grid()->scrollTo(IndexOf(row, column));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, modifiers,
                      Grid()->visualRect(IndexOf(row, column)).center());
  }
  // Keys typed as a person types them: each goes to the widget that has
  // the focus then (the first one opens the cell's editor).
  static void Type(const QString& text) {
    // The focus widget is read again for each character, because the first key opens an editor
    // that then takes the focus.
    for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
  }
  static void Press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    Settle();
  }
  // Unlike Type and Press, these keys go to the grid itself, whatever has the focus.
  void Keys(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int i = 0; i < times; ++i) QTest::keyClick(Grid(), key, modifiers);
    Settle();
  }
  std::pair<int, int> ActiveCell() const {
    // Reads the active cell through automation, while Current reads the grid's own current index,
    // so tests can check both sides.
    const ole::Variant cell = container_->OleObject().Get("Application").Get("ActiveCell");
    return {cell.Get("Row").ToInt32(), cell.Get("Column").ToInt32()};
  }
  std::pair<int, int> Current() const { return {Grid()->currentIndex().row() + 1, Grid()->currentIndex().column() + 1}; }
  QAction* MenuCommand(const QString& menu, const QString& command) const {
    for (QAction* top : menuBar_->actions()) {
      if (top->text() != menu || !top->menu()) continue;
      for (QAction* action : top->menu()->actions()) {
        if (action->text() == command) return action;
      }
    }
    // A non-fatal failure with nullptr returned, so Command then only settles and the test reports
    // the missing command.
    ADD_FAILURE() << "no command " << command.toStdString() << " in " << menu.toStdString();
    return nullptr;
  }
  void Command(const QString& menu, const QString& command) {
    if (QAction* action = MenuCommand(menu, command)) action->trigger();
    Settle();
  }
  void ChooseColor(const QString& command, const QColor& color) {
    // The answer is registered before the command runs, because the modal dialog would block until
    // answered.
    AnswerNextModal([color](QWidget* dialog) {
      auto* colors = qobject_cast<QColorDialog*>(dialog);
      ASSERT_NE(colors, nullptr);
      colors->setCurrentColor(color);
      colors->accept();
    });
    Command("F&ormat", command);
  }
  void TypeInto(const char* comboName, const QString& text) {
    auto* combo = container_->findChild<QComboBox*>(comboName);
    ASSERT_NE(combo, nullptr);
    // Selecting all first makes the typed text replace what the box holds; Return commits it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    Settle();
  }
  // How many pixels of the cell, between two fractions of its width, are
  // red, and how many dark.
  struct Ink {
    // Red means red above 150 and green and blue below 100; dark means all three below 100.
    int red = 0;
    int dark = 0;
  };
  Ink InkIn(int row, int column, double from, double to) {
    const QImage image = Grid()->viewport()->grab().toImage();
    // Inset by two pixels on each side to skip the grid lines.
    const QRect cell = Grid()->visualRect(IndexOf(row, column)).adjusted(2, 2, -2, -2);
    Ink ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      // Columns run from cell.width() * from to cell.width() * to: with from 0 and to 0.12, only
      // the first 12% of the cell is counted.
      for (int x = cell.left() + static_cast<int>(cell.width() * from); x < cell.left() + cell.width() * to; ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100) ++ink.red;
        if (pixel.red() < 100 && pixel.green() < 100 && pixel.blue() < 100) ++ink.dark;
      }
    }
    return ink;
  }
};

TEST_F(InPlaceViewTest, AutomationMovesTheViewsCurrentCellAndSelection) {
  EmbedNew();
  EXPECT_EQ(Current(), std::make_pair(1, 1));
  // Activate and then Select on the same cell leave exactly one selected index.
  Cell(3, 2).Call("Activate");
  Cell(3, 2).Call("Select");
  EXPECT_EQ(Current(), std::make_pair(3, 2));
  const QModelIndexList selected = Grid()->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front(), IndexOf(3, 2));
  Cell(2, 1).Put("FormulaR1C1", ole::Variant(u"WORD"));
  Cell(2, 2).Put("FormulaR1C1", ole::Variant(u"42"));
  EXPECT_EQ(Shown(2, 1), "WORD");
  EXPECT_EQ(Shown(2, 2), "42");
  // A cell far down: the grid reaches it.
  Cell(400, 30).Call("Select");
  EXPECT_EQ(Current(), std::make_pair(400, 30));
}

TEST_F(InPlaceViewTest, TheUsersMovesAreTheSheetsActiveCell) {
  EmbedNew();
  Keys(Qt::Key_Down, 2);
  Keys(Qt::Key_Right);
  EXPECT_EQ(ActiveCell(), std::make_pair(3, 2));
  ClickCell(5, 3);
  EXPECT_EQ(ActiveCell(), std::make_pair(5, 3));
  // Shift extends the selection; the active cell stays where it began.
  Keys(Qt::Key_Down, 2, Qt::ShiftModifier);
  // From (5, 3), Shift+Down twice selects rows 5 to 7 and leaves the grid's current index on row
  // 7.
  EXPECT_EQ(Grid()->selectionModel()->selectedIndexes().size(), 3);
  Keys(Qt::Key_Up);
  // So a plain Up lands on row 6 and collapses the selection to one cell.
  EXPECT_EQ(ActiveCell(), std::make_pair(6, 3));
  EXPECT_EQ(Grid()->selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(InPlaceViewTest, TypingEditsTheCellAndEnterMovesDown) {
  EmbedNew();
  ClickCell(2, 1);
  Type("hello");
  Press(Qt::Key_Return);
  EXPECT_EQ(Cell(2, 1).Get("Value").ToString(), u"hello");
  // Return moves down, so the next typing goes to (3, 1); Tab then moves right.
  EXPECT_EQ(ActiveCell(), std::make_pair(3, 1));
  Type("12.5");
  Press(Qt::Key_Tab);
  // "12.5" is stored as a number, not as text.
  EXPECT_TRUE(Cell(3, 1).Get("Value") == ole::Variant(12.5));
  EXPECT_EQ(ActiveCell(), std::make_pair(3, 2));
  // F2 edits what the cell holds; Escape leaves it as it was.
  ClickCell(2, 1);
  Keys(Qt::Key_F2);
  Type(" world");
  Press(Qt::Key_Return);
  EXPECT_EQ(Cell(2, 1).Get("Value").ToString(), u"hello world");
  ClickCell(2, 1);
  // Without F2, typing replaces the content, and Escape then drops the whole edit.
  Type("gone");
  Press(Qt::Key_Escape);
  EXPECT_EQ(Cell(2, 1).Get("Value").ToString(), u"hello world");
  // Delete clears the selection's contents.
  ClickCell(2, 1);
  Keys(Qt::Key_Down, 1, Qt::ShiftModifier);
  Keys(Qt::Key_Delete);
  EXPECT_TRUE(Cell(2, 1).Get("Value").IsEmpty());
  EXPECT_TRUE(Cell(3, 1).Get("Value").IsEmpty());
}

TEST_F(InPlaceViewTest, AnEditThatTheSheetRefusesIsExplained) {
  Embed("richtext.xlsx");
  auto* tabs = container_->findChild<QTabBar*>("SheetTabs");
  ASSERT_NE(tabs, nullptr);
  const int locked = [&] {
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) == "Locked") return i;
    }
    return -1;
  }();
  ASSERT_GE(locked, 0);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(locked).center());
  Settle();
  // Index is 1-based, the tab index 0-based.
  EXPECT_EQ(container_->OleObject().Get("ActiveSheet").Get("Index").ToInt32(), locked + 1);
  EXPECT_EQ(Shown(1, 1), "secret");
  EXPECT_EQ(Cell(1, 1).Get("Value").ToString(), u"secret") << "automation reads the sheet the view shows";
  QString explained;
  // Registered before typing, because Return on the protected sheet opens the message box.
  AnswerNextModal([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    explained = box->text();
    box->accept();
  });
  ClickCell(1, 1);
  Type("x");
  Press(Qt::Key_Return);
  EXPECT_TRUE(explained.contains("protected")) << explained.toStdString();
  EXPECT_EQ(Cell(1, 1).Get("Value").ToString(), u"secret");
}

TEST_F(InPlaceViewTest, TheGridShowsARichTextRunByRun) {
  Embed("richtext.xlsx");
  EXPECT_EQ(Shown(2, 1), "red and black");
  // "red" is red, " and black" is black.
  const Ink first = InkIn(2, 1, 0, 0.12);
  const Ink rest = InkIn(2, 1, 0.4, 1);
  EXPECT_GT(first.red, 5);
  EXPECT_EQ(first.dark, 0);
  EXPECT_EQ(rest.red, 0);
  EXPECT_GT(rest.dark, 5);
  // The yellow fill of A7.
  const QImage image = Grid()->viewport()->grab().toImage();
  const QRect yellow = Grid()->visualRect(IndexOf(7, 1));
  // A point three pixels inside the top-right corner, clear of the grid lines and of the text at
  // the left.
  EXPECT_EQ(image.pixelColor(yellow.right() - 3, yellow.top() + 3), QColor(255, 255, 0));
  // Row 3 holds 18-point text: it is higher than the others.
  EXPECT_GT(Grid()->rowHeight(2), Grid()->rowHeight(1));
  view_testing::Screenshot(window_, "inplace-view-richtext");
}

TEST_F(InPlaceViewTest, FormatCommandsGiveTheWholeCellOneFormatThatOtherReadersFind) {
  Embed("richtext.xlsx");
  ClickCell(2, 1);  // "red and black"
  // The cell's font colour is null while its runs have different colours.
  EXPECT_TRUE(Cell(2, 1).Get("Font").Get("Color").IsNull()) << "two colours before";
  ChooseColor("Font &Color...", QColor(0, 0, 255));
  TypeInto("FontName", "Liberation Serif");
  TypeInto("FontSize", "14");
  Command("F&ormat", "&Bold");
  Command("F&ormat", "&Italic");
  Command("F&ormat", "&Underline");
  ChooseColor("F&ill Color...", QColor(0, 255, 0));
  const ole::Variant font = Cell(2, 1).Get("Font");
  EXPECT_EQ(font.Get("Color").ToInt32(), 0xFF0000);  // blue in Excel's order
  EXPECT_EQ(font.Get("Name").ToString(), u"Liberation Serif");
  EXPECT_EQ(font.Get("Size").ToDouble(), 14);
  EXPECT_TRUE(font.Get("Bold").ToBool());
  EXPECT_TRUE(font.Get("Italic").ToBool());
  // 2 is what openpyxl reads back below as underline=single.
  EXPECT_EQ(font.Get("UnderLine").ToInt32(), 2);
  EXPECT_EQ(Cell(2, 1).Get("Interior").Get("Color").ToInt32(), 0x00FF00);
  EXPECT_EQ(Cell(2, 1).Get("Value").ToString(), u"red and black") << "the text stays";
  view_testing::Screenshot(window_, "inplace-view-formatted");

  const std::string saved = folder_ / "formatted.xlsx";
  // The saved copy is read by openpyxl and by LibreOffice, independently of the sheet's own
  // reader.
  container_->OleObject().Call("SaveAs", {ole::Variant::FromAnsi(saved)});
  const std::vector<std::string> openpyxl = engine_testing::OpenpyxlFacts(saved);
  // Each fact is looked up by its key, which ends in a blank.
  EXPECT_EQ(Fact(openpyxl, "font Rich!A2 "),
            "bold=True italic=True size=14.0 name=Liberation Serif color=rgb:FF0000FF underline=single");
  EXPECT_EQ(Fact(openpyxl, "fill Rich!A2 "), "rgb:FF00FF00");
  EXPECT_EQ(Fact(openpyxl, "cell Rich!A2 "), "s 'red and black'");
  const std::vector<std::string> libreOffice = engine_testing::LibreOfficeFacts(saved);
  const std::string style = Fact(libreOffice, "cellstyle Rich!A2 ");
  for (const char* property : {"color=#0000ff", "font=Liberation Serif", "size=14pt", "style=italic",
                               "weight=bold", "underline=solid", "background=#00ff00"}) {
    EXPECT_NE(style.find(property), std::string::npos) << property << " in " << style;
  }
  // Every run of the text has the cell's font.
  const std::vector<std::string> runs = FactsAbout(libreOffice, "run Rich!A2 ");
  EXPECT_FALSE(runs.empty());
  for (const std::string& run : runs) {
    // The run's properties follow the first '|'; "-" stands for a run with none of its own, which
    // then takes the cell's font.
    const std::string props = run.substr(run.find('|') + 1);
    EXPECT_TRUE(props == "-" || props == "color=#0000ff font=Liberation Serif size=14pt style=italic underline=solid weight=bold")
        << run;
  }
}

TEST_F(InPlaceViewTest, TheFontDialogAndTheClipboard) {
  EmbedNew();
  Cell(1, 1).Put("FormulaR1C1", ole::Variant(u"cat"));
  Cell(1, 2).Put("FormulaR1C1", ole::Variant(u"dog"));
  ClickCell(1, 1);
  // Shift+Right selects A1:B1, so the font dialog applies to both cells.
  Keys(Qt::Key_Right, 1, Qt::ShiftModifier);
  AnswerNextModal([](QWidget* dialog) {
    auto* fonts = qobject_cast<QFontDialog*>(dialog);
    ASSERT_NE(fonts, nullptr);
    fonts->setCurrentFont(QFont("Liberation Sans", 20, QFont::Bold));
    fonts->accept();
  });
  Command("F&ormat", "&Font...");
  for (int column : {1, 2}) {
    EXPECT_EQ(Cell(1, column).Get("Font").Get("Size").ToDouble(), 20) << column;
    EXPECT_TRUE(Cell(1, column).Get("Font").Get("Bold").ToBool()) << column;
    EXPECT_EQ(Cell(1, column).Get("Font").Get("Name").ToString(), u"Liberation Sans") << column;
  }
  Command("&Edit", "&Copy");
  ClickCell(3, 1);
  // Both copied cells land starting at A3.
  Command("&Edit", "&Paste");
  EXPECT_EQ(Cell(3, 1).Get("Value").ToString(), u"cat");
  EXPECT_EQ(Cell(3, 2).Get("Value").ToString(), u"dog");
  ClickCell(1, 1);
  Command("&Edit", "Cu&t");
  // Cut empties the source at once, before any paste.
  EXPECT_TRUE(Cell(1, 1).Get("Value").IsEmpty());
  ClickCell(5, 1);
  Command("&Edit", "&Paste");
  EXPECT_EQ(Cell(5, 1).Get("Value").ToString(), u"cat");
}

}  // namespace
