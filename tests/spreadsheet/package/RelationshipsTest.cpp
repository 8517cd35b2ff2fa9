// The relationships parts as the application writes them.
#include "package/Relationships.h"

#include <gtest/gtest.h>

#include <string>

#include "PackageTestSupport.h"
#include "automation/AutomationError.h"
#include "package/ContentTypes.h"

namespace sheet {
namespace {

using test::PackageBytes;
using test::PartAfterSave;

// Expected output is built from this declaration with no whitespace after it, as in a rewritten
// part.
constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Add is given only the short kind, and one of these two prefixes is put in front of it to make
// the written Type.
constexpr const char* kTransitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
constexpr const char* kWorkbookRels = "xl/_rels/workbook.xml.rels";

std::string RelationshipsXml(const std::string& entries) {
  return std::string(kDeclaration) + R"(<Relationships xmlns=")" + test::kRelationshipsNamespace +
         R"(">)" + entries + "</Relationships>";
}

std::string Entry(const std::string& id, const std::string& type, const std::string& target) {
  return R"(<Relationship Id=")" + id + R"(" Type=")" + type + R"(" Target=")" + target + R"("/>)";
}

// The content types with the defaults after the one for "xml".
std::string ContentTypesXml(const std::string& defaults) {
  return std::string(kDeclaration) + R"(<Types xmlns=")" + test::kContentTypesNamespace + R"(">)" +
         R"(<Default Extension="xml" ContentType="application/xml"/>)" + defaults + "</Types>";
}

// The content types part always comes first and has only the "xml" default, so a test can see a
// "rels" default being added.
std::unique_ptr<Package> Open(const test::Parts& parts) {
  test::Parts all = {{std::string(kContentTypesPart), ContentTypesXml("")}};
  all.insert(all.end(), parts.begin(), parts.end());
  return std::make_unique<Package>(PackageBytes(all));
}

