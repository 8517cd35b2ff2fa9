// The package layer on its own: format detection, the XML round trip and
// the rewriting of a zip package.
#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "package/FileFormat.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"
#include "package/ZipArchive.h"

namespace sheet {
namespace {

using test::Fixture;

TEST(FileFormatTest, TellsFormatsByContentNotName) {
  EXPECT_EQ(DetectFileFormat(std::string("PK\x03\x04rest", 8)), FileFormat::ZipPackage);
  // A workbook stream in the mini stream, and one in sectors of its own.
  EXPECT_EQ(DetectFileFormat(fixtures::ReadBytes(Fixture("richtext.xls"))), FileFormat::LegacyBinary);
  EXPECT_EQ(DetectFileFormat(fixtures::ReadBytes(Fixture("legacy_many.xls"))), FileFormat::LegacyBinary);
  EXPECT_EQ(DetectFileFormat(fixtures::ReadBytes(Fixture("bad_legacy.xls"))), FileFormat::DamagedCompoundFile);
  EXPECT_EQ(DetectFileFormat(fixtures::ReadBytes(Fixture("legacy_no_workbook.xls"))),
            FileFormat::OtherCompoundFile);
  EXPECT_EQ(DetectFileFormat(fixtures::ReadBytes(Fixture("bad_encrypted.xlsx"))), FileFormat::EncryptedPackage);
  EXPECT_EQ(DetectFileFormat("name,value\n"), FileFormat::Unknown);
  EXPECT_EQ(DetectFileFormat(""), FileFormat::Unknown);
}

// An empty workbook stream holds no workbook, wherever its header says it
// starts and whatever size it says small streams have.
TEST(FileFormatTest, EmptyWorkbookStreamIsDamage) {
  std::string bytes = fixtures::ReadBytes(Fixture("richtext.xls"));
  const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
  const std::size_t entry = bytes.find(name);
  ASSERT_NE(entry, std::string::npos);
  const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k) & 0xFFu);
  };
  put32(entry + 0x78, 0);  // size
  for (const std::uint32_t cutoff : {0u, 4096u}) {
    for (const std::uint32_t start : {0u, 0x7FFFFFFFu}) {
      put32(0x38, cutoff);
      put32(entry + 0x74, start);
      EXPECT_EQ(DetectFileFormat(bytes), FileFormat::DamagedCompoundFile) << cutoff << " " << start;
    }
  }
}

TEST(XmlDocumentTest, KeepsWhatItDoesNotModelAndCarriageReturns) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?app keep?><!-- note -->"
      "<r a=\"x&#10;y\"><t xml:space=\"preserve\">  </t><t>a&#13;b</t><![CDATA[<raw>]]></r>";
  const auto document = ParseXml(xml, "part.xml");
  const std::string written = SerializeXml(*document);
  EXPECT_NE(written.find("<?app keep?>"), std::string::npos);
  EXPECT_NE(written.find("<!-- note -->"), std::string::npos);
  EXPECT_NE(written.find("<t xml:space=\"preserve\">  </t>"), std::string::npos);
  EXPECT_NE(written.find("a&#13;b"), std::string::npos);
  EXPECT_NE(written.find("a=\"x&#10;y\""), std::string::npos);
  EXPECT_NE(written.find("<![CDATA[<raw>]]>"), std::string::npos);
  // Written and read again, the document is the same.
  EXPECT_EQ(SerializeXml(*ParseXml(written, "part.xml")), written);
}

using test::Occurrences;

// A damaged part may bind the usual prefix to another namespace, on the
// element itself or on its root; the id written then may neither repeat an
// attribute the element has nor declare a prefix twice (either makes the
// part no XML at all).
TEST(XmlNodesTest, RelationshipIdsAvoidPrefixesBoundElsewhere) {
  const char* const parts[] = {
      R"(<worksheet xmlns="urn:main"><hyperlinks><hyperlink xmlns:r="urn:other" r:id="x" ref="A1"/></hyperlinks></worksheet>)",
      R"(<worksheet xmlns="urn:main" xmlns:r="urn:other"><hyperlinks><hyperlink ref="A1"/></hyperlinks></worksheet>)",
  };
  for (const char* part : parts) {
    const auto document = ParseXml(part, "sheet.xml");
    pugi::xml_node link = document->document_element().first_child().first_child();
    SetRelationshipId(link, "rId9");
    const std::string written = SerializeXml(*document);
    EXPECT_LE(Occurrences(written, " r:id="), 1u) << written;
    EXPECT_EQ(Occurrences(written, " xmlns:r="), 1u) << written;
    const auto again = ParseXml(written, "sheet.xml");
    EXPECT_STREQ(RelationshipIdAttribute(again->document_element().first_child().first_child()).value(), "rId9")
        << written;
  }
}

