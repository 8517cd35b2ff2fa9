// The grids' cell painter: path shortening, text fitting, the size texts,
// markers and colours as tables of cases, and cells painted on a real grid.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GridCellPainter.h"
#include "TestNames.h"
#include "system/NumberFormat.h"
#include "vcl/TStringGrid.h"

namespace {

// Every character one pixel wide: widths are character counts.
int CountWidth(std::string_view text) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so "ä" counts once. Widths in the cases are
  // therefore character counts.
  int characters = 0;
  for (const char ch : text) characters += (static_cast<unsigned char>(ch) & 0xC0u) != 0x80u ? 1 : 0;
  return characters;
}

struct ShortenCase {
  const char* What;
  const char* Path;
  int Width;
  const char* Shown;
};

class ShortenPathTest : public ::testing::TestWithParam<ShortenCase> {};

// Example: "/home/ann/book.xlsx" is 19 characters and fits 19. At 18, "/home" is replaced and
// "/.../ann/book.xlsx" is 18. At 13, "/.../book.xlsx" (14) is still too wide, so the leading slash
// goes too.
TEST_P(ShortenPathTest, DropsLeadingFoldersUntilThePathFits) {
  const ShortenCase& c = GetParam();
  EXPECT_EQ(ShortenPathToWidth(c.Path, CountWidth, c.Width), c.Shown);
}

// Each case's What becomes the generated test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortenPathTest,
    ::testing::Values(
        ShortenCase{"fits whole", "/home/ann/book.xlsx", 19, "/home/ann/book.xlsx"},
        ShortenCase{"first folder goes", "/home/ann/book.xlsx", 18, "/.../ann/book.xlsx"},
        ShortenCase{"second folder goes", "/home/ann/docs/book.xlsx", 19, "/.../docs/book.xlsx"},
        ShortenCase{"root marker loses its slash", "/home/ann/book.xlsx", 13, ".../book.xlsx"},
        ShortenCase{"bare file name", "/home/ann/book.xlsx", 12, "book.xlsx"},
        ShortenCase{"file name alone too wide stays whole", "/home/ann/book.xlsx", 3, "book.xlsx"},
        ShortenCase{"root folder one slash too wide", "/book.xlsx", 9, "book.xlsx"},
        ShortenCase{"short text unchanged", "/a", 0, "/a"},
        ShortenCase{"hidden folder is a folder, not a marker", "/.cfg/ab/cd/f", 12, "/.../ab/cd/f"},
        ShortenCase{"drive of a text with a colon", "C:/dir/sub/f.x", 13, "C:/.../f.x"},
        ShortenCase{"drive kept before the file", "C:/f.x", 5, "C:f.x"},
        ShortenCase{"double slash like a network path", "//srv/share/f", 12, "/.../share/f"},
        ShortenCase{"relative path", "ab/cd/e.txt", 10, ".../e.txt"},
        ShortenCase{"characters, not bytes", "/däää/ö/f", 8, "/.../ö/f"}),
    [](const auto& param) { return TestCaseName(param.param.What); });

struct DropCase {
  const char* Folder;
  const char* After;
};

class DropLeadingFolderTest : public ::testing::TestWithParam<DropCase> {};

