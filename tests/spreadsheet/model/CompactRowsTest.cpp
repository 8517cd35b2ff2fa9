// A sheet read from its text in pieces, its plain rows held as compact
// cells, against the same sheet read whole: the same values, and after the
// same writes the same saved parts, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "model/BlankWorkbook.h"
#include "model/Cell.h"
#include "model/CellFont.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"
#include "package/ContentTypes.h"
#include "package/Package.h"
#include "package/Relationships.h"
#include "package/XmlDocument.h"
#include "package/ZipArchive.h"
#include "system/TextCodec.h"
#include "text/UnitSignature.h"
#include "text/WildcardPattern.h"

namespace sheet {
namespace {

// Put before both the sheet and the table of strings, so the two reads of a case start from parts
// that differ only in the whole mark.
constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// The default namespace of the sheet's root and of the table's root, so every unprefixed element
// in the cases, such as row, c, v, is and t, belongs to it.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound on the sheet's root for the checks' cases: rows that declare a
// namespace themselves are read whole.
constexpr const char* kOtherDeclarations =
    R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:o="urn:other")";
// This part is swapped into the blank package, and PartOf reads it back out of the saved bytes.
constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";
// The blank package does not have this part; WorkbookBytes adds it along with its relationship and
// content type.
constexpr const char* kStringsPart = "xl/sharedStrings.xml";
// Before the rows, it makes the reader take the part whole.
constexpr const char* kWholeMark = "<!--whole-->";

// The root also declares the mc and o prefixes that some cases use, because without those
// declarations the rows would not parse. When whole is set, the mark goes before the dimension
// element, and ReadWriteAndSave removes it again so the two saves can be compared byte for byte.
std::string SheetXml(const std::string& rows, bool whole) {
  return std::string(kDeclaration) + R"(<worksheet xmlns=")" + kMain + R"(")" + kOtherDeclarations + ">" +
         (whole ? kWholeMark : "") +
         R"(<dimension ref="A1:C4"/><sheetData>)" + rows +
         R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
}

// Items 0 to 2, so a shared cell's index 3 points past the table, as the stringIndex refusal
// expects. The last item keeps its spaces because of xml:space.
const std::vector<std::string> kThreeStrings = {"<si><t>zero</t></si>", "<si><t>one</t></si>",
                                                R"(<si><t xml:space="preserve"> two </t></si>)"};

// The blank workbook with the sheet and a table of strings (items), three
// unless told.
std::shared_ptr<const std::string> WorkbookBytes(const std::string& sheet,
                                                 const std::vector<std::string>& strings = kThreeStrings) {
  // The only edit is the sheet part; everything else in the blank package stays as it is.
  ArchiveEdits edits;
  edits.replaced[kSheetPart] = sheet;
  Package package(std::make_shared<const std::string>(RewriteArchive(BlankWorkbookPackage(), edits)));
  // count and uniqueCount are both the number of items. The default table gives count="3"
  // uniqueCount="3".
  const std::string count = std::to_string(strings.size());
  std::string sst = std::string(kDeclaration) + R"(<sst xmlns=")" + kMain + R"(" count=")" + count +
                    R"(" uniqueCount=")" + count + R"(">)";
  // Items are added in order, so a cell's index i refers to strings[i].
  for (const std::string& item : strings) sst += item;
  package.AddXmlPart(kStringsPart, ParseXml(sst + "</sst>", kStringsPart));
  package.RelationshipsOf("xl/workbook.xml").Add("sharedStrings", "sharedStrings.xml", false);
  package.Types().SetOverride(kStringsPart,
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
  // Returned as shared bytes because the Workbook constructor takes them in that form.
  return std::make_shared<const std::string>(package.Save());
}

// What a case's workbook shows and what its save writes.
struct Outcome {
  // Entries look like "A1 ", then the shown text, a space, and the A1-style formula, in the order
  // ForEachCell visits the cells.
  std::vector<std::string> before;  // each cell's position, text and formula as read
  // Taken after Write, so this shows what the writes changed.
  std::vector<std::string> after;   // the same after the writes
  // The saved sheet part, without the whole mark.
  std::string sheet;
  // The saved table of strings, or "missing" when the save leaves it out.
  std::string strings;
};

