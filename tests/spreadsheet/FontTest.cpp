// Fonts and fills as the table reader and the replace step see them: the
// values Excel gives (colours as its integer, underline styles as its
// numbers, null where characters differ) and the writes through Font,
// Characters(start, length).Font and Interior, checked in the written file.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "OtherReaders.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "model/Colors.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

using test::I;
// Packs the channels into Excel's integer colour, with red in the low byte. Color(0x4F, 0x81,
// 0xBD) is 79 + 129*256 + 189*65536 = 12419407, and Color(255, 0, 0) is just 255. This is the
// reverse byte order of the palette test's Rgb values. The result is a double Variant, like the
// literal 16777215.0 the interior checks use for white.
ole::Variant Color(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return ole::Variant(static_cast<double>(red + green * 256 + blue * 65536));
}
// Start is 1-based and counts UTF-16 units. The returned span's Font reads and writes only those
// characters.
ole::Variant Characters(const ole::Variant& cell, int start, int length) {
  return cell.Call("Characters", {I(start), I(length)});
}

// These are Excel's XlUnderlineStyle values. A font without underline reads as
// xlUnderlineStyleNone, not zero, and 3 is among the values Put refuses.
constexpr std::int32_t xlUnderlineStyleNone = -4142;
constexpr std::int32_t xlUnderlineStyleSingle = 2;
constexpr std::int32_t xlUnderlineStyleDouble = -4119;
constexpr std::int32_t xlUnderlineStyleSingleAccounting = 4;

// Resolves a theme slot plus a tint through Palette. Expected colours are written 0xRRGGBB with
// red in the high byte, as the shifts below read them.
TEST(ColorTest, ThemeTintsGiveExcelsPaletteShades) {
  // The Office 2007 theme's shades as Excel's colour picker names them.
  Palette palette;
  // SetThemeColor takes one numbering while ColorSpec slots take another. The Text 2 case asks for
  // slot 3 and must come out as a lightened 0x1F497D, which is set here at index 2. Slots 0 and 1
  // are never set here, yet they resolve to white and black.
  palette.SetThemeColor(2, 0x1F497D);  // dk2
  palette.SetThemeColor(4, 0x4F81BD);  // accent1
  const struct {
    std::uint32_t slot;
    double tint;
    Rgb expected;
  } cases[] = {
      {4, 0.39997558519241921, 0x95B3D7},   // Accent 1, lighter 40%
      {4, -0.249977111117893, 0x376092},    // Accent 1, darker 25%
      {3, 0.79998168889431442, 0xC6D9F1},   // Text 2 (dk2, theme slot 3), lighter 80%
      {4, 0, 0x4F81BD},
  };
  for (const auto& c : cases) {
    const Rgb rgb = palette.Resolve(ColorSpec{ColorSpec::Kind::Theme, c.slot, c.tint}, kBlack);
    // Each channel may be off by one, so rounding in the tint arithmetic does not fail a case. The
    // tint is printed on failure to tell the cases apart, and tint 0 must give back 0x4F81BD
    // itself.
    EXPECT_NEAR(static_cast<int>(rgb >> 16), static_cast<int>(c.expected >> 16), 1) << c.tint;
    EXPECT_NEAR(static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((c.expected >> 8) & 0xFF), 1) << c.tint;
    EXPECT_NEAR(static_cast<int>(rgb & 0xFF), static_cast<int>(c.expected & 0xFF), 1) << c.tint;
  }
  // The fallback passed is always the opposite of the expected colour, so each check passes only
  // if Resolve found the colour and did not fall back. Indexed 64 and 65 are checked the same way,
  // resolving to black and white.
  EXPECT_EQ(palette.Resolve(ColorSpec{ColorSpec::Kind::Theme, 1, 0}, kWhite), 0x000000u) << "slot 1 is dk1";
  EXPECT_EQ(palette.Resolve(ColorSpec{ColorSpec::Kind::Theme, 0, 0}, kBlack), 0xFFFFFFu) << "slot 0 is lt1";
  EXPECT_EQ(palette.Resolve(ColorSpec{ColorSpec::Kind::Indexed, 64, 0}, kWhite), kBlack);
  EXPECT_EQ(palette.Resolve(ColorSpec{ColorSpec::Kind::Indexed, 65, 0}, kBlack), kWhite);
}

