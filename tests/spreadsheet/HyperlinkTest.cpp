// HyperLinks.Item(i).Address: external targets read from and written to
// the sheet's relationships, links to a place in the workbook without an
// address, and what openpyxl and LibreOffice find in the written file.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"

namespace sheet {
namespace {

using test::Fixture;
using test::OpenWorkbook;

using test::I;

// Takes the sheet by its 1-based index.
ole::Variant Links(const ole::Variant& workbook, int sheet) {
  return test::Sheet(workbook, sheet).Get("HyperLinks");
}

// Items are counted from 1, as the throws for 0 and 4 on a collection of three show; a link to a
// place in the workbook reads as an empty address.
std::u16string Address(const ole::Variant& links, int index) {
  return links.Get("Item", {I(index)}).Get("Address").ToString();
}

TEST(HyperlinkTest, AddressesInTheSheetsOrder) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant links = Links(workbook, 1);
  // Asserted, because the Item reads below rely on exactly three links.
  ASSERT_EQ(links.Get("Count").ToInt32(), 3);
  EXPECT_EQ(Address(links, 1), u"https://example.com/page");
  EXPECT_EQ(Address(links, 2), u"") << "a place in the workbook has no address";
  EXPECT_EQ(Address(links, 3), u"mailto:someone@example.com");
  EXPECT_EQ(Links(workbook, 2).Get("Count").ToInt32(), 0);
  // Both 0 and Count + 1 lie outside the 1-based range and raise.
  EXPECT_THROW(links.Get("Item", {I(0)}), ole::AutomationError);
  EXPECT_THROW(links.Get("Item", {I(4)}), ole::AutomationError);

  ole::Variant office = OpenWorkbook(Fixture("richtext.xlsx"));
  EXPECT_EQ(Address(Links(office, 1), 1), u"https://example.org/start");
  EXPECT_EQ(Address(Links(office, 2), 1), u"https://example.org/locked");
}

TEST(HyperlinkTest, WrittenAddressesRetargetTheRelationship) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant links = Links(workbook, 1);
  links.Get("Item", {I(1)}).Put("Address", ole::Variant(u"https://example.net/new?q=1&r=2"));
  // Item 2 had no address; the openpyxl check below finds that it gains the new target and keeps
  // its location.
  links.Get("Item", {I(2)}).Put("Address", ole::Variant(u"https://example.net/was-internal"));
  // A protected sheet's links are not its contents: they still change.
  Links(workbook, 3).Get("Item", {I(1)}).Put("Address", ole::Variant(u"https://example.net/protected"));
  EXPECT_EQ(Address(links, 1), u"https://example.net/new?q=1&r=2");
  EXPECT_EQ(Address(links, 2), u"https://example.net/was-internal");

  const std::string saved = folder / "links.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  // openpyxl and LibreOffice each read the saved file on their own, and HasLine matches one whole
  // line of their facts.
  const auto facts = test::OpenpyxlFacts(saved);
  EXPECT_TRUE(test::HasLine(facts, "link Values!C1 target=https://example.net/new?q=1&r=2 location=None"));
  EXPECT_TRUE(test::HasLine(facts, "link Values!C2 target=https://example.net/was-internal location=Second!A1"));
  EXPECT_TRUE(test::HasLine(facts, "link Values!C3 target=mailto:someone@example.com location=None"));
  EXPECT_TRUE(test::HasLine(facts, "link Protected!B1 target=https://example.net/protected location=None"));
  const auto office = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(office, "link Values!C1 https://example.net/new?q=1&r=2"));

  // Reopening the file checks that the application reads back its own writes, including the one on
  // the protected third sheet.
  ole::Variant again = OpenWorkbook(saved);
  EXPECT_EQ(Address(Links(again, 1), 1), u"https://example.net/new?q=1&r=2");
  EXPECT_EQ(Address(Links(again, 3), 1), u"https://example.net/protected");
}

TEST(HyperlinkTest, OnlyTheRelationshipsPartChangesForARetarget) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("richtext.xlsx"));
  Links(workbook, 1).Get("Item", {I(1)}).Put("Address", ole::Variant(u"https://example.org/moved"));
  const std::string saved = folder / "moved.xlsx";
  workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(saved)});
  const std::string original = Fixture("richtext.xlsx");
  // The worksheet part stays byte for byte the same: the retarget changes only the relationships
  // part, where the new target is written.
  EXPECT_EQ(test::PackagePart(saved, "xl/worksheets/sheet1.xml"), test::PackagePart(original, "xl/worksheets/sheet1.xml"));
  EXPECT_NE(test::PackagePart(saved, "xl/worksheets/_rels/sheet1.xml.rels"),
            test::PackagePart(original, "xl/worksheets/_rels/sheet1.xml.rels"));
  EXPECT_NE(test::PackagePart(saved, "xl/worksheets/_rels/sheet1.xml.rels").find("https://example.org/moved"),
            std::string::npos);
}

TEST(HyperlinkTest, AnEmptyAddressLeavesTheLinkItsPlace) {
  ole::Variant workbook = OpenWorkbook(Fixture("values.xlsx"));
  ole::Variant link = Links(workbook, 1).Get("Item", {I(1)});
  // An empty address is taken and read back as empty, and the same link still takes a new address
  // afterwards.
  link.Put("Address", ole::Variant(u""));
  EXPECT_EQ(link.Get("Address").ToString(), u"");
  link.Put("Address", ole::Variant(u"https://example.com/back"));
  EXPECT_EQ(link.Get("Address").ToString(), u"https://example.com/back");
}

}  // namespace
}  // namespace sheet