// The cases show that a marker already in first place counts as a folder. "/.../b/" loses "b" to
// give "/.../", and a lone ".../" or a text without a slash becomes empty.
TEST_P(DropLeadingFolderTest, PutsTheMarkerInPlaceOfTheFirstFolder) {
  std::string folder = GetParam().Folder;
  DropLeadingFolder(folder);
  EXPECT_EQ(folder, GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropLeadingFolderTest,
                         ::testing::Values(DropCase{"", ""}, DropCase{"/", ""},
                                           DropCase{"/a/b/", "/.../b/"}, DropCase{"/.../b/", "/.../"},
                                           DropCase{"a/b/", ".../b/"}, DropCase{".../", ""},
                                           DropCase{"abc", ""}, DropCase{"/.x/y/", "/.../y/"}));

struct FitCase {
  const char* Text;
  int Width;
  const char* Shown;
};

class FitTextTest : public ::testing::TestWithParam<FitCase> {};

// The two dots are added beyond the width. "book.xlsx" at 4 keeps four characters and becomes
// "book..", which is six.
TEST_P(FitTextTest, CutsWholeCharactersAndAppendsTwoDots) {
  EXPECT_EQ(FitTextToWidth(GetParam().Text, CountWidth, GetParam().Width), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitTextTest,
                         ::testing::Values(FitCase{"book.xlsx", 9, "book.xlsx"}, FitCase{"book.xlsx", 4, "book.."},
                                           FitCase{"book", 0, ".."}, FitCase{"", 0, ""},
                                           FitCase{"äöü", 2, "äö.."}));

// Each beginning of a text measured: halving needs a few, not one a character.
TEST(FitText, MeasuresAFewBeginningsOfALongText) {
  // A thousand candidate lengths need about ten halvings, so measuring at most 12 beginnings rules
  // out trying one length per character.
  const std::string text(1000, 'x');
  int measured = 0;
  const TTextWidth counting = [&](std::string_view part) {
    ++measured;
    return CountWidth(part);
  };
  EXPECT_EQ(FitTextToWidth(text, counting, 600), std::string(600, 'x') + "..");
  EXPECT_LE(measured, 12);
}

// The room is ColumnWidth − 11. At 27 the room is 16, which fits "/data/three.xlsx". At 26 it is
// 15, the length of "/.../three.xlsx". At 20 it is 9, so "three.xlsx" (10) is cut to
// "three.xls..". At 5 the room is negative, which leaves only "..".
struct PathCellCase {
  const char* What;
  const char* Path;
  int ColumnWidth;  // the text has the column less 11 pixels
  const char* Shown;
};

class PathCellTest : public ::testing::TestWithParam<PathCellCase> {};

TEST_P(PathCellTest, FoldersGoFirstAndTheNameIsCutOnlyWhenItAloneIsTooWide) {
  const PathCellCase& c = GetParam();
  EXPECT_EQ(FitPathToColumn(c.Path, CountWidth, c.ColumnWidth), c.Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathCellTest,
    ::testing::Values(
        PathCellCase{"fits whole", "/data/three.xlsx", 27, "/data/three.xlsx"},
        PathCellCase{"fits the column but not its text room", "/data/three.xlsx", 26, "/.../three.xlsx"},
        PathCellCase{"first of two folders goes", "/home/ann/three.xlsx", 30, "/.../ann/three.xlsx"},
        PathCellCase{"marker before the bare name", "/home/ann/three.xlsx", 25, ".../three.xlsx"},
        PathCellCase{"bare name that fits keeps its extension", "/home/ann/three.xlsx", 21, "three.xlsx"},
        PathCellCase{"name alone too wide is cut", "/home/ann/three.xlsx", 20, "three.xls.."},
        PathCellCase{"column narrower than its margins", "/a/b.x", 5, ".."},
        PathCellCase{"name without a folder", "three.xlsx", 16, "three.."}),
    [](const auto& param) { return TestCaseName(param.param.What); });

struct SizeCase {
  std::int64_t Value;
  const char* Text;
};

class FormatSizeDigitsTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizeDigitsTest, GroupsOfThreeDigitsSeparatedByBlanks) {
  EXPECT_EQ(FormatSizeDigits(GetParam().Value), GetParam().Text);
}

// 3LL << 31 is 6 442 450 944, above any 32-bit value. INT64_MIN checks that the sign is handled
// without negating the value into overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSizeDigitsTest,
    ::testing::Values(SizeCase{0, "0"}, SizeCase{7, "7"}, SizeCase{999, "999"}, SizeCase{1000, "1 000"},
                      SizeCase{1234567, "1 234 567"}, SizeCase{999999999, "999 999 999"},
                      SizeCase{1000000000, "1 000 000 000"}, SizeCase{-500, "-500"},
                      SizeCase{-1234, "-1 234"}, SizeCase{3LL << 31, "6 442 450 944"},
                      SizeCase{INT64_MIN, "-9 223 372 036 854 775 808"}));

TEST(FormatSizeDigits, LeavesThePlugInsNumberFormatAtPointAndBlank) {
  // Resetting before the call makes the checks see what FormatSizeDigits itself set. Resetting
  // after keeps the change from reaching later tests.
  win::ResetNumberFormatToLocale();
  FormatSizeDigits(1);
  EXPECT_EQ(win::GetNumberFormat().decimalSeparator, u'.');
  EXPECT_EQ(win::GetNumberFormat().thousandSeparator, u' ');
  win::ResetNumberFormatToLocale();
}

// Only a final character from the marker range is removed: '\x03' goes with no colour, '\x05'
// stays, and a marker alone leaves an empty text.
TEST(StatusMarker, LastCharacterOfCodeZeroToFourIsTakenOff) {
  const auto marked = [](const std::string& text) { return TakeStatusMarker(text); };
  EXPECT_EQ(marked(std::string("successful") + kGreenMarker).Colour, TMarkedText::mcGreen);
  EXPECT_EQ(marked(std::string("successful") + kGreenMarker).Text, "successful");
  EXPECT_EQ(marked(std::string("failed_4") + kRedMarker).Colour, TMarkedText::mcRed);
  EXPECT_EQ(marked(std::string("x") + '\x03').Colour, TMarkedText::mcNone);
  EXPECT_EQ(marked(std::string("x") + '\x03').Text, "x");
  EXPECT_EQ(marked(std::string(1, kRedMarker)).Text, "");
  EXPECT_EQ(marked("plain\x05").Text, "plain\x05");
  EXPECT_EQ(marked("").Text, "");
}

TEST(CellAlignment, TwoBitsPerColumn) {
  const std::vector<TCellAlignment> file = {caPath, caRight, caRight, caRight, caRight, caLeft};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(ColumnAlignment(kFileGridAlignment, c), file[static_cast<std::size_t>(c)]) << c;
  const std::vector<TCellAlignment> summary = {caLeft, caRight, caRight, caRight, caRight};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(ColumnAlignment(kStatusGridAlignment, c), summary[static_cast<std::size_t>(c)]) << c;
}

struct ColourCase {
  const char* What;
  std::int32_t Tag;
  bool Focused;
  bool Fixed;
  bool CurrentRow;
  int Row;
  TSysColor Text;
  TSysColor Background;
};

class CellColoursTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CellColoursTest, ByCellKindTagAndFocus) {
  const ColourCase& c = GetParam();
  // Both tables show a current-row highlight only for tag 1. A tag-2 grid paints its current row
  // as an ordinary cell.
  const TCellColours colours = ChooseCellColours(c.Tag, c.Focused, c.Fixed, c.CurrentRow, c.Row);
  EXPECT_EQ(colours.Text, c.Text);
  EXPECT_EQ(colours.Background, c.Background);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellColoursTest,
    ::testing::Values(
        ColourCase{"header of a focused summary grid", 2, true, true, false, 0, clBtnText, clActiveBorder},
        ColourCase{"row label of a focused summary grid", 2, true, true, false, 3, clBtnText, clInactiveBorder},
        ColourCase{"header without focus", 2, false, true, false, 0, clBtnText, clInactiveBorder},
        ColourCase{"header of the file grid", 1, true, true, false, 0, clBtnText, clInactiveBorder},
        ColourCase{"current row focused", 1, true, false, true, 1, clCaptionText, clActiveCaption},
        ColourCase{"current row unfocused", 1, false, false, true, 1, clInactiveCaptionText, clInactiveCaption},
        ColourCase{"current row of a grid that does not highlight", 2, true, false, true, 1, clWindowText, clWindow},
        ColourCase{"ordinary cell", 1, true, false, false, 2, clWindowText, clWindow}),
    [](const auto& param) { return TestCaseName(param.param.What); });