// Column D of the fixture holds one formatted font per row, and A1 has the default font. CellAt
// takes sheet, row and column, so (1, 2, 4) is D2.
TEST(FontReadTest, CellFontsFromOpenpyxl) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  // The default font's colour is saved as a theme reference (theme:1:0 in the later facts), yet it
  // reads here as the integer 0. No underline reads as xlUnderlineStyleNone.
  ole::Variant plain = CellAt(workbook, 1, 1, 1).Get("Font");
  EXPECT_TRUE(plain.Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(plain.Get("Italic") == ole::Variant(false));
  EXPECT_TRUE(plain.Get("Size") == ole::Variant(11.0));
  EXPECT_TRUE(plain.Get("Name") == ole::Variant(u"Calibri"));
  EXPECT_TRUE(plain.Get("Color") == Color(0, 0, 0));
  EXPECT_TRUE(plain.Get("UnderLine") == I(xlUnderlineStyleNone));

  EXPECT_TRUE(CellAt(workbook, 1, 1, 4).Get("Font").Get("Bold") == ole::Variant(true));
  ole::Variant red = CellAt(workbook, 1, 2, 4).Get("Font");
  EXPECT_TRUE(red.Get("Italic") == ole::Variant(true));
  EXPECT_TRUE(red.Get("Color") == Color(255, 0, 0));
  ole::Variant arial = CellAt(workbook, 1, 3, 4).Get("Font");
  EXPECT_TRUE(arial.Get("Name") == ole::Variant(u"Arial"));
  EXPECT_TRUE(arial.Get("Size") == ole::Variant(14.0));
  EXPECT_TRUE(CellAt(workbook, 1, 4, 4).Get("Font").Get("UnderLine") == I(xlUnderlineStyleDouble));
  EXPECT_TRUE(CellAt(workbook, 1, 7, 4).Get("Font").Get("UnderLine") == I(xlUnderlineStyleSingleAccounting));
  // Resolved against the fixture's own theme, accent 1 reads back as 12419407.
  EXPECT_TRUE(CellAt(workbook, 1, 5, 4).Get("Font").Get("Color") == Color(0x4F, 0x81, 0xBD))
      << "theme colour of the file's own theme";
  // Indexed colours are also returned as integers: pure blue is 16711680.
  EXPECT_TRUE(CellAt(workbook, 1, 6, 4).Get("Font").Get("Color") == Color(0, 0, 255)) << "indexed colour";
}

// Column E holds fills. E3 reads 16777215, the same value as Color(255, 255, 255).
TEST(FontReadTest, InteriorColours) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 5).Get("Interior").Get("Color") == Color(255, 255, 0));
  EXPECT_TRUE(CellAt(workbook, 1, 3, 5).Get("Interior").Get("Color") == ole::Variant(16777215.0));
  EXPECT_TRUE(CellAt(workbook, 1, 4, 5).Get("Interior").Get("Color") == Color(255, 0, 0)) << "indexed 10";
  // The tinted fill is checked only by lower bounds per channel, because the exact lightened value
  // depends on rounding. Shifting the integer by 0, 8 and 16 gives red, green and blue in Excel's
  // order.
  const double tinted = CellAt(workbook, 1, 2, 5).Get("Interior").Get("Color").ToDouble();
  const auto channel = [&](int shift) { return (static_cast<std::uint32_t>(tinted) >> shift) & 0xFF; };
  // Greater than 0xF7 - 1 means at least 0xF7 in the red byte.
  EXPECT_GT(channel(0), 0xF7u - 1) << "accent 6 lightened";
  EXPECT_GT(channel(8), 0x96u);
  EXPECT_GT(channel(16), 0x46u);
}