TEST(XmlDocumentTest, WritesUtf16PartsAsUtf8) {
  std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9</r>";
  std::string bytes = "\xFF\xFE";
  for (char16_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  const std::string written = SerializeXml(*ParseXml(bytes, "utf16.xml"));
  EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>");
}

TEST(XmlDocumentTest, RefusesDocumentTypesDepthAndBrokenXml) {
  EXPECT_THROW(ParseXml("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", "p.xml"), ole::AutomationError);
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  EXPECT_THROW(ParseXml(deep, "p.xml"), ole::AutomationError);
  EXPECT_THROW(ParseXml("<r><unclosed></r>", "p.xml"), ole::AutomationError);
  EXPECT_THROW(ParseXml("", "p.xml"), ole::AutomationError);
  try {
    ParseXml("<r>", "xl/worksheets/sheet9.xml");
    FAIL();
  } catch (const ole::AutomationError& error) {
    EXPECT_NE(std::string(error.what()).find("xl/worksheets/sheet9.xml"), std::string::npos);
  }
}

TEST(ZipArchiveTest, RewritingReplacesOnlyWhatItIsTold) {
  auto original = std::make_shared<const std::string>(fixtures::ReadBytes(Fixture("excel_like.xlsm")));
  ArchiveEdits edits;
  edits.replaced["xl/styles.xml"] = "<styleSheet/>";
  edits.removed.insert("xl/calcChain.xml");
  edits.added.emplace_back("xl/new.xml", "<new/>");
  const ZipArchive before(original);
  const ZipArchive after(std::make_shared<const std::string>(RewriteArchive(*original, edits)));

  EXPECT_EQ(after.Read(*after.Find("xl/styles.xml")), "<styleSheet/>");
  EXPECT_EQ(after.Read(*after.Find("xl/new.xml")), "<new/>");
  EXPECT_FALSE(after.Find("xl/calcChain.xml"));
  for (const char* kept : {"xl/vbaProject.bin", "customXml/item1.xml", "xl/worksheets/sheet1.xml"}) {
    const std::size_t a = *before.Find(kept);
    const std::size_t b = *after.Find(kept);
    EXPECT_EQ(before.Read(a), after.Read(b)) << kept;
    EXPECT_EQ(before.Entries()[a].compressedSize, after.Entries()[b].compressedSize) << kept;
  }
  EXPECT_EQ(after.Entries().size(), before.Entries().size());
}

// When only the end of a package changes, libzip builds the new package on
// top of the old one's unchanged beginning; the old bytes must stay the
// caller's (a sanitized build sees any free of them, a plain one may crash).
TEST(ZipArchiveTest, RewritingTheEndLeavesTheOriginalBytesToTheirOwner) {
  auto original = std::make_shared<std::string>(fixtures::ReadBytes(Fixture("large.xlsx")));
  {
    const ZipArchive before(original);
    const std::size_t last = before.Entries().size() - 1;
    ArchiveEdits edits;
    edits.replaced[before.Entries()[last].name] = before.Read(last) + "<!-- changed -->";
    edits.added.emplace_back("xl/added.xml", "<added/>");
    const ZipArchive after(std::make_shared<const std::string>(RewriteArchive(*original, edits)));
    EXPECT_EQ(after.Read(last), edits.replaced.begin()->second);
    EXPECT_EQ(after.Read(*after.Find("xl/added.xml")), "<added/>");
    EXPECT_EQ(after.Read(0), before.Read(0));
  }
  EXPECT_EQ(*original, fixtures::ReadBytes(Fixture("large.xlsx")));
  original.reset();
}

TEST(ZipArchiveTest, FindsPartsWithoutRegardToCase) {
  const ZipArchive archive(std::make_shared<const std::string>(fixtures::ReadBytes(Fixture("excel_like.xlsm"))));
  ASSERT_TRUE(archive.Find("XL/Worksheets/SHEET1.xml"));
  EXPECT_EQ(archive.Entries()[*archive.Find("XL/Worksheets/SHEET1.xml")].name, "xl/worksheets/sheet1.xml");
}

}  // namespace
}  // namespace sheet