// Cells painted on a real grid, read back from its picture.
class PaintedGridTest : public ::testing::Test {
 protected:
  // Four 18-pixel rows take 72 pixels and two columns take 350, so every cell shows within 400×120
  // without scrolling.
  PaintedGridTest() {
    grid_.resize(400, 120);
    grid_.SetColCount(2);
    grid_.SetRowCount(4);
    grid_.SetFixedRows(1);
    grid_.SetFixedCols(0);
    grid_.SetDefaultRowHeight(18);
    grid_.SetColWidth(0, 200);
    grid_.SetColWidth(1, 150);
    grid_.Tag = gtHighlightCurrentRow;
    grid_.OnDrawCell = [](vcl::TStringGrid& grid, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
      DrawStatusGridCell(grid, col, row, rect, state, 0x1 << 2);  // column 1 right
    };
  }

  // How many pixels of the cell have the colour.
  int PixelsOf(int col, int row, const QColor& colour) {
    // grab renders the viewport even while the grid is hidden. Cells are read in viewport
    // coordinates and only exact RGB matches are counted.
    const QImage image = grid_.viewport()->grab().toImage();
    const QRect rect = grid_.CellRect(col, row);
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
    }
    return count;
  }

  static inline int argc = 1;
  static inline char name[] = "painter_test";
  static inline char* argv[] = {name, nullptr};
  QApplication app_{argc, argv};
  vcl::TStringGrid grid_;
};