// When the runs of a rich text cell disagree on a property, the whole cell's Font reads that
// property as Null. Properties the runs share read normally: row 1 differs only in Bold, so
// Italic, Size and Color still read.
TEST(FontReadTest, MixedCharactersReadAsNull) {
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  auto font = [&](int row) { return CellAt(workbook, 1, row, 1).Get("Font"); };
  EXPECT_TRUE(font(1).Get("Bold").IsNull());
  EXPECT_TRUE(font(1).Get("Italic") == ole::Variant(false));
  EXPECT_TRUE(font(1).Get("Size") == ole::Variant(10.0));
  EXPECT_TRUE(font(1).Get("Color") == Color(0, 0, 0));
  EXPECT_TRUE(font(2).Get("Color").IsNull());
  EXPECT_TRUE(font(2).Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(font(3).Get("Size").IsNull());
  EXPECT_TRUE(font(4).Get("Name").IsNull());
  EXPECT_TRUE(font(4).Get("Size") == ole::Variant(10.0));
  EXPECT_TRUE(font(5).Get("UnderLine").IsNull());
  EXPECT_TRUE(font(8).Get("Italic").IsNull());
  ole::Variant whole = font(6);  // formatted as a whole cell
  EXPECT_TRUE(whole.Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(whole.Get("Color") == Color(0, 0, 255));
  EXPECT_TRUE(whole.Get("Size") == ole::Variant(14.0));
  EXPECT_TRUE(CellAt(workbook, 1, 7, 1).Get("Interior").Get("Color") == Color(255, 255, 0));

  // "Hello World" has "World" bold at positions 7 to 11. Span (7, 5) is all bold and (1, 6),
  // "Hello ", is all plain. Span (6, 2) covers the space and the W, straddling both runs, so it
  // reads Null.
  ole::Variant hello = CellAt(workbook, 1, 1, 1);  // "Hello World"
  EXPECT_TRUE(Characters(hello, 7, 5).Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(Characters(hello, 1, 6).Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(Characters(hello, 6, 2).Get("Font").Get("Bold").IsNull());
}

TEST(FontWriteTest, CharactersSplitRunsExactlyAtTheirEnds) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  // In "second line", span (8, 4) is "line" and (1, 6) is "second", leaving the space at 7
  // untouched. The writes must therefore split the single plain run into three.
  ole::Variant cell = CellAt(workbook, 1, 2, 3);  // "second line", plain
  Characters(cell, 8, 4).Get("Font").Put("Bold", ole::Variant(true));
  // Several Puts go through the same Font of one span, and each must change only those six
  // characters.
  ole::Variant first = Characters(cell, 1, 6).Get("Font");
  first.Put("Color", Color(255, 0, 0));
  first.Put("Size", ole::Variant(16.0));
  first.Put("Name", ole::Variant(u"Courier New"));
  first.Put("UnderLine", I(xlUnderlineStyleSingle));
  first.Put("Italic", ole::Variant(true));

  // Formatting characters must leave the text itself unchanged.
  EXPECT_TRUE(cell.Get("Value") == ole::Variant(u"second line"));
  EXPECT_TRUE(Characters(cell, 8, 4).Get("Font").Get("Bold") == ole::Variant(true));
  // The space between the spans stays unbold. The cell as a whole now reads Bold and Name as Null
  // because its runs differ.
  EXPECT_TRUE(Characters(cell, 7, 1).Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(cell.Get("Font").Get("Bold").IsNull());
  EXPECT_TRUE(cell.Get("Font").Get("Name").IsNull());
  EXPECT_TRUE(first.Get("Color") == Color(255, 0, 0));
  EXPECT_TRUE(first.Get("UnderLine") == I(xlUnderlineStyleSingle));
  // Span (7, 5) is " line", whose two runs both lack underline, so it reads None rather than Null.
  // The underline went only onto "second".
  EXPECT_TRUE(Characters(cell, 7, 5).Get("Font").Get("UnderLine") == I(xlUnderlineStyleNone));

  const std::string saved = folder / "runs.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // The LibreOffice lines looked for have the form "run <cell> <index> <text>|<properties>", and
  // C2 must yield exactly three of them.
  const auto runs = test::LinesStartingWith(test::LibreOfficeFacts(saved), "run Rich!C2 ");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[0].find("run Rich!C2 0 second|"), std::string::npos);
  for (const char* property : {"color=#ff0000", "size=16pt", "font=Courier New", "underline=solid", "style=italic"}) {
    EXPECT_NE(runs[0].find(property), std::string::npos) << property << " in " << runs[0];
  }
  // The middle run's text is the lone space, which is why two spaces come before the bar. It must
  // not pick up bold from either neighbour.
  EXPECT_NE(runs[1].find("run Rich!C2 1  |"), std::string::npos) << runs[1];
  EXPECT_EQ(runs[1].find("weight=bold"), std::string::npos) << runs[1];
  EXPECT_NE(runs[2].find("run Rich!C2 2 line|"), std::string::npos) << runs[2];
  EXPECT_NE(runs[2].find("weight=bold"), std::string::npos) << runs[2];
  // Other cells keep their runs.
  EXPECT_TRUE(test::HasLine(test::LibreOfficeFacts(saved),
                            "run Rich!A1 1 World|font=Arial size=10pt style=normal underline=none weight=bold"));
  // openpyxl must still see C2 as a string cell with the unchanged text.
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(saved), "cell Rich!C2 s 'second line'"));
}

TEST(FontWriteTest, CharactersAfterAReplacementFormatTheNewText) {
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 1, 1);  // "Hello World", World bold
  // Writing new text through FormulaR1C1 drops the old runs. "Earth" at positions 7 to 11 is then
  // formatted afresh and is not bold, even though "World" was.
  cell.Put("FormulaR1C1", ole::Variant(u"Hello Earth"));
  Characters(cell, 7, 5).Get("Font").Put("Italic", ole::Variant(true));
  EXPECT_TRUE(Characters(cell, 7, 5).Get("Font").Get("Italic") == ole::Variant(true));
  EXPECT_TRUE(Characters(cell, 7, 5).Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(Characters(cell, 1, 6).Get("Font").Get("Italic") == ole::Variant(false));
  // Beyond the text nothing changes; past its end a length is cut short.
  Characters(cell, 40, 3).Get("Font").Put("Bold", ole::Variant(true));
  EXPECT_TRUE(cell.Get("Font").Get("Bold") == ole::Variant(false));
  // Start 11 with length 99 is cut to the last character, the h. The t at 10 stays plain.
  Characters(cell, 11, 99).Get("Font").Put("Bold", ole::Variant(true));
  EXPECT_TRUE(Characters(cell, 11, 1).Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(Characters(cell, 10, 1).Get("Font").Get("Bold") == ole::Variant(false));
}

// Positions count UTF-16 units, so a span may end or begin between the two
// halves of a character outside the basic plane; a run cut there would hold
// half a character, which other readers drop or show as an escape.
TEST(FontWriteTest, CharactersNeverCutACharacterInTwo) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  // In UTF-16 units: a is at 1, the first pair at 2 and 3, b at 4, the second pair at 5 and 6, and
  // c at 7.
  const std::u16string text = u"a\U0001F600b\U0001F600c";  // a, pair, b, pair, c
  // Each case gives a span that cuts into a pair, and the UTF-8 text the bold run must hold
  // afterwards. (2, 1) is only the first pair's first half, so it must widen to that whole
  // character. (3, 2) starts at its second half, so it must take in the whole pair and b. (3, 3)
  // cuts both pairs, so it must cover both whole.
  const struct {
    int start, length;
    const char* boldRun;
  } cases[] = {
      {2, 1, "\xF0\x9F\x98\x80"},      // ends inside the first pair
      {3, 2, "\xF0\x9F\x98\x80" "b"},  // begins inside it
      {3, 3, "\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80"},
  };
  // Each case writes its own cell, A40, A41 and A42, so the runs of different cases cannot mix.
  int row = 40;
  for (const auto& c : cases) {
    ole::Variant cell = CellAt(workbook, 1, row++, 1);
    cell.Put("FormulaR1C1", ole::Variant(text));
    Characters(cell, c.start, c.length).Get("Font").Put("Bold", ole::Variant(true));
    // Widening a span to whole characters must not alter the text.
    EXPECT_TRUE(cell.Get("Value") == ole::Variant(text));
  }
  const std::string saved = folder / "pairs.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const auto office = test::LibreOfficeFacts(saved);
  row = 40;
  for (const auto& c : cases) {
    const std::string name = "Values!A" + std::to_string(row++);
    // The saved text must come back whole in UTF-8, with no half character dropped or escaped.
    EXPECT_TRUE(test::HasLine(office, "text " + name + " " + test::Utf8(text))) << name;
    bool boldRunSeen = false;
    for (const std::string& run : test::LinesStartingWith(office, "run " + name + " ")) {
      // A run matches only when its whole text equals the expected bold text, bounded by the space
      // before it and the bar after it.
      if (run.find(std::string(" ") + c.boldRun + "|") != std::string::npos) {
        boldRunSeen = run.find("weight=bold") != std::string::npos;
      }
    }
    EXPECT_TRUE(boldRunSeen) << name << " should have the bold run " << c.boldRun;
  }
  // openpyxl must read A40 as a string holding the full text.
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(saved), "cell Values!A40 s '" + test::Utf8(text) + "'"));
}

