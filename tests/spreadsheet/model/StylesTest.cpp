// The styles part as the application writes it: each case starts from a
// small stylesheet, applies formats through Styles and compares the whole
// part with the XML Excel would expect.
#include "model/Styles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/AutomationError.h"
#include "package/XmlDocument.h"

namespace sheet {
namespace {

// The default namespace attribute spliced into every stylesheet's root, so that the written part
// and the expected text can be compared as whole strings.
constexpr const char* kNamespace = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

// The one font every default stylesheet starts with; expected parts reuse it, so only an appended
// font can differ.
constexpr const char* kFont = R"(<font><sz val="11"/><name val="Calibri"/></font>)";
// These two fills always come first, so an appended solid fill gets index 2, the fillId the
// expected formats name.
constexpr const char* kFills =
    R"(<fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)";

// A stylesheet with the given fonts, fills and cell formats (by default one
// font and the two fills every workbook has); `extra` goes at its end.
std::string Stylesheet(const std::string& cellFormats, const std::string& extra = "",
                       const std::string& fonts = std::string(R"(<fonts count="1">)") + kFont + "</fonts>",
                       const std::string& fills = std::string(R"(<fills count="2">)") + kFills + "</fills>") {
  // Lists go in a fixed order: fonts, fills, borders, cell formats, then `extra`. Expected parts
  // are built by this same function with the same defaults, so a comparison can differ only in the
  // lists a test changes.
  return std::string("<styleSheet ") + kNamespace + ">" + fonts + fills +
         R"(<borders count="1"><border/></borders>)" + cellFormats + extra + "</styleSheet>";
}

// The fills after a solid one of `argb` was appended.
std::string FillsWithSolid(const std::string& argb) {
  // The count is three because the solid fill follows the two in kFills. The argb text is the
  // colour with FF in front: WithSolidFill(…, 0xFFFF00) is expected as "FFFFFF00", and 0x00FF00 as
  // "FF00FF00".
  return std::string(R"(<fills count="3">)") + kFills + R"(<fill><patternFill patternType="solid"><fgColor rgb=")" +
         argb + R"("/><bgColor indexed="64"/></patternFill></fill></fills>)";
}

// A single format at index 0, so the first format a test appends gets index 1.
constexpr const char* kOneCellFormat =
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)";

// Every field set here differs from kFont. The first test expects it written as <b/><sz
// val="10"/><color rgb="FFFF0000"/><name val="Arial"/>.
FontProps BoldArial() {
  FontProps font;
  font.bold = true;
  font.size = 10;
  font.color = ColorSpec::FromRgb(0xFF0000);
  font.name = u"Arial";
  return font;
}

// Written serializes the document that Load parsed, so it shows the edits Styles made in place;
// Load must come first. styles_ is declared after xml_, so it is destroyed before the document it
// refers to.
class StylesTest : public ::testing::Test {
 protected:
  Styles& Load(const std::string& xml) {
    xml_ = ParseXml(xml, "xl/styles.xml");
    styles_ = std::make_unique<Styles>(*xml_, Palette());
    return *styles_;
  }
  std::string Written() const { return SerializeXml(*xml_); }

 private:
  std::unique_ptr<pugi::xml_document> xml_;
  std::unique_ptr<Styles> styles_;
};

TEST_F(StylesTest, ANewFontAppendsTheFontAndACellFormatThatAppliesIt) {
  Styles& styles = Load(Stylesheet(kOneCellFormat));
  // The result is a cell format index. Format 0 is copied with fontId="1" and applyFont="1" and
  // appended as format 1, and the fonts count goes from 1 to 2.
  EXPECT_EQ(styles.WithFont(0, BoldArial()), 1u);
  EXPECT_TRUE(styles.Changed());
  EXPECT_EQ(Written(),
            Stylesheet(R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
                       R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)",
                       "",
                       std::string(R"(<fonts count="2">)") + kFont +
                           R"(<font><b/><sz val="10"/><color rgb="FFFF0000"/><name val="Arial"/></font></fonts>)"));
}

TEST_F(StylesTest, AnEqualFormatIsReusedAndNothingIsWritten) {
  const std::string original = Stylesheet(
      R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
      R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)");
  Styles& styles = Load(original);
  FontProps calibri;
  calibri.size = 11;
  calibri.name = u"Calibri";
  // The font is the first one, and the cell format naming it exists too.
  EXPECT_EQ(styles.WithFont(0, calibri), 1u);
  // Reusing an existing font and format leaves Changed false and the part byte for byte as it was.
  EXPECT_FALSE(styles.Changed());
  EXPECT_EQ(Written(), original);
}