// A changed cell asks for its own rectangle, and only it is drawn.
TEST_F(PaintedGridTest, AChangedCellRepaintsThatCellAlone) {
  // The first paints after exposure are flushed and forgotten, so only the drawing caused by
  // SetCell is recorded.
  std::vector<std::pair<int, int>> drawn;
  grid_.OnDrawCell = [&](vcl::TStringGrid& grid, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
    drawn.emplace_back(col, row);
    DrawStatusGridCell(grid, col, row, rect, state, 0x1 << 2);
  };
  grid_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  QCoreApplication::processEvents();
  drawn.clear();
  grid_.SetCell(1, 2, std::string("successful") + kGreenMarker);
  QCoreApplication::processEvents();
  EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_GT(PixelsOf(1, 2, QColor(0, 200, 0)), 0);

  drawn.clear();
  grid_.viewport()->repaint();
  // There are 4 rows by 2 columns, header included, giving 8 cells.
  EXPECT_EQ(drawn.size(), 8U);  // a whole repaint draws every cell that shows
}

TEST_F(PaintedGridTest, MarkersColourOrdinaryCellsButNotTheCurrentRow) {
  grid_.SetCell(0, 1, std::string("successful") + kGreenMarker);
  grid_.SetCell(0, 2, std::string("failed_4") + kRedMarker);
  grid_.SetCell(0, 3, std::string("successful") + kGreenMarker);
  // Row 3 becomes current in a grid that never had focus. It takes the inactive caption colour
  // instead of its green marker.
  grid_.SetRow(3);
  const QColor green(0, 200, 0);
  const QColor red(255, 0, 0);
  EXPECT_GT(PixelsOf(0, 1, green), 0);
  EXPECT_GT(PixelsOf(0, 2, red), 0);
  EXPECT_EQ(PixelsOf(0, 3, green), 0);
  EXPECT_GT(PixelsOf(0, 3, SysColor(clInactiveCaption, grid_.palette())), 0);
}

TEST_F(PaintedGridTest, RightAlignedTextEndsEightPixelsBeforeTheEdge) {
  grid_.SetCell(1, 1, "1 500");
  // Moving the current row to 2 leaves cell (1,1) on the plain window background, so any other
  // pixel is ink.
  grid_.SetRow(2);
  const QImage image = grid_.viewport()->grab().toImage();
  const QRect rect = grid_.CellRect(1, 1);
  const QColor background = SysColor(clWindow, grid_.palette());
  int rightmostInk = -1;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.pixel(x, y) != background.rgb()) rightmostInk = std::max(rightmostInk, x);
    }
  }
  ASSERT_GE(rightmostInk, 0);
  EXPECT_LE(rightmostInk, rect.right() - 7);
  // The range of 7 to 11 pixels from the edge allows for glyph side bearings that vary by font.
  EXPECT_GE(rightmostInk, rect.right() - 11);
}

TEST_F(PaintedGridTest, MarkerAloneShowsAnEmptyCell) {
  grid_.SetCell(0, 1, std::string(1, kRedMarker));
  grid_.SetRow(2);
  const QRect rect = grid_.CellRect(0, 1);
  // Every pixel must be background, so the marker character is not drawn as a glyph.
  EXPECT_EQ(PixelsOf(0, 1, SysColor(clWindow, grid_.palette())), rect.width() * rect.height());
}

TEST_F(PaintedGridTest, ScrolledGridKeepsItsHeaderAndPaintsTheRowsInView) {
  grid_.SetRowCount(200);
  grid_.grab();  // the size it was given reaches the hidden grid
  grid_.SetCell(0, 0, "Name");
  grid_.SetCell(0, 198, std::string("successful") + kGreenMarker);
  // Making the last row current scrolls the view to the bottom. Row 1 leaves the view while header
  // row 0 stays at the top.
  grid_.SetRow(199);
  EXPECT_TRUE(grid_.CellRect(0, 1).isEmpty());
  EXPECT_FALSE(grid_.CellRect(0, 198).isEmpty());
  EXPECT_EQ(grid_.CellRect(0, 0).top(), 0);
  EXPECT_GT(PixelsOf(0, 198, QColor(0, 200, 0)), 0);
  EXPECT_GT(PixelsOf(0, 0, SysColor(clBtnText, grid_.palette())), 0);
}

}  // namespace