// The workbook's font is the theme's (its <scheme>): Excel draws a typeface
// set on the cell or its characters only when the scheme goes with it, and
// keeps the scheme under every other property.
TEST(FontWriteTest, ANameSetOverTheThemesFontDropsTheScheme) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  // A1 holds "plain text". Span (1, 5) is "plain" and (7, 4) is "text", so three runs result, with
  // the space between them.
  ole::Variant named = CellAt(workbook, 1, 1, 1);  // "plain text"
  // The order of Puts matters here. The name comes after bold, and the underline and italic that
  // follow must not bring the scheme back onto the Arial run.
  ole::Variant later = Characters(named, 1, 5).Get("Font");
  later.Put("Bold", ole::Variant(true));
  later.Put("Name", ole::Variant(u"Arial"));
  later.Put("UnderLine", I(xlUnderlineStyleSingle));  // after the name: no scheme comes back
  later.Put("Italic", ole::Variant(true));
  // Bold on "text" changes no typeface, so this run keeps Calibri and its scheme.
  Characters(named, 7, 4).Get("Font").Put("Bold", ole::Variant(true));
  ole::Variant whole = CellAt(workbook, 1, 11, 1);  // "  padded  "
  // The whole-cell name change on A11 goes into a cell font rather than a run. A12's italic keeps
  // the theme font and its scheme.
  whole.Get("Font").Put("Name", ole::Variant(u"Verdana"));
  whole.Get("Font").Put("Size", ole::Variant(12.0));
  CellAt(workbook, 1, 12, 1).Get("Font").Put("Italic", ole::Variant(true));

  const std::string saved = folder / "theme.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // OutputProblems must report nothing for the saved package.
  EXPECT_EQ(fixtures::OutputProblems(saved), std::vector<std::string>{});
  const auto runs = test::LinesStartingWith(test::LibreOfficeFacts(saved), "run Values!A1 ");
  ASSERT_EQ(runs.size(), 3u) << ::testing::PrintToString(runs);
  EXPECT_TRUE(runs[0].starts_with("run Values!A1 0 plain|") && runs[0].find("font=Arial") != std::string::npos)
      << runs[0];
  EXPECT_TRUE(runs[2].starts_with("run Values!A1 2 text|") && runs[2].find("font=Calibri") != std::string::npos)
      << runs[2];
  // A11's name and size change while its theme colour reference stays theme:1:0.
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(saved),
                            "font Values!A11 bold=False italic=False size=12.0 name=Verdana color=theme:1:0 underline=None"));
  // Every font that names its typeface: Calibri, the theme's minor font,
  // keeps the scheme; the ones set here have none.
  const auto checkFonts = [](const std::string& part, const std::string& open, const std::string& close,
                             const std::string& face) {
    // Walks each open tag of the part, cuts the element at its close tag, and skips elements that
    // name no typeface. The name starts after the face plus the six characters of ' val="'. For
    // '<name val="Calibri"' that is 5 + 6 = 11, the C. Each named font must carry a scheme exactly
    // when it is Calibri, and the count of named fonts is returned.
    int counted = 0;
    for (std::size_t at = part.find(open); at != std::string::npos; at = part.find(open, at + 1)) {
      const std::string font = part.substr(at, part.find(close, at) - at);
      const std::size_t value = font.find(face + " val=\"");
      if (value == std::string::npos) continue;
      const std::size_t first = value + face.size() + 6;
      const std::string name = font.substr(first, font.find('"', first) - first);
      EXPECT_EQ(font.find("<scheme") != std::string::npos, name == "Calibri") << font;
      ++counted;
    }
    return counted;
  };
  // styles.xml must hold more than two named fonts, all of them obeying the rule.
  EXPECT_GT(checkFonts(test::PackagePart(saved, "xl/styles.xml"), "<font>", "</font>", "<name"), 2);
  // In the sheet, runs name their own font with rFont, and exactly two runs do so.
  EXPECT_EQ(checkFonts(test::PackagePart(saved, "xl/worksheets/sheet1.xml"), "<rPr>", "</rPr>", "<rFont"), 2)
      << "the inline string's two runs with fonts of their own";
}

