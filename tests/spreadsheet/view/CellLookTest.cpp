// How the view shows a cell: the text run by run with each run's font and
// colour, the fill, the alignment, from a rich-text workbook that
// LibreOffice wrote.
#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "model/Cell.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"
#include "package/FileIo.h"
#include "view/CellLook.h"

namespace sheet {
namespace {

// The defaults are those of the fixture's plain runs (10-point Arial, black, no emphasis), so a
// case spells out only what differs; {"World", true} is a bold run.
struct ExpectedRun {
  QString text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  double size = 10;
  QString family = "Arial";
  QColor color = Qt::black;
};

class CellLookTest : public ::testing::Test {
 protected:
  // Reads the look of a cell on the first worksheet of the fixture workbook.
  CellLook Look(int row, int column) {
    return LookOf(Cell(workbook_, workbook_.WorksheetAt(0), CellPos{row, column}));
  }

  // Each test builds its workbook from the bytes of richtext.xlsx, so no test sees another's
  // changes.
  Workbook workbook_{ReadWholeFile(view_testing::SpreadsheetFixture("richtext.xlsx"))};
};

TEST_F(CellLookTest, RichTextShowsRunByRun) {
  struct Case {
    int row;
    std::vector<ExpectedRun> runs;
  };
  const std::vector<Case> cases = {
      {1, {{"Hello "}, {"World", true}}},
      {2, {{"red", false, false, false, 10, "Arial", QColor(255, 0, 0)}, {" and black"}}},
      {3, {{"big", false, false, false, 18}, {" small"}}},
      {4, {{"mono", false, false, false, 10, "Courier New"}, {" sans"}}},
      {5, {{"under", false, false, true}, {" line"}}},
      {6, {{"all bold blue", true, false, false, 14, "Times New Roman", QColor(0, 0, 255)}}},
      {8, {{"ital"}, {"ic", false, true}}},
  };
  for (const Case& c : cases) {
    const CellLook look = Look(c.row, 1);
    // Asserted, not expected, because the loop below indexes look.runs by the expected count.
    ASSERT_EQ(look.runs.size(), c.runs.size()) << "row " << c.row;
    QString joined;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const RunLook& run = look.runs[i];
      const ExpectedRun& expected = c.runs[i];
      joined += run.text;
      EXPECT_EQ(run.text, expected.text) << c.row;
      EXPECT_EQ(run.font.bold(), expected.bold) << c.row << " " << i;
      EXPECT_EQ(run.font.italic(), expected.italic) << c.row << " " << i;
      EXPECT_EQ(run.font.underline(), expected.underline) << c.row << " " << i;
      EXPECT_EQ(run.font.pointSizeF(), expected.size) << c.row << " " << i;
      EXPECT_EQ(run.font.family(), expected.family) << c.row << " " << i;
      EXPECT_EQ(run.color, expected.color) << c.row << " " << i;
    }
    // The runs must together make up the whole cell text, with nothing dropped or repeated between
    // them.
    EXPECT_EQ(joined, look.text) << c.row;
    // Text cells are left and bottom aligned; the number cell below is right aligned instead.
    EXPECT_EQ(look.alignment, Qt::AlignLeft | Qt::AlignBottom) << c.row;
  }
}

TEST_F(CellLookTest, FillsAlignmentsAndEmptyCells) {
  EXPECT_EQ(Look(7, 1).fill, QColor(255, 255, 0));
  EXPECT_EQ(Look(1, 1).fill, QColor(255, 255, 255));
  const CellLook number = Look(1, 2);
  EXPECT_EQ(number.text, "3");
  EXPECT_EQ(number.alignment, Qt::AlignRight | Qt::AlignBottom);
  // A number still has exactly one run.
  ASSERT_EQ(number.runs.size(), 1u);
  // A cell outside the data has empty text and no runs at all.
  const CellLook empty = Look(20, 5);
  EXPECT_TRUE(empty.text.isEmpty());
  EXPECT_TRUE(empty.runs.empty());
}

}  // namespace
}  // namespace sheet
