// Cell references as a sheet's cells carry them: the quick reading of the
// usual form gives what the formula reader gives for every reference, and
// refuses what it refuses.
#include "model/CellRange.h"

#include <gtest/gtest.h>

#include <string>

#include "text/FormulaR1C1.h"

namespace sheet {
namespace {

std::optional<CellPos> ByTheFormulaReader(const std::string& text) {
  CellPos pos;
  if (!ParseCellRef(std::u16string(text.begin(), text.end()), pos.row, pos.column)) return std::nullopt;
  return pos;
}

TEST(CellRangeTest, ReadsReferencesAsTheFormulaReaderDoes) {
  for (const char* text : {"A1", "B12", "Z9", "AA10", "AZ400", "XFD1", "XFD1048576", "XFE1", "ZZZ1",
                           "A1048577", "A0", "A01", "a1", "aB3", "$A$1", "A$1", "AAAA1", "A", "1", "",
                           "A1B", "A-1", "A 1", "A99999999999"}) {
    EXPECT_EQ(ParseCellPos(text), ByTheFormulaReader(text)) << text;
  }
  EXPECT_EQ(ParseCellPos("XFD1048576"), (CellPos{1048576, 16384}));
  EXPECT_EQ(ParseCellPos("AB12"), (CellPos{12, 28}));
  EXPECT_FALSE(ParseCellPos("XFE1"));
}

// A cell's reference is kept as it stands only when it is exactly what
// would be written for the cell.
TEST(CellRangeTest, KnowsTheWrittenFormOfAReference) {
  const CellPos positions[] = {{1, 1}, {12, 2}, {400, 52}, {1048576, 16384}, {10, 27}};
  for (const char* text : {"A1", "B12", "AZ400", "XFD1048576", "AA10", "A01", "a1", "b12", "$A$1", "A$1",
                           "AZ0400", "AAAA1", "A", "1", "", "A1 ", " A1", "B12B", "XFE1"}) {
    for (const CellPos& pos : positions) {
      EXPECT_EQ(IsCellPosText(text, pos), text == CellPosText(pos)) << text << " at " << pos.row << "," << pos.column;
    }
  }
}

}  // namespace
}  // namespace sheet