// Cells without a format stand for the first one; in a list that holds
// none, the first appended format must not become theirs.
TEST(FontWriteTest, AFormatAddedToAnEmptyListLeavesUnformattedCellsAlone) {
  fixtures::TempFolder folder;
  // The fixture's list of cell formats is empty, so before any write A1 and B1 both stand for the
  // first format.
  ole::Variant workbook = OpenWorkbook(Fixture("no_cell_formats.xlsx"));
  // Formatting A1 appends the first entry to the list. B1 beside it must still read white and not
  // bold.
  CellAt(workbook, 1, 1, 1).Get("Interior").Put("Color", Color(255, 0, 0));
  CellAt(workbook, 1, 1, 1).Get("Font").Put("Bold", ole::Variant(true));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 2).Get("Interior").Get("Color") == ole::Variant(16777215.0));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 2).Get("Font").Get("Bold") == ole::Variant(false));

  const std::string saved = folder / "formats.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // Reopening the saved copy repeats the checks through the file rather than the model in memory.
  const ole::Variant again = OpenWorkbook(saved);
  EXPECT_TRUE(CellAt(again, 1, 1, 1).Get("Interior").Get("Color") == Color(255, 0, 0));
  EXPECT_TRUE(CellAt(again, 1, 1, 1).Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(CellAt(again, 1, 1, 2).Get("Interior").Get("Color") == ole::Variant(16777215.0));
  EXPECT_TRUE(CellAt(again, 1, 1, 2).Get("Font").Get("Bold") == ole::Variant(false));
  const auto facts = test::OpenpyxlFacts(saved);
  // openpyxl reports A1's red fill as ARGB FFFF0000 and must report no fill at all for B1.
  EXPECT_TRUE(test::HasLine(facts, "fill Sheet1!A1 rgb:FFFF0000"));
  EXPECT_TRUE(test::LinesStartingWith(facts, "fill Sheet1!B1").empty());
}

