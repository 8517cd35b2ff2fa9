// Where a part's text is cut around an element's content, and where it is
// left whole because the cut would not be certain.
#include "package/XmlSplit.h"

#include <gtest/gtest.h>

#include <string>

namespace sheet {
namespace {

// When content is null the split must decline. Otherwise the case gives the exact text expected
// between the tags.
struct SplitCase {
  const char* name;
  std::string text;
  const char* content;  // nothing: not cut
};

class XmlSplitCases : public ::testing::TestWithParam<SplitCase> {};

// Besides the content, the test checks that putting the content back into outer at contentAt
// restores the text. It also checks that elementAt points at the ten characters of "<sheetData".
TEST_P(XmlSplitCases, CutsOnlyWhereCertain) {
  const SplitCase& c = GetParam();
  const std::optional<SplitXml> split = SplitAtElement(c.text, "sheetData");
  if (!c.content) {
    EXPECT_FALSE(split);
    return;
  }
  ASSERT_TRUE(split);
  EXPECT_EQ(split->content, c.content);
  std::string joined = split->outer;
  joined.insert(split->contentAt, split->content);
  EXPECT_EQ(joined, c.text);
  EXPECT_EQ(c.text.compare(split->elementAt, 10, "<sheetData"), 0);
}

// The cases keep kRows.c_str() pointers. They stay valid because kRows is defined earlier at
// namespace scope and outlives the test run.
const std::string kRows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";

// Cuts are made despite a UTF-8 declaration, a byte order mark, a ">" inside an attribute value,
// an earlier element whose name only starts with sheetData, and a comment after the element. The
// split declines for any other encoding, a comment or instruction before the element, an
// instruction, CDATA or namespace declaration inside it, a self-closed element, and prefixed
// names.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlSplitCases,
    ::testing::Values(
        SplitCase{"plain", "<worksheet><sheetData>" + kRows + "</sheetData></worksheet>", kRows.c_str()},
        SplitCase{"declaredUtf8", R"(<?xml version="1.0" encoding="utf-8"?><worksheet><sheetData a="x>y">)" + kRows +
                                      "</sheetData><extLst/></worksheet>",
                  kRows.c_str()},
        SplitCase{"byteOrderMark", "\xEF\xBB\xBF<worksheet><sheetData >" + kRows + "</sheetData></worksheet>",
                  kRows.c_str()},
        SplitCase{"lookalikeFirst", "<worksheet><sheetDataX/><sheetData>" + kRows + "</sheetData></worksheet>",
                  kRows.c_str()},
        SplitCase{"otherEncoding", R"(<?xml version="1.0" encoding="ISO-8859-1"?><worksheet><sheetData>)" + kRows +
                                       "</sheetData></worksheet>",
                  nullptr},
        SplitCase{"commentBefore", "<worksheet><!-- <sheetData> --><sheetData>" + kRows + "</sheetData></worksheet>",
                  nullptr},
        SplitCase{"instructionBefore", "<worksheet><?pi <sheetData>?><sheetData>" + kRows + "</sheetData></worksheet>",
                  nullptr},
        SplitCase{"instructionInside", "<worksheet><sheetData>" + kRows + "<?pi x?></sheetData></worksheet>",
                  nullptr},
        SplitCase{"commentAfter", "<worksheet><sheetData>" + kRows + "</sheetData><!-- x --></worksheet>",
                  kRows.c_str()},
        SplitCase{"cdataInside", "<worksheet><sheetData>" + kRows + "<![CDATA[</sheetData>]]></sheetData></worksheet>",
                  nullptr},
        SplitCase{"declarationInside",
                  R"(<worksheet><sheetData><row xmlns:x="urn:x" r="1"/></sheetData></worksheet>)", nullptr},
        SplitCase{"empty", "<worksheet><sheetData/></worksheet>", nullptr},
        SplitCase{"prefixed", "<x:worksheet><x:sheetData>" + kRows + "</x:sheetData></x:worksheet>", nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Pieces end just after an end tag once they reach their size, and the
// last takes the rest.
TEST(XmlSplitTest, PiecesEndAfterARow) {
  const std::string content = "<row>a</row><row>bb</row><row/><row>c</row>";
  // Reaching 1 byte from 0 ends the piece after the first "</row>", at 12.
  EXPECT_EQ(PieceEnd(content, 0, "</row>", 1), 12u);
  // The reach is 0 + 13, so the first "</row>" ending at or after 13 is the one at 25.
  EXPECT_EQ(PieceEnd(content, 0, "</row>", 13), 25u);
  // The reach is 12 + 14 = 26. "<row/>" has no end tag, so the next "</row>" ends at 43, which is
  // the content's size.
  EXPECT_EQ(PieceEnd(content, 12, "</row>", 14), content.size());
  // A reach past the end gives the rest of the content.
  EXPECT_EQ(PieceEnd(content, 25, "</row>", 100), content.size());
}

}  // namespace
}  // namespace sheet
