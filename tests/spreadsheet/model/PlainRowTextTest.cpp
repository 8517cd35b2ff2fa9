// The rows that the text reader takes, with what it finds in them, and the
// forms it leaves to the parser.  That it reads what the parser would is
// CompactRowsTest's part.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/PlainRowText.h"

namespace sheet {
namespace {

// A cell as the reader found it: "reference s t form text".
std::string Described(const PlainCell& cell) {
  // The name is picked by the form's underlying value, so this order has to follow the order of
  // the form's enumerators.
  static constexpr const char* kForms[] = {"element", "empty", "value", "inline", "preserved"};
  // A missing s or t shows as "-", and "t,s" marks a cell whose t came before its s; the text is
  // left raw, so "a&amp;b" stays as written.
  return std::string(cell.reference) + " " + std::string(cell.texts.style.value_or("-")) + " " +
         std::string(cell.texts.type.value_or("-")) + (cell.texts.styleAfterType ? " t,s " : " ") +
         kForms[static_cast<int>(cell.texts.form)] + " [" + std::string(cell.texts.text) + "]";
}

// Each row is read from position 0 of a text with more after it, so the reader must stop at the
// row's own end rather than at the text's end.
TEST(PlainRowTextTest, TakesRowsOfCompactCells) {
  const struct {
    const char* name;
    std::string row;
    std::string after;  // what follows the row
    std::vector<std::string> attributes;
    std::vector<std::string> cells;
  } cases[] = {
      {"sharedString", R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)", "", {"r=1"}, {"A1 - s value [3]"}},
      {"inlineAndEmpty",
       R"(<row r="2" spans='1:3' ><c r="B2" t="inlineStr" s="4"><is><t xml:space="preserve"> a </t></is></c>)"
       R"(<c r="C2"/><c r="D2" ></c><c r="E2"><v/></c><c r="F2" t="inlineStr"><is><t/></is></c></row>)",
       "",
       {"r=2", "spans=1:3"},
       {"B2 4 inlineStr t,s preserved [ a ]", "C2 - - empty []", "D2 - - empty []", "E2 - - value []",
        "F2 - inlineStr inline []"}},
      {"emptyRowBeforeAnother", R"(<row r="3" x14ac:dyDescent="0.25"/>)", R"(<row r="4"/>)", {"r=3", "x14ac:dyDescent=0.25"}, {}},
      {"spaceInTags", "<row\tr=\"5\"\n><c r=\"A5\"\r\n s=\"0\"><v>a&amp;b</v></c></row>", "<", {"r=5"},
       {"A5 0 - value [a&amp;b]"}},
  };
  for (const auto& c : cases) {
    PlainRow row;
    // The trailing text checks that end points just past the row: for emptyRowBeforeAnother it is
    // the length of the self-closed row 3 alone, not counting row 4.
    const std::string text = c.row + c.after;
    ASSERT_TRUE(ReadPlainRow(text, 0, row)) << c.name;
    EXPECT_EQ(row.end, c.row.size()) << c.name;
    std::vector<std::string> attributes;
    for (const PlainAttribute& attribute : row.attributes) {
      // Names and values are joined without quotes and kept in document order, so spans='1:3' with
      // single quotes reads the same as a double-quoted value.
      attributes.push_back(std::string(attribute.name) + "=" + std::string(attribute.value));
    }
    EXPECT_EQ(attributes, c.attributes) << c.name;
    std::vector<std::string> cells;
    for (const PlainCell& cell : row.cells) cells.push_back(Described(cell));
    EXPECT_EQ(cells, c.cells) << c.name;
  }
}

// Each text is a row the reader turns down by returning false, whether for a form it does not take
// or for an unended row, so that the parser reads it instead.
TEST(PlainRowTextTest, LeavesOtherFormsToTheParser) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"formula", R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)"},
      {"spaceBetweenCells", R"(<row r="1"> <c r="A1"/></row>)"},
      {"otherName", R"(<rows r="1"/>)"},
      {"prefixedRow", R"(<x:row r="1"/>)"},
      {"prefixedCell", R"(<row r="1"><x:c r="A1"/></row>)"},
      {"referenceNotFirst", R"(<row r="1"><c t="s" r="A1"><v>1</v></c></row>)"},
      {"noReference", R"(<row r="1"><c><v>1</v></c></row>)"},
      {"otherAttribute", R"(<row r="1"><c r="A1" cm="1"><v>1</v></c></row>)"},
      {"typeTwice", R"(<row r="1"><c r="A1" t="s" t="s"><v>1</v></c></row>)"},
      {"referenceInValue", R"(<row r="1" ht="1&#9;"/>)"},
      {"tabInValue", "<row r=\"1\" ht=\"1\t\"/>"},
      {"attributesUnspaced", R"(<row r="1"spans="1:1"/>)"},
      {"lineEndInText", "<row r=\"1\"><c r=\"A1\"><v>a\r\nb</v></c></row>"},
      {"nullInText", "<row r=\"1\"><c r=\"A1\"><v>a\0b</v></c></row>"s},
      {"richText", R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>a</t></r></is></c></row>)"},
      {"twoTexts", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t><t>b</t></is></c></row>)"},
      {"otherSpace", R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="default">a</t></is></c></row>)"},
      {"valueAttribute", R"(<row r="1"><c r="A1"><v a="1">1</v></c></row>)"},
      {"spacedEndTag", R"(<row r="1"><c r="A1"><v>1</v ></c></row>)"},
      {"unended", R"(<row r="1"><c r="A1"><v>1</v></c>)"},
  };
  // Only the return value is checked; what a declined read left in row is not looked at.
  for (const auto& c : cases) {
    PlainRow row;
    EXPECT_FALSE(ReadPlainRow(c.text, 0, row)) << c.name;
  }
}

// Only the five named references are replaced, each once: "&amp;amp;" gives "&amp;", while a
// numeric reference, one missing its semicolon or a bare ampersand give no text at all.
TEST(PlainRowTextTest, ReplacesThePredefinedReferencesAlone) {
  const struct {
    const char* text;
    std::optional<std::string> replaced;
  } cases[] = {
      {"plain", "plain"},
      {"&lt;a&gt; &amp; &quot;b&apos;", "<a> & \"b'"},
      {"&amp;amp;", "&amp;"},
      {"&#65;", std::nullopt},
      {"&amp", std::nullopt},
      {"a&b", std::nullopt},
  };
  for (const auto& c : cases) {
    PlainCell cell;
    cell.texts.text = c.text;
    // The flag is set here just when the text holds an ampersand, so "plain" goes through with
    // none.
    cell.textHasReferences = std::string_view(c.text).find('&') != std::string_view::npos;
    // Kept alive until the check below, since the view returned may refer to it.
    std::string scratch;
    const std::optional<std::string_view> replaced = PlainText(cell, scratch);
    // The view is copied into an owning string so that a found text and no text both compare
    // against the expected optional.
    EXPECT_EQ(replaced ? std::optional<std::string>(*replaced) : std::nullopt, c.replaced) << c.text;
  }
}

}  // namespace
}  // namespace sheet