TEST(FontWriteTest, WholeCellFormatsAreAppendedNotEditedInPlace) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant a1 = CellAt(workbook, 1, 1, 1);
  // A2 uses the same cell format as A1, so editing that entry in place would make A2 bold and
  // green as well.
  ole::Variant number = CellAt(workbook, 1, 2, 1);  // shares A1's format
  a1.Get("Font").Put("Bold", ole::Variant(true));
  a1.Get("Font").Put("Color", Color(0, 128, 0));
  // A2 holds a number, which has no runs, so the span's Size applies to the whole cell. A2 then
  // reads 20 while A3 stays at 11.
  Characters(number, 1, 1).Get("Font").Put("Size", ole::Variant(20.0));  // a number has no runs
  // E3 gets a red fill, and E1's yellow fill must survive in the saved facts.
  CellAt(workbook, 1, 3, 5).Get("Interior").Put("Color", Color(255, 0, 0));

  EXPECT_TRUE(a1.Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(number.Get("Font").Get("Bold") == ole::Variant(false));
  EXPECT_TRUE(number.Get("Font").Get("Size") == ole::Variant(20.0));
  EXPECT_TRUE(CellAt(workbook, 1, 3, 1).Get("Font").Get("Size") == ole::Variant(11.0));

  const std::string saved = folder / "formats.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const auto facts = test::OpenpyxlFacts(saved);
  // Green, Color(0, 128, 0), appears as ARGB FF008000. The untouched A2 and A3 keep the theme
  // reference theme:1:0.
  EXPECT_TRUE(test::HasLine(facts, "font Values!A1 bold=True italic=False size=11.0 name=Calibri color=rgb:FF008000 underline=None"));
  EXPECT_TRUE(test::HasLine(facts, "font Values!A2 bold=False italic=False size=20.0 name=Calibri color=theme:1:0 underline=None"));
  EXPECT_TRUE(test::HasLine(facts, "font Values!A3 bold=False italic=False size=11.0 name=Calibri color=theme:1:0 underline=None"));
  EXPECT_TRUE(test::HasLine(facts, "fill Values!E3 rgb:FFFF0000"));
  EXPECT_TRUE(test::HasLine(facts, "fill Values!E1 rgb:FFFFFF00"));
  // The file's own fonts, fills and cell formats stand as they were, in
  // front of the appended ones; the differential formats are untouched.
  const std::string before = test::PackagePart(Fixture("values.xlsx"), "xl/styles.xml");
  const std::string after = test::PackagePart(saved, "xl/styles.xml");
  // Returns the text between the group's opening tag and its close tag. It leaves out the tag and
  // its count attribute, which must change when entries are appended.
  const auto inner = [](const std::string& xml, const std::string& group) {
    const std::size_t open = xml.find('>', xml.find("<" + group)) + 1;
    return xml.substr(open, xml.find("</" + group + ">") - open);
  };
  // Each saved group must start with the old content and be longer. Existing entries thus keep
  // their positions, and new ones come after them.
  for (const char* group : {"fonts", "fills", "cellXfs"}) {
    const std::string old = inner(before, group);
    const std::string now = inner(after, group);
    EXPECT_TRUE(now.starts_with(old) && now.size() > old.size()) << group;
  }
  // The differential formats must still be present.
  EXPECT_NE(after.find("<dxfs"), std::string::npos);
}

