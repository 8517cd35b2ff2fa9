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

}  // namespace
}  // namespace sheet