// Positions are collected in one pass and read in a second, so no Cell is built inside
// ForEachCell's callback.
std::vector<std::string> CellsRead(Workbook& workbook, Worksheet& worksheet) {
  std::vector<CellPos> positions;
  worksheet.ForEachCell([&](CellPos pos, const pugi::xml_node&) { positions.push_back(pos); });
  std::vector<std::string> read;
  for (const CellPos pos : positions) {
    const Cell cell(workbook, worksheet, pos);
    read.push_back(CellPosText(pos) + " " + win::Utf16ToUtf8(cell.Text()) + " " +
                   win::Utf16ToUtf8(cell.Formula(FormulaStyle::A1)));
  }
  return read;
}

// The writes of a replace run (texts, a number, an emptied cell), a
// formula and a new cell, which make elements of their rows.
void Write(Workbook& workbook, Worksheet& worksheet) {
  // Covers a new text (omega, which is not yet in the table), a number, emptying A2, a text
  // already in the table ("one"), a formula, and cells E4 and A9, which lie outside the dimension
  // A1:C4.
  const std::pair<CellPos, const char16_t*> writes[] = {
      {{1, 1}, u"omega"}, {{1, 2}, u"12.5"},  {{2, 1}, u""},  {{2, 3}, u"one"},
      {{3, 2}, u"=1+2"},  {{4, 5}, u"added"}, {{9, 1}, u"9"},
  };
  // Every write goes through SetFormula in A1 style, plain texts included, just as a replace run
  // writes them.
  for (const auto& [pos, text] : writes) Cell(workbook, worksheet, pos).SetFormula(text, FormulaStyle::A1);
}

// Opens the saved package as a zip and reads one part. An absent part gives "missing", which never
// contains omega, so the check at the end of the parameterized test catches it.
std::string PartOf(const std::string& package, const char* part) {
  const ZipArchive archive(std::make_shared<const std::string>(package));
  const auto index = archive.Find(part);
  return index ? archive.Read(*index) : std::string("missing");
}

// Reads a case either in pieces (whole false) or whole, then writes and saves. firstRowCompact is
// optional and is set only for the pieces read in the parameterized test.
Outcome ReadWriteAndSave(const std::string& rows, bool whole, bool* firstRowCompact = nullptr) {
  Workbook workbook(WorkbookBytes(SheetXml(rows, whole)));
  Worksheet& worksheet = workbook.WorksheetAt(0);
  // Asked before anything is read or written, so the answer reflects how the sheet was loaded.
  if (firstRowCompact) *firstRowCompact = worksheet.HoldsCompactly({1, 1});
  Outcome outcome;
  outcome.before = CellsRead(workbook, worksheet);
  Write(workbook, worksheet);
  outcome.after = CellsRead(workbook, worksheet);
  // Both saves pass through the same Save, so a difference in their bytes comes from how the rows
  // were held.
  const std::string saved = workbook.Save();
  outcome.sheet = PartOf(saved, kSheetPart);
  // The mark is removed only if the saved part still contains it. The pieces read never has it.
  const std::size_t mark = outcome.sheet.find(kWholeMark);
  if (mark != std::string::npos) outcome.sheet.erase(mark, std::string(kWholeMark).size());
  outcome.strings = PartOf(saved, kStringsPart);
  return outcome;
}

// firstRowCompact is the expected answer from HoldsCompactly at A1 after the pieces read.
struct RowsCase {
  const char* name;
  std::string rows;
  bool firstRowCompact;
};

// 30000 rows of three cells. Column A cycles through the three strings by r % 3, B is an inline
// text and C a number. For example, row 4 holds index 1 ("one"), "text 4" and 4.25.
std::string ManyRows() {
  std::string rows;
  for (int r = 1; r <= 30000; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 3) + "</v></c><c r=\"B" + n +
            "\" t=\"inlineStr\"><is><t>text " + n + "</t></is></c><c r=\"C" + n + "\"><v>" + n + ".25</v></c></row>";
  }
  return rows;
}