// Every refused write throws AutomationError. The refused values are a colour below 0 or above
// 16777215 (16777216 is one past Color(255, 255, 255)), a size of 0 or 410, underline style 3, and
// an empty name. Also refused are a Characters start of 0, since positions begin at 1, and a
// negative fill colour.
TEST(FontWriteTest, ValuesExcelRefuses) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant font = CellAt(workbook, 1, 1, 1).Get("Font");
  EXPECT_THROW(font.Put("Color", ole::Variant(-1.0)), ole::AutomationError);
  EXPECT_THROW(font.Put("Color", ole::Variant(16777216.0)), ole::AutomationError);
  EXPECT_THROW(font.Put("Size", ole::Variant(0.0)), ole::AutomationError);
  EXPECT_THROW(font.Put("Size", ole::Variant(410.0)), ole::AutomationError);
  EXPECT_THROW(font.Put("UnderLine", I(3)), ole::AutomationError);
  EXPECT_THROW(font.Put("Name", ole::Variant(u"")), ole::AutomationError);
  EXPECT_THROW(CellAt(workbook, 1, 1, 1).Call("Characters", {I(0), I(1)}), ole::AutomationError);
  EXPECT_THROW(CellAt(workbook, 1, 1, 1).Get("Interior").Put("Color", ole::Variant(-5.0)), ole::AutomationError);
  // After all the refused writes the size still reads 11, so a rejected Put leaves the font as it
  // was.
  EXPECT_TRUE(font.Get("Size") == ole::Variant(11.0));
}

}  // namespace
}  // namespace sheet