TEST_F(StylesTest, OneFontServesEveryFormatThatAsksForIt) {
  Styles& styles = Load(Stylesheet(kOneCellFormat));
  const std::size_t first = styles.WithFont(0, BoldArial());
  EXPECT_EQ(styles.WithFont(0, BoldArial()), first);
  // Passing the returned format back as the base gives the same index, since it already applies
  // that font.
  EXPECT_EQ(styles.WithFont(first, BoldArial()), first);
  const std::string written = Written();
  // Only the counts are searched for: two calls added one font and one format, not two of each.
  EXPECT_NE(written.find(R"(<fonts count="2">)"), std::string::npos) << written;
  EXPECT_NE(written.find(R"(<cellXfs count="2">)"), std::string::npos) << written;
}

TEST_F(StylesTest, ASolidFillKeepsTheOtherPartsOfTheCellFormat) {
  Styles& styles = Load(Stylesheet(
      R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
      R"(<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"));
  // Base format 1 keeps numFmtId="14" and applyNumberFormat in the copy, which adds fillId="2" and
  // applyFill. ShowsDate(2) holds because that number format carries over.
  EXPECT_EQ(styles.WithSolidFill(1, 0xFFFF00), 2u);
  EXPECT_EQ(styles.InteriorOf(2), 0xFFFF00u);
  EXPECT_TRUE(styles.ShowsDate(2));
  EXPECT_EQ(Written(),
            Stylesheet(R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
                       R"(<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
                       R"(<xf numFmtId="14" fontId="0" fillId="2" borderId="0" xfId="0" applyNumberFormat="1" applyFill="1"/></cellXfs>)",
                       "", std::string(R"(<fonts count="1">)") + kFont + "</fonts>", FillsWithSolid("FFFFFF00")));
}

// Cells without a format keep reading as the default one once formats are
// appended: a list without any gets the default first, in its place in
// the schema's order (before the cell styles).
TEST_F(StylesTest, AStylesheetWithoutCellFormatsGetsTheDefaultFirst) {
  const std::string cellStyles = R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)";
  // No cellXfs at all: the default format is inserted before cellStyles as index 0, so the new one
  // is index 1.
  Styles& styles = Load(Stylesheet("", cellStyles));
  EXPECT_EQ(styles.WithSolidFill(0, 0x00FF00), 1u);
  EXPECT_EQ(Written(),
            Stylesheet(R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
                       R"(<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/></cellXfs>)",
                       cellStyles, std::string(R"(<fonts count="1">)") + kFont + "</fonts>", FillsWithSolid("FF00FF00")));
}

// Appended fonts and formats take the root's x: prefix. The copy adds no attributes the base
// lacked: it has no fillId, borderId or xfId, and the italic font is just <x:i/>.
TEST_F(StylesTest, NewEntriesTakeThePrefixOfTheStylesheet) {
  Styles& styles = Load(
      R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<x:fonts count="1"><x:font><x:sz val="11"/></x:font></x:fonts>)"
      R"(<x:cellXfs count="1"><x:xf numFmtId="0" fontId="0"/></x:cellXfs></x:styleSheet>)");
  FontProps italic;
  italic.italic = true;
  EXPECT_EQ(styles.WithFont(0, italic), 1u);
  EXPECT_EQ(Written(),
            R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
            R"(<x:fonts count="2"><x:font><x:sz val="11"/></x:font><x:font><x:i/></x:font></x:fonts>)"
            R"(<x:cellXfs count="2"><x:xf numFmtId="0" fontId="0"/>)"
            R"(<x:xf numFmtId="0" fontId="1" applyFont="1"/></x:cellXfs></x:styleSheet>)");
}

// There is only one font, so fontId 3 makes the Styles constructor throw during Load, before any
// change is made.
TEST_F(StylesTest, RefusesACellFormatThatNamesAMissingFont) {
  EXPECT_THROW(Load(Stylesheet(R"(<cellXfs count="1"><xf numFmtId="0" fontId="3" fillId="0"/></cellXfs>)")),
               ole::AutomationError);
}

}  // namespace
}  // namespace sheet