// Rows of formulas, which are parsed, pieces of more than the parser takes
// at once between the plain rows of every ten thousandth.
std::string ManyParsedRows() {
  // Every A cell holds a formula except in rows 10000, 20000 and 30000, which hold plain values.
  // So the first row has a formula, and the case expects A1 not to be held compactly.
  std::string rows;
  for (int r = 1; r <= 30000; ++r) {
    const std::string n = std::to_string(r);
    const std::string cells = r % 10000 == 0 ? "<c r=\"A" + n + "\"><v>" + n + "</v></c>"
                                            : "<c r=\"A" + n + "\"><f>1+" + n + "</f><v>" + n + "</v></c>";
    rows += "<row r=\"" + n + "\">" + cells + "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>text " + n + "</t></is></c></row>";
  }
  return rows;
}

// Each parameter is one set of rows, read both in pieces and whole.
class CompactRowsCases : public ::testing::TestWithParam<RowsCase> {};

// The whole read is the reference. Beyond matching it, the pieces read must report A1's
// compactness as the case says, and the written omega must reach the saved table of strings.
TEST_P(CompactRowsCases, PiecesAndWholeReadAndWriteAlike) {
  const RowsCase& c = GetParam();
  bool compact = false;
  const Outcome pieces = ReadWriteAndSave(c.rows, false, &compact);
  const Outcome whole = ReadWriteAndSave(c.rows, true);
  EXPECT_EQ(compact, c.firstRowCompact);
  EXPECT_EQ(pieces.before, whole.before);
  EXPECT_EQ(pieces.after, whole.after);
  EXPECT_EQ(pieces.sheet, whole.sheet);
  EXPECT_EQ(pieces.strings, whole.strings);
  EXPECT_NE(pieces.strings.find("<t>omega</t>"), std::string::npos);
}