namespace sheet {
namespace {

// Returns the group from its opening tag, attributes included, up to its close tag, which is
// searched for after the opening tag. The result is empty when either tag is absent. Unlike inner
// above, this keeps the count attribute, which the checks below read.
std::string Group(const std::string& xml, const std::string& group) {
  const std::size_t open = xml.find("<" + group);
  const std::size_t close = xml.find("</" + group + ">", open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return xml.substr(open, close - open);
}

using test::Occurrences;

// Elements of another namespace among the fonts, fills and cell formats
// stay where they are and are no entries: what the application appends is
// numbered after the entries alone.  Beside the entries it never adds to
// (borders, number and differential formats) nothing changes.  A string
// written anew for its runs keeps its phonetic runs and foreign elements.
// (openpyxl does not open such a file at all; LibreOffice reads it.)
TEST(FontWriteTest, ForeignElementsAmongStylesAreKeptAndNotCounted) {
  fixtures::TempFolder folder;
  const std::string input = Fixture("foreign_in_styles.xlsx");
  ole::Variant workbook = OpenWorkbook(input);
  // Four writes are made: whole-cell bold on A1, a fill on A2, and italic and bold over characters
  // 4 to 6 of A3 and A4.
  CellAt(workbook, 1, 1, 1).Get("Font").Put("Bold", ole::Variant(true));
  CellAt(workbook, 1, 2, 1).Get("Interior").Put("Color", Color(255, 0, 0));
  Characters(CellAt(workbook, 1, 3, 1), 4, 3).Get("Font").Put("Italic", ole::Variant(true));
  Characters(CellAt(workbook, 1, 4, 1), 4, 3).Get("Font").Put("Bold", ole::Variant(true));
  const std::string saved = folder / "foreign.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});

  const std::string before = test::PackagePart(input, "xl/styles.xml");
  const std::string after = test::PackagePart(saved, "xl/styles.xml");
  // Each group must keep exactly one foreign ext:note element. Its count attribute must equal the
  // number of real entries, which the entry pattern finds without matching the foreign element.
  for (const auto& [group, item] : {std::pair{"fonts", "<font>"}, {"fills", "<fill>"}, {"cellXfs", "<xf "}}) {
    const std::string entries = Group(after, group);
    EXPECT_EQ(Occurrences(entries, "<ext:note"), 1u) << group;
    EXPECT_NE(entries.find(std::string("count=\"") + std::to_string(Occurrences(entries, item)) + "\""),
              std::string::npos) << entries;
  }
  // The new bold font is index 2, the third font; counting the foreign element too would have
  // given 3.
  EXPECT_NE(Group(after, "cellXfs").find("<xf numFmtId=\"0\" fontId=\"2\""), std::string::npos)
      << "the new font is the third font, not the fourth element";
  // The red fill is likewise index 3, the fourth fill.
  EXPECT_NE(Group(after, "cellXfs").find("fillId=\"3\""), std::string::npos) << "and the new fill the fourth";
  // Groups the writes never append to must come out exactly as they were in the input.
  for (const char* group : {"numFmts", "borders", "dxfs"}) EXPECT_EQ(Group(after, group), Group(before, group)) << group;
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  // A1 and A2 must point at the cell formats 4 and 5, numbered by entries alone.
  EXPECT_NE(sheet.find("<c r=\"A1\" t=\"s\" s=\"4\">"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"A2\" t=\"s\" s=\"5\">"), std::string::npos) << sheet;
  // The inline string written for its new runs keeps its phonetic run and phonetic properties
  // after the last run.
  EXPECT_NE(sheet.find("</r><rPh sb=\"0\" eb=\"2\"><t>\xE3\x82\xAB\xE3\x83\xB3\xE3\x82\xB8</t></rPh><phoneticPr fontId=\"1\"/></is>"),
            std::string::npos) << sheet;
  const std::string strings = test::PackagePart(saved, "xl/sharedStrings.xml");
  // The shared string rewritten for its runs keeps its phonetic parts, followed by the foreign
  // element.
  EXPECT_NE(strings.find("</r><rPh sb=\"0\" eb=\"2\"><t>\xE3\x82\xAB\xE3\x83\xB3\xE3\x82\xB8</t></rPh>"
                         "<phoneticPr fontId=\"1\"/><ext:note xmlns:ext=\"urn:example:notes\" kept=\"yes\"/></si>"),
            std::string::npos) << strings;

  // Reopening checks that the indices resolve. A1 must be bold and A2 red, and A3's own fill,
  // untouched by any write, must still be Color(255, 192, 0).
  ole::Variant again = OpenWorkbook(saved);
  EXPECT_TRUE(CellAt(again, 1, 1, 1).Get("Font").Get("Bold") == ole::Variant(true));
  EXPECT_TRUE(CellAt(again, 1, 2, 1).Get("Interior").Get("Color") == Color(255, 0, 0));
  EXPECT_TRUE(CellAt(again, 1, 3, 1).Get("Interior").Get("Color") == Color(255, 192, 0)) << "its own fill";
  EXPECT_TRUE(Characters(CellAt(again, 1, 3, 1), 4, 3).Get("Font").Get("Italic") == ole::Variant(true));
  const auto office = test::LibreOfficeFacts(saved);
  // LibreOffice must show A2 in red, so fillId 3 really points at the appended fill.
  EXPECT_TRUE(test::HasLine(office, "cellstyle Sheet1!A2 background=#ff0000")) << "the fourth fill";
  EXPECT_TRUE(test::HasLine(office, "cellstyle Sheet1!A3 background=#ffc000"));
  const auto bold = test::LinesStartingWith(office, "cellstyle Sheet1!A1 ");
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_NE(bold[0].find("weight=bold"), std::string::npos) << bold[0];
  // A3 must split into two runs, the second being "cat" in italic.
  const auto runs = test::LinesStartingWith(office, "run Sheet1!A3 ");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[1].find("cat|"), std::string::npos);
  EXPECT_NE(runs[1].find("style=italic"), std::string::npos) << runs[1];
}

}  // namespace
}  // namespace sheet
