// Names read by namespace URI: the prefixed and the default forms of one
// namespace read alike, elements of other namespaces that bear the same
// local names are not taken for the application's, and what the
// application writes into a part takes a prefix bound where it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "package/NamespaceScope.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"

namespace sheet {
namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kStrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

std::unique_ptr<pugi::xml_document> Parse(const std::string& xml) { return ParseXml(xml, "part.xml"); }

// Every element named "c" below the root, as the lookups see it, with both
// a scope of the subtree and one that resolves element by element.
std::string CellsFound(const pugi::xml_node& row, const NamespaceScope& scope) {
  std::string found;
  for (pugi::xml_node cell = scope.Child(row, "c"); cell; cell = scope.NextSibling(cell, "c")) {
    found += cell.attribute("r").value();
    found += ' ';
  }
  return found;
}

// The same, each child asked once for its name in the main namespace.
std::string CellsNamed(const pugi::xml_node& row, const NamespaceScope& scope) {
  std::string found;
  for (pugi::xml_node child = row.first_child(); child; child = child.next_sibling()) {
    if (scope.NameIn(child) != "c") continue;
    found += child.attribute("r").value();
    found += ' ';
  }
  return found;
}

TEST(NamespaceTest, PrefixesAreResolvedByTheDeclarationsInScope) {
  const struct {
    const char* name;
    std::string xml;
    const char* cells;  // the main-namespace cells of the first row
  } cases[] = {
      {"default", std::string("<row xmlns=\"") + kMain + "\"><c r=\"A1\"/><c r=\"B1\"/></row>", "A1 B1 "},
      {"prefixed", std::string("<x:row xmlns:x=\"") + kMain + "\"><x:c r=\"A1\"/><x:c r=\"B1\"/></x:row>", "A1 B1 "},
      {"strict", std::string("<row xmlns=\"") + kStrictMain + "\"><c r=\"A1\"/></row>", "A1 "},
      {"other namespace", std::string("<row xmlns=\"") + kMain +
                              "\" xmlns:o=\"urn:other\"><o:c r=\"A1\"/><c r=\"B1\"/></row>", "B1 "},
      {"prefix bound again below", std::string("<x:row xmlns:x=\"") + kMain +
                                       "\"><x:c r=\"A1\" xmlns:x=\"urn:other\"/><x:c r=\"B1\"/></x:row>", "B1 "},
      {"default undeclared below", std::string("<row xmlns=\"") + kMain + "\"><c r=\"A1\" xmlns=\"\"/><c r=\"B1\"/></row>",
       "B1 "},
      {"another prefix of main below", std::string("<row xmlns=\"") + kMain + "\"><y:c xmlns:y=\"" + kMain +
                                           "\" r=\"A1\"/><c r=\"B1\"/></row>", "A1 B1 "},
      {"no namespace", "<row><c r=\"A1\"/></row>", ""},
      {"undeclared prefix", "<x:row><x:c r=\"A1\"/></x:row>", ""},
  };
  for (const auto& c : cases) {
    const auto document = Parse(c.xml);
    const pugi::xml_node row = document->document_element();
    EXPECT_EQ(CellsFound(row, NamespaceScope::ElementByElement()), c.cells) << c.name;
    EXPECT_EQ(CellsFound(row, NamespaceScope(row)), c.cells) << c.name << ", resolved once for the row";
    EXPECT_EQ(CellsNamed(row, NamespaceScope::ElementByElement()), c.cells) << c.name << ", by name";
    EXPECT_EQ(CellsNamed(row, NamespaceScope(row)), c.cells) << c.name << ", by name, resolved once";
    std::string generic;
    for (pugi::xml_node cell = Child(row, "c"); cell; cell = NextSibling(cell, "c")) {
      generic += std::string(cell.attribute("r").value()) + " ";
    }
    EXPECT_EQ(generic, c.cells) << c.name;
  }
}

TEST(NamespaceTest, NewElementsTakeThePrefixOfTheirParent) {
  const auto document = Parse(std::string("<x:worksheet xmlns:x=\"") + kMain + "\"><x:sheetData/></x:worksheet>");
  pugi::xml_node data = Child(document->document_element(), "sheetData");
  const pugi::xml_node row = AppendElement(data, "row");
  EXPECT_STREQ(row.name(), "x:row");
  EXPECT_TRUE(Is(row, "row"));
  // A parent in the default namespace gives no prefix.
  const auto plain = Parse(std::string("<worksheet xmlns=\"") + kMain + "\"/>");
  EXPECT_STREQ(AppendElement(plain->document_element(), "sheetData").name(), "sheetData");
}

// Alternative content stands where its first alternative would: a new
// element that comes before what it holds goes before it.
TEST(NamespaceTest, AlternativeContentTakesThePlaceOfWhatItHolds) {
  const auto document = Parse(std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:m=\"" + kMc +
                              "\"><sheetData/><m:AlternateContent><m:Choice Requires=\"x14\"><controls/>"
                              "</m:Choice><m:Fallback/></m:AlternateContent><tableParts/></worksheet>");
  static constexpr std::string_view kOrder[] = {"sheetData", "hyperlinks", "controls", "tableParts"};
  const pugi::xml_node added = InsertElementInOrder(document->document_element(), "hyperlinks", kOrder);
  EXPECT_TRUE(Is(added.next_sibling(), "AlternateContent", Namespace::MarkupCompatibility));
  EXPECT_TRUE(Is(added.previous_sibling(), "sheetData"));
}

TEST(NamespaceTest, RelationshipIdsTakeAPrefixBoundWhereTheyGo) {
  // "r" is bound to the relationships namespace at the root but to another
  // one on the element: the id needs a prefix of its own.
  const auto document = Parse(std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                              "\"><hyperlinks><hyperlink xmlns:r=\"urn:other\" ref=\"A1\"/></hyperlinks></worksheet>");
  pugi::xml_node link = Child(Child(document->document_element(), "hyperlinks"), "hyperlink");
  EXPECT_FALSE(RelationshipIdAttribute(link));
  SetRelationshipId(link, "rId7");
  const pugi::xml_attribute id = RelationshipIdAttribute(link);
  ASSERT_TRUE(id);
  EXPECT_STREQ(id.value(), "rId7");
  EXPECT_STRNE(id.name(), "r:id");
  // An element under the usual binding uses it.
  const auto plain = Parse(std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:rel=\"" + kRel +
                           "\"><hyperlinks><hyperlink ref=\"A1\"/></hyperlinks></worksheet>");
  pugi::xml_node other = Child(Child(plain->document_element(), "hyperlinks"), "hyperlink");
  SetRelationshipId(other, "rId1");
  EXPECT_STREQ(other.attribute("rel:id").value(), "rId1");
}

// Rows, cells and values of other namespaces, and a cell of the main one
// under a prefix declared on it: only what is SpreadsheetML counts.
TEST(NamespaceTest, LookalikesOfOtherNamespacesAreNoCells) {
  fixtures::TempFolder folder;
  ole::Variant workbook = test::OpenWorkbook(test::Fixture("foreign_lookalikes.xlsx"));
  const auto value = [&](int row, int column) { return test::CellAt(workbook, 1, row, column).Get("Value"); };
  EXPECT_TRUE(value(1, 1) == ole::Variant(u"only"));
  EXPECT_TRUE(value(1, 2).IsEmpty()) << "o:c is no cell";
  EXPECT_TRUE(value(2, 1).IsEmpty()) << "o:row is no row";
  EXPECT_TRUE(value(3, 1).IsEmpty()) << "x:c of another namespace is no cell";
  EXPECT_TRUE(value(3, 2) == ole::Variant(6.0)) << "y:c of SpreadsheetML is one";
  EXPECT_TRUE(value(4, 1).IsEmpty()) << "a row of another default namespace is none";

  test::CellAt(workbook, 1, 3, 3).Put("FormulaR1C1", ole::Variant(u"new"));
  const std::string saved = folder / "lookalikes.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const auto facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!A1 s 'only'"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!B3 n 6"));
  EXPECT_TRUE(test::HasLine(facts, "cell Sheet1!C3 s 'new'"));
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<o:row r=\"2\">"), std::string::npos) << "foreign elements stay: " << sheet;
  EXPECT_NE(sheet.find("<x:c xmlns:x=\"urn:example:other\" r=\"A3\">"), std::string::npos) << sheet;
}

}  // namespace
}  // namespace sheet
