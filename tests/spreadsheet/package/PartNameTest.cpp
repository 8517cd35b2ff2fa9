// Part names: targets resolved inside the package, names that would leave
// it refused, and the targets written for a part.
#include "package/PartName.h"

#include <gtest/gtest.h>

#include "automation/AutomationError.h"

namespace sheet {
namespace {

TEST(PartNameTest, ResolvesTargetsInsideThePackage) {
  struct Case {
    const char* source;
    const char* target;
    const char* part;
  };
  // The cases cover a target relative to the source's folder, a target starting with "/" that is
  // taken from the package root, "." and ".." segments collapsed, an empty source standing for the
  // package root, and a "#" fragment dropped.
  const Case cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
      {"xl/workbook.xml", "../customXml/item1.xml", "customXml/item1.xml"},
      {"xl/worksheets/sheet1.xml", "../drawings/./drawing1.xml", "xl/drawings/drawing1.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "sheet.xml#fragment", "xl/sheet.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveTarget(c.source, c.target), c.part) << c.target;
}

TEST(PartNameTest, RefusesTargetsAndNamesThatLeaveThePackage) {
  // A ".." that climbs above the root throws rather than being clamped.
  EXPECT_THROW(ResolveTarget("xl/workbook.xml", "../../etc/passwd"), ole::AutomationError);
  // Backslash separators throw as well.
  EXPECT_THROW(ResolveTarget("xl/workbook.xml", "..\\..\\x.xml"), ole::AutomationError);
  // A full URL is refused as a part target.
  EXPECT_THROW(ResolveTarget("xl/workbook.xml", "http://example.com/x"), ole::AutomationError);
  // Entry names that are refused: a leading ".." or "/", a backslash, a drive letter, "." or ".."
  // segments, an empty segment, and a control character.
  for (const char* name : {"../x", "/x", "a\\b", "C:/x", "a/../b", "a//b", "./a", "a/\x01"}) {
    EXPECT_THROW(CheckEntryName(name), ole::AutomationError) << name;
  }
  // Names that are accepted: brackets, a trailing slash, and dots inside a segment.
  for (const char* name : {"[Content_Types].xml", "xl/worksheets/sheet1.xml", "xl/media/", "a.b/c..d"}) {
    EXPECT_NO_THROW(CheckEntryName(name)) << name;
  }
}

TEST(PartNameTest, NamesRelationshipsPartsAndRelativeTargets) {
  // The "_rels" folder goes inside the part's own folder and ".rels" is appended to the name. The
  // package root maps to "_rels/.rels".
  EXPECT_EQ(RelationshipsPartOf("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(RelationshipsPartOf(""), "_rels/.rels");
  // A target is relative only when the part lies in the source's folder. Otherwise it is absolute
  // from the root, so TargetFor never writes "..".
  EXPECT_EQ(TargetFor("xl/workbook.xml", "xl/sharedStrings.xml"), "sharedStrings.xml");
  EXPECT_EQ(TargetFor("xl/worksheets/sheet1.xml", "xl/styles.xml"), "/xl/styles.xml");
}

// What a relationship is written with leads back to the part it names.
TEST(PartNameTest, WrittenTargetsResolveToTheirPart) {
  struct Case {
    const char* source;
    const char* part;
    const char* target;
  };
  const Case cases[] = {
      {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "worksheets/sheet1.xml"},
      {"xl/worksheets/sheet1.xml", "xl/drawings/drawing1.xml", "/xl/drawings/drawing1.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "docProps/app.xml", "/docProps/app.xml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TargetFor(c.source, c.part), c.target) << c.part;
    // Resolving each written target gives back the original part, so TargetFor and ResolveTarget
    // are inverses for these cases.
    EXPECT_EQ(ResolveTarget(c.source, TargetFor(c.source, c.part)), c.part) << c.part;
  }
  EXPECT_EQ(FolderOf("xl/worksheets/sheet1.xml"), "xl/worksheets/");
  // FolderOf keeps the trailing slash, and a part at the root has the empty folder.
  EXPECT_EQ(FolderOf("[Content_Types].xml"), "");
  EXPECT_EQ(FoldCase("XL/Workbook.XML"), "xl/workbook.xml");
}

}  // namespace
}  // namespace sheet