TEST(RelationshipsTest, TheFirstRelationshipOfAPartMakesItsPartAndItsDefault) {
  const auto package = Open({{"xl/workbook.xml", "<workbook/>"}});
  Relationships& relationships = package->RelationshipsOf("xl/workbook.xml");
  // The third argument marks an external target, which adds TargetMode="External" in the output.
  // The "&" in the target is escaped when written. The part has no relationships yet, so numbering
  // starts at rId1.
  EXPECT_EQ(relationships.Add("hyperlink", "https://example.com/a?b&c", true), "rId1");
  EXPECT_EQ(relationships.Add("worksheet", "worksheets/sheet1.xml", false), "rId2");

  // The save writes a relationships part that the package did not have before.
  EXPECT_EQ(PartAfterSave(*package, kWorkbookRels),
            RelationshipsXml(R"(<Relationship Id="rId1" Type=")" + std::string(kTransitional) +
                             R"(hyperlink" Target="https://example.com/a?b&amp;c" TargetMode="External"/>)" +
                             Entry("rId2", std::string(kTransitional) + "worksheet", "worksheets/sheet1.xml")));
  // The save also adds the "rels" default after the existing "xml" default.
  EXPECT_EQ(PartAfterSave(*package, kContentTypesPart),
            ContentTypesXml(R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"));
}

TEST(RelationshipsTest, ANewIdIsTheFirstOneFree) {
  // With rId1 and rId3 taken, Add picks the lowest free number, rId2, rather than one past the
  // highest.
  const auto package = Open({{kWorkbookRels, RelationshipsXml(Entry("rId1", std::string(kTransitional) + "styles", "styles.xml") +
                                                              Entry("rId3", std::string(kTransitional) + "theme", "theme/theme1.xml"))}});
  EXPECT_EQ(package->RelationshipsOf("xl/workbook.xml").Add("sharedStrings", "sharedStrings.xml", false), "rId2");
}

// A workbook in the strict form gets strict types, also in a part that had
// no relationships before: the package's own relationships tell the form.
TEST(RelationshipsTest, NewTypesFollowTheFormThePackageUses) {
  // Only the package's root relationships use the strict officeDocument type. The workbook has no
  // relationships part of its own, yet its new worksheet entry gets the strict prefix.
  const auto package =
      Open({{"_rels/.rels", RelationshipsXml(Entry("rId1", std::string(kStrict) + "officeDocument", "xl/workbook.xml"))},
            {"xl/workbook.xml", "<workbook/>"}});
  package->RelationshipsOf("xl/workbook.xml").Add("worksheet", "worksheets/sheet1.xml", false);
  EXPECT_EQ(PartAfterSave(*package, kWorkbookRels),
            RelationshipsXml(Entry("rId1", std::string(kStrict) + "worksheet", "worksheets/sheet1.xml")));
}

TEST(RelationshipsTest, ARetargetAndARemovalChangeOnlyTheirEntry) {
  const std::string link = std::string(kTransitional) + "hyperlink";
  const auto package = Open({{kWorkbookRels, RelationshipsXml(Entry("rId1", link, "a.xml") + Entry("rId2", link, "b.xml") +
                                                              Entry("rId3", link, "c.xml"))}});
  Relationships& relationships = package->RelationshipsOf("xl/workbook.xml");
  relationships.SetTarget("rId1", "renamed.xml");
  relationships.Remove("rId2");
  // Removing an id that does not exist has no effect and does not throw. SetTarget on the next
  // line behaves the same.
  relationships.Remove("rId9");
  relationships.SetTarget("rId9", "nowhere.xml");
  // rId3 keeps its id after rId2 is removed, because ids are never renumbered.
  EXPECT_EQ(PartAfterSave(*package, kWorkbookRels),
            RelationshipsXml(Entry("rId1", link, "renamed.xml") + Entry("rId3", link, "c.xml")));
}

TEST(RelationshipsTest, KindsAreWholeTypesOfEitherForm) {
  // The vendor type also ends in "/styles" but is not one of the two known prefixes, so it does
  // not count as the "styles" kind.
  const auto package = Open(
      {{kWorkbookRels, RelationshipsXml(Entry("rId1", "http://example.com/vendor/styles", "vendor.xml") +
                                        Entry("rId2", std::string(kStrict) + "styles", "styles.xml") +
                                        Entry("rId3", std::string(kTransitional) + "worksheet", "/xl/worksheets/sheet1.xml"))}});
  const Relationships& relationships = package->RelationshipsOf("xl/workbook.xml");
  // Matching rId1 would be wrong. The first entry whose type is a whole known styles type is rId2.
  const auto styles = relationships.FirstOfKind("styles");
  ASSERT_TRUE(styles);
  EXPECT_EQ(styles->id, "rId2");
  // PartOf resolves the target against the source's folder, so "styles.xml" becomes
  // "xl/styles.xml". An absolute target loses only its leading slash.
  EXPECT_EQ(relationships.PartOf(*styles), "xl/styles.xml");
  EXPECT_EQ(relationships.PartOf(*relationships.ById("rId3")), "xl/worksheets/sheet1.xml");
  // "sheet" is only part of "worksheet", so a partial kind finds nothing.
  EXPECT_FALSE(relationships.FirstOfKind("sheet"));
  EXPECT_FALSE(relationships.ById("rId4"));
}

TEST(RelationshipsTest, RefusesAnIdThatOccursTwice) {
  const std::string link = std::string(kTransitional) + "hyperlink";
  const auto package = Open({{kWorkbookRels, RelationshipsXml(Entry("rId1", link, "a.xml") + Entry("rId1", link, "b.xml"))}});
  // The repeated id throws as soon as the part's relationships are read, before any edit or save.
  EXPECT_THROW(package->RelationshipsOf("xl/workbook.xml"), ole::AutomationError);
}

}  // namespace
}  // namespace sheet