// Eight cases, named after their name field. The last field of each says whether A1 of the pieces
// read is held compactly.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompactRowsCases,
    ::testing::Values(
        RowsCase{"plainCells",
                 R"(<row r="1" spans="1:3"><c r="A1" t="s"><v>2</v></c><c r="B1" s="0" t="inlineStr"><is><t>a &amp; b</t></is></c><c r="C1"><v>3.50</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="s" s="0"><v>0</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="inlineStr"><is><t xml:space="preserve"> x&#13;y </t></is></c></row>)"
                 R"(<row r="4"><c r="A4" t="e"><v>#N/A</v></c><c r="B4"/><c r="C4"><v></v></c></row>)"
                 R"(<row r="5" ht="1&quot;&lt;&#9;" x14ac:dyDescent="0.25"><c r="A5" t="inlineStr"><is><t/></is></c>)"
                 R"(<c r="B5" t="str"><v>&lt;&gt;&quot;'&amp;&#1;&#9;&#10;&#13;</v></c></row>)",
                 true},
        RowsCase{"rowsHeldAsElements",
                 R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c><c r="B1" t="inlineStr"><is><r><t>rich</t></r></is></c></row>)"
                 R"(<row r="2"><c r="A2" s="00"><v>1</v></c><c t="s" r="B2"><v>01</v></c><c r="C2" cm="1"><v>2</v></c></row>)"
                 R"(<row r="3"><c r="A3"><v>1</v><extLst/></c><c r="B3" t="s"><v>1</v></c></row>)",
                 false},
        RowsCase{"mixedWithWhitespace",
                 "\n  " R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)" "\n  "
                 R"(<row r="2"><c r="A2"><f>A1</f></c><c r="C2" t="s"><v>1</v></c></row>)"
                 R"(<row r="3"/><row r="4" ht="20" customHeight="1"><c r="A4"><v>4</v></c></row>)" "\n",
                 true},
        RowsCase{"cellsWithoutReferences", R"(<row><c t="s"><v>1</v></c><c><v>2</v></c></row><row><c r="B2"><v>3</v></c></row>)",
                 false},
        RowsCase{"cellsOfOtherShapes",
                 R"(<row r="1"><c><v>2</v></c></row><row r="2"><c s="0"><v>1</v></c></row>)"
                 R"(<row r="3"><c r="A3"><v o:a="1">1</v></c></row>)"
                 R"(<row r="4"><c r="A4" t="inlineStr"><is o:a="1"><t>x</t></is></c></row>)"
                 R"(<row r="5"><c r="A5"><o:v>1</o:v></c></row><row r="6"><c r="A6"><v>1</v>tail</c></row>)",
                 true},
        // Rows read from the text beside forms that only the parser reads.
        RowsCase{"textReaderEdges",
                 R"(<row r="1"  spans='1:3' ><c r="A1"  t='s' ><v>1</v></c>)"
                 R"(<c r="B1" t="inlineStr"><is><t xml:space='preserve'> a&lt;b&gt;c&apos;d </t></is></c><c r="C1" t="s"/></row>)"
                 R"(<row r="2"></row><row r="3" s="0" customFormat="1"><c r="A3"></c><c r="B3"><v/></c></row>)"
                 R"(<row r="4"><c r="A4" t="str"><v>a&unknown;b</v></c><cx r="B4"/><c r="C4" t="str"><v>1&#x41;</v></c></row>)"
                 "<row r=\"5\"><c\tr=\"A5\"\n t=\"s\"><v>0</v></c><c r=\"B5\" t=\"str\"><v>a\r\nb</v></c></row>"
                 "<row r=\"6\" o:a=\"x\ty\"><c r=\"A6\"><v>6</v></c></row>"
                 R"(<row r="7" ht="15"><c r="A7" s="0" t="str"><v>a>b]]></v></c><c r="B7" t="inlineStr"><is><t></t></is></c></row>)"
                 R"(<rows r="8"/><row r="009"><c r="A9"><v>9</v></c></row><row r="010"><c r="A10"><v>1</v></c></row>)",
                 true},
        RowsCase{"manyPieces", ManyRows(), true},
        RowsCase{"manyParsedPieces", ManyParsedRows(), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What opening the sheet says against it; empty when it opens.
std::string Refusal(const std::string& rows, bool whole) {
  // Only AutomationError counts as a refusal; any other exception escapes and fails the test.
  try {
    Workbook workbook(WorkbookBytes(SheetXml(rows, whole)));
  } catch (const ole::AutomationError& error) {
    return error.what();
  }
  // An empty string means the workbook opened.
  return {};
}

// The checks of every cell at open refuse the same sheets, in pieces and
// whole, for what the cell's elements of the main namespace say, and read
// no lookalikes of other namespaces.
TEST(CompactRowsTest, PiecesAndWholeRefuseAlike) {
  // A null refusal means the sheet must open, both in pieces and whole.
  const struct {
    const char* name;
    std::string cells;
    const char* refusal;  // part of the message; none: the sheet opens
  } cases[] = {
      {"alternativeInline",
       R"(<c r="A1" t="inlineStr"><is><mc:AlternateContent><mc:Choice Requires="x"><t>a</t></mc:Choice></mc:AlternateContent></is></c>)",
       "the cell A1 of \"xl/worksheets/sheet1.xml\" holds alternative content"},
      {"foreignInRun", R"(<c r="A1" t="inlineStr"><is><r><o:note/><t>a</t></r></is></c>)",
       "text run holding the element \"o:note\""},
      {"alternativeLookalike", R"(<c r="A1" t="inlineStr"><is><o:AlternateContent/><t>a</t></is></c>)", nullptr},
      {"runLookalike", R"(<c r="A1" t="inlineStr"><is><o:r><o:note/></o:r><t>a</t></is></c>)", nullptr},
      {"inlineCheckedOnlyInline", R"(<c r="A1" t="str"><is><r><o:note/></r></is><v>a</v></c>)", nullptr},
      {"stringIndex", R"(<c r="A1" t="s"><v>3</v></c>)", "the cell A1 of \"xl/worksheets/sheet1.xml\" refers to a shared string"},
      {"firstValueRead", R"(<c r="A1" t="s"><v>2</v><v>3</v></c>)", nullptr},
      {"valueLookalike", R"(<c r="A1" t="s"><o:v>3</o:v><v>1</v></c>)", nullptr},
      {"indexOfNumberUnchecked", R"(<c r="A1"><v>3</v></c>)", nullptr},
      {"styleIndex", R"(<c r="A1"><v>1</v></c><c r="B1" s="9"/>)", "gives the cell B1 a cell format that does not exist (9)"},
      {"referenceOfAnotherRow", R"(<c r="A2"><v>1</v></c>)", "has the cell A2 in another row"},
      {"cellsOutOfOrder", R"(<c r="B1"><v>1</v></c><c r="A1"><v>1</v></c>)", "has its cells out of order in row 1"},
      {"rowsOutOfOrder", R"(<c r="A1"><v>1</v></c></row><row r="1"><c r="A1"><v>1</v></c>)", "has its rows out of order"},
      {"rowOutsideTheGrid", R"(</row><row r="1048577"><c r="A1048577"><v>1</v></c>)", "outside the grid"},
      {"rowStyleIndex", R"(</row><row r="2" s="5" customFormat="1"><c r="A2"><v>1</v></c>)",
       "gives the row 2 a cell format that does not exist (5)"},
      {"cellOutsideTheGrid", R"(<c r="XFE1"><v>1</v></c>)", "outside the grid"},
  };
  // Each case's cells go into row 1. Cases that start with </row> close it and open another row,
  // for example row 1048577 in rowOutsideTheGrid.
  for (const auto& c : cases) {
    const std::string rows = std::string(R"(<row r="1">)") + c.cells + "</row>";
    const std::string pieces = Refusal(rows, false);
    // The two reads must agree on the whole message, not just on the part the case names.
    EXPECT_EQ(pieces, Refusal(rows, true)) << c.name;
    if (c.refusal) {
      EXPECT_NE(pieces.find(c.refusal), std::string::npos) << c.name << ": " << pieces;
    } else {
      EXPECT_EQ(pieces, "") << c.name;
    }
  }
}

// signedFromBytes says whether PlainTextSignature returns a value for A1.
struct SignedCase {
  const char* name;
  const char* cell;  // A1 of a compact row
  bool signedFromBytes;
};

// The search takes a plain cell's signature from its bytes: only where the
// text it shows is those bytes widened, and then as the text's own.
TEST(CompactRowsTest, APlainCellIsSignedAsItsText) {
  // Only inline texts that are ASCII once decoded are signed from bytes. Any underscore means no
  // signature, even in a_b, and so do non-ASCII characters, shared strings and numbers.
  const std::vector<SignedCase> cases = {
      {"ascii", R"(<c r="A1" t="inlineStr"><is><t>Lorem Ipsum 42</t></is></c>)", true},
      {"entity", R"(<c r="A1" t="inlineStr"><is><t>a &amp; b</t></is></c>)", true},
      {"preserved", R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve"> x y </t></is></c>)", true},
      {"empty", R"(<c r="A1" t="inlineStr"><is><t/></is></c>)", true},
      {"notAscii", R"(<c r="A1" t="inlineStr"><is><t>gr&#246;&#223;e</t></is></c>)", false},
      {"escape", R"(<c r="A1" t="inlineStr"><is><t>_x0041_b</t></is></c>)", false},
      {"underscore", R"(<c r="A1" t="inlineStr"><is><t>a_b</t></is></c>)", false},
      {"sharedString", R"(<c r="A1" t="s"><v>1</v></c>)", false},
      {"number", R"(<c r="A1"><v>2.5</v></c>)", false},
  };
  for (const SignedCase& c : cases) {
    // One cell in row 1, read in pieces. Every case expects it to be held compactly.
    Workbook workbook(WorkbookBytes(SheetXml(std::string(R"(<row r="1">)") + c.cell + "</row>", false)));
    Worksheet& worksheet = workbook.WorksheetAt(0);
    // The assertion comes first because the next line dereferences the slot that CompactSlotAt
    // returns for A1.
    ASSERT_TRUE(worksheet.HoldsCompactly({1, 1})) << c.name;
    const Cell cell = Cell::HeldCompactly(workbook, worksheet, {1, 1}, *worksheet.CompactSlotAt({1, 1}));
    const std::optional<SignedText> signedText = cell.PlainTextSignature();
    EXPECT_EQ(signedText.has_value(), c.signedFromBytes) << c.name;
    if (!signedText) continue;
    const std::u16string text = cell.Text();
    // The byte signature must equal the one worked out from the shown text. For "a &amp; b", the
    // ascii is "a & b", units is 5, and widening it gives the text.
    EXPECT_EQ(signedText->signature, UnitSignature(text)) << c.name;
    EXPECT_EQ(signedText->units, text.size()) << c.name;
    EXPECT_EQ(win::Utf8ToUtf16(signedText->ascii), text) << c.name;
  }
}

// mixedFonts is also what RichContent is expected to report, as the last check of the test
// requires.
struct ContentCase {
  const char* name;
  const char* cell;  // A1 of a compact row
  bool mixedFonts;   // its characters show in more than one font
  bool opened;       // its runs are opened for changes before it is read
};

// What the font members read of a cell: its string with its runs, and the
// fonts of its characters, over the whole cell and over some of them.
struct ContentRead {
  std::optional<RichString> content;
  bool rich = false;
  std::vector<FontProps> fonts;
  std::vector<FontProps> spanFonts;
};

// Reads the same single-cell sheet in two ways: held compactly, or, with asElement, turned into an
// element by RequireCell. The table adds a rich item (index 2, a bold size-14 run followed by a
// plain run) and a single-run item (index 3).
ContentRead ReadContent(const ContentCase& c, bool asElement) {
  const std::vector<std::string> strings = {
      "<si><t>zero</t></si>", R"(<si><t xml:space="preserve"> one </t></si>)",
      R"(<si><r><rPr><b/><sz val="14"/></rPr><t>bold</t></r><r><t xml:space="preserve"> and plain</t></r></si>)",
      R"(<si><r><t>one run</t></r></si>)"};
  Workbook workbook(WorkbookBytes(SheetXml(std::string(R"(<row r="1">)") + c.cell + "</row>", false), strings));
  Worksheet& worksheet = workbook.WorksheetAt(0);
  EXPECT_TRUE(worksheet.HoldsCompactly({1, 1})) << c.name;
  if (asElement) worksheet.RequireCell({1, 1});
  // RequireCell is expected to end compact holding for A1; without it the cell must still be
  // compact.
  EXPECT_EQ(worksheet.HoldsCompactly({1, 1}), !asElement) << c.name;
  Cell cell(workbook, worksheet, {1, 1});
  // For opened cases, an italic is applied over CharacterSpan{1, 2} before anything is read, so
  // the runs are open for changes.
  if (c.opened) {
    FontProps italic;
    italic.italic = true;
    ApplyFont(cell, CharacterSpan{1, 2}, italic);
  }
  ContentRead read;
  read.content = cell.StringContent();
  std::optional<RichString> held;
  // When RichContent reports runs, they must be the same string that StringContent gave.
  if (const RichString* rich = cell.RichContent(held)) {
    read.rich = true;
    EXPECT_EQ(read.content, *rich) << c.name;
  }
  // Fonts are read once over the whole cell (no span) and once over CharacterSpan{2, 4}.
  const CellFonts fonts = FontsOf(cell, std::nullopt);
  read.fonts.assign(fonts.begin(), fonts.end());
  const CellFonts spanFonts = FontsOf(cell, CharacterSpan{2, 4});
  read.spanFonts.assign(spanFonts.begin(), spanFonts.end());
  return read;
}

// A cell held compactly is read as its element would be, for every form
// a compact row holds, and so is one whose runs are open for changes.
TEST(CompactRowsTest, ACompactCellReadsItsStringAndFontsAsItsElement) {
  // Only the rich item and the opened cells have characters in more than one font. The single-run
  // item at index 3 counts as plain.
  const std::vector<ContentCase> cases = {
      {"richShared", R"(<c r="A1" t="s"><v>2</v></c>)", true, false},
      {"plainShared", R"(<c r="A1" s="0" t="s"><v>1</v></c>)", false, false},
      {"oneRunShared", R"(<c r="A1" t="s"><v>3</v></c>)", false, false},
      {"inline", R"(<c r="A1" t="inlineStr"><is><t>a &amp; _x0041_</t></is></c>)", false, false},
      {"inlinePreserved", R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve"> x y </t></is></c>)", false, false},
      {"inlineEmpty", R"(<c r="A1" t="inlineStr"><is><t/></is></c>)", false, false},
      {"formulaString", R"(<c r="A1" t="str"><v>a&lt;b</v></c>)", false, false},
      {"number", R"(<c r="A1"><v>2.5</v></c>)", false, false},
      {"boolean", R"(<c r="A1" t="b"><v>1</v></c>)", false, false},
      {"error", R"(<c r="A1" t="e"><v>#N/A</v></c>)", false, false},
      {"empty", R"(<c r="A1" s="0"/>)", false, false},
      {"emptyShared", R"(<c r="A1" t="s"/>)", false, false},
      {"openedPlain", R"(<c r="A1" t="s"><v>1</v></c>)", true, true},
      {"openedRich", R"(<c r="A1" t="s"><v>2</v></c>)", true, true},
      {"openedInline", R"(<c r="A1" t="inlineStr"><is><t>inline</t></is></c>)", true, true},
  };
  // Each case is read twice, compactly and as an element, and the two reads must agree on every
  // member.
  for (const ContentCase& c : cases) {
    const ContentRead compact = ReadContent(c, false);
    const ContentRead element = ReadContent(c, true);
    EXPECT_EQ(compact.content, element.content) << c.name;
    EXPECT_EQ(compact.rich, element.rich) << c.name;
    EXPECT_EQ(compact.fonts, element.fonts) << c.name;
    EXPECT_EQ(compact.spanFonts, element.spanFonts) << c.name;
    EXPECT_EQ(compact.fonts.size() > 1, c.mixedFonts) << c.name;
    EXPECT_EQ(compact.rich, c.mixedFonts) << c.name;
  }
}

// Once the sheet has seen enough searches it lists its plain cells' texts
// by three-unit sequences, from their bytes where those are the text: the
// cells found must be those a walk of every cell's text finds, also when
// cells are written between the searches after the index was made (with
// other plain texts, texts that are not their bytes, and formulas).
void ExpectIndexedSearchesFindWhatAWalkFinds(std::size_t writeEvery) {
  // Nine texts fill 36 cells through texts[(r * 4 + c) % 9]. For example, A1 (r 1, c 0) gets index
  // 4, the non-ASCII text.
  const std::vector<std::string> texts = {"abc def", "xABCy", "a_bcd", "_x0041_BC", "gr&#246;&#223;e abc",
                                          "a &amp; bcd", "ab", "zzz", "Bcd abc"};
  // Texts written between searches: plain, with an underscore, non-ASCII, a formula, and an empty
  // one.
  const std::vector<std::u16string> written = {u"abcd", u"Bcd", u"x_abc", u"\u00e4bcd", u"=\"ab\"&\"cd\"", u"zz", u""};
  std::string rows;
  for (int r = 1; r <= 12; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 3; ++c) {
      const std::string& text = texts[static_cast<std::size_t>(r * 4 + c) % texts.size()];
      rows += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" +
              text + "</t></is></c>";
    }
    rows += "</row>";
  }
  Workbook workbook(WorkbookBytes(SheetXml(rows, false)));
  Worksheet& worksheet = workbook.WorksheetAt(0);
  ASSERT_TRUE(worksheet.HoldsCompactly({1, 1}));
  // A cell held as an element is read from its node; a compact cell is read from its slot.
  const auto textOf = [&](CellPos pos, const pugi::xml_node& node, SearchTexts::Slot slot, std::u16string& out) {
    (node ? Cell(workbook, worksheet, pos, node) : Cell::HeldCompactly(workbook, worksheet, pos, slot)).AppendText(out);
  };
  // Elements never give a byte signature, so only compact cells can be listed from their bytes.
  const auto signatureOf = [&](CellPos pos, const pugi::xml_node& node, SearchTexts::Slot slot) {
    if (node) return std::optional<SignedText>();
    return Cell::HeldCompactly(workbook, worksheet, pos, slot).PlainTextSignature();
  };
  // The reference search goes row by row over the 12 by 3 cells, starting after the given cell and
  // wrapping round, and skips empty texts. After A1 (start 0), B1 is checked first and A1 last, at
  // step 36.
  const auto walk = [&](const WildcardPattern& pattern, CellPos after) -> std::optional<CellPos> {
    const int start = (after.row - 1) * 3 + (after.column - 1);
    for (int step = 1; step <= 36; ++step) {
      const int at = (start + step) % 36;
      const CellPos pos{at / 3 + 1, at % 3 + 1};
      const std::u16string text = Cell(workbook, worksheet, pos).Text();
      if (!text.empty() && pattern.Contains(text)) return pos;
    }
    return std::nullopt;
  };
  // Each pattern is paired with whether case must match. The nine patterns cycle across the
  // searches.
  const std::vector<std::pair<std::u16string, bool>> whats = {
      {u"abc", false}, {u"ABC", true}, {u"bcd", false}, {u"a_b", false}, {u"AB", false},
      {u"\u00f6\u00dfe", false}, {u"& b", false}, {u"abc d", false}, {u"cd a", true}};
  // Two thousand searches, enough for the index to be built. A write comes when n % writeEvery is
  // writeEvery - 1. With 3, n = 2 writes written[0], "abcd", into A3, since row (2 * 7) % 12 + 1
  // is 3 and column (2 / 5) % 3 + 1 is 1.
  for (std::size_t n = 0; n < 2000; ++n) {
    if (writeEvery != 0 && n % writeEvery == writeEvery - 1) {
      const CellPos pos{static_cast<int>((n * 7) % 12) + 1, static_cast<int>((n / 5) % 3) + 1};
      Cell(workbook, worksheet, pos).SetFormula(written[(n / writeEvery) % written.size()], FormulaStyle::A1);
    }
    const auto& [what, matchCase] = whats[n % whats.size()];
    const WildcardPattern pattern(what, matchCase);
    // The starting cell moves too. For n = 13 it is row (65 % 12) + 1 = 6 and column (13 / 12) % 3
    // + 1 = 2, which is B6.
    const CellPos after{static_cast<int>((n * 5) % 12) + 1, static_cast<int>((n / 12) % 3) + 1};
    const SearchMemo::Identity search{what, matchCase, false, SearchTexts::Kind::Shown};
    // FindFrom gets both ways of reading a cell, the pattern's signature and upper-case literal
    // runs for narrowing the candidates, and Contains for the final check.
    const auto found = worksheet.FindFrom(after, search, textOf, signatureOf, pattern.Signature(),
                                          pattern.UpperLiteralRuns(),
                                          [&](std::u16string_view text) { return pattern.Contains(text); });
    const auto expected = walk(pattern, after);
    // The assertion stops at the first search that disagrees, so later failures do not repeat it.
    ASSERT_EQ(found.has_value(), expected.has_value()) << "search " << n;
    if (found) {
      EXPECT_EQ(found->row, expected->row) << "search " << n;
      EXPECT_EQ(found->column, expected->column) << "search " << n;
    }
  }
}

// A writeEvery of 0 never writes, so the index sees only the texts it was built from.
TEST(CompactRowsTest, IndexedSearchesOfPlainCellsFindWhatAWalkFinds) { ExpectIndexedSearchesFindWhatAWalkFinds(0); }

TEST(CompactRowsTest, IndexedSearchesFindWhatAWalkFindsThroughWrites) {
  // The three rates write often, now and then, and seldom, so some writes land after the index has
  // been built.
  for (const std::size_t writeEvery : {3u, 17u, 150u}) {
    SCOPED_TRACE("a write every " + std::to_string(writeEvery) + " searches");
    ExpectIndexedSearchesFindWhatAWalkFinds(writeEvery);
  }
}

}  // namespace
}  // namespace sheet
