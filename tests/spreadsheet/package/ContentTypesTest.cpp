// [Content_Types].xml as the application writes it.
#include "package/ContentTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "PackageTestSupport.h"

namespace sheet {
namespace {

using test::PackageBytes;
using test::PartAfterSave;

// The content type that SetOverride is given for a new worksheet part in the first test.
constexpr const char* kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kXmlDefault = R"(<Default Extension="xml" ContentType="application/xml"/>)";
constexpr const char* kWorkbookOverride =
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";

// Builds the part with no whitespace between the declaration, the root and the entries. Edited
// parts come out of a save in this form, so expected output is built with it.
std::string TypesXml(const std::string& entries) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") +
         R"(<Types xmlns=")" + test::kContentTypesNamespace + R"(">)" + entries + "</Types>";
}

// As Excel stores it, with a line break after the declaration, which a
// rewritten part does not keep.
std::string AsStored(std::string xml) { return xml.insert(xml.find("?>") + 2, "\r\n"); }

// Open must run before Types or Saved, because package_ stays null until then. original_ keeps the
// stored text, including its CRLF, so a test can check that an unedited part is written back byte
// for byte.
class ContentTypesTest : public ::testing::Test {
 protected:
  void Open(const std::string& entries) {
    original_ = AsStored(TypesXml(entries));
    // The package holds this single part, zipped by PackageBytes.
    package_ = std::make_unique<Package>(PackageBytes({{std::string(kContentTypesPart), original_}}));
  }
  ContentTypes& Types() { return package_->Types(); }
  std::string Saved() { return PartAfterSave(*package_, kContentTypesPart); }
  const std::string& Original() const { return original_; }

 private:
  std::string original_;
  std::unique_ptr<Package> package_;
};

TEST_F(ContentTypesTest, ANewOverrideGoesAfterTheOthers) {
  Open(std::string(kXmlDefault) + kWorkbookOverride);
  // The part name is given without a leading slash, and the written PartName gains one.
  Types().SetOverride("xl/worksheets/sheet2.xml", kSheetType);
  EXPECT_EQ(Saved(), TypesXml(std::string(kXmlDefault) + kWorkbookOverride +
                                    R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType=")" +
                                    kSheetType + R"("/>)"));
}

// Part names compare without regard to case: the override the file has is
// the one changed, with the name as the file spells it.
TEST_F(ContentTypesTest, AnExistingOverrideChangesInPlace) {
  Open(std::string(kXmlDefault) + R"(<Override PartName="/XL/Workbook.xml" ContentType="old"/>)" +
       R"(<Override PartName="/xl/styles.xml" ContentType="styles"/>)");
  // Matches "/XL/Workbook.xml" despite the different case, so no second override is added and the
  // styles override after it is left alone.
  Types().SetOverride("xl/workbook.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
  EXPECT_EQ(Saved(), TypesXml(std::string(kXmlDefault) +
                                    R"(<Override PartName="/XL/Workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/>)"
                                    R"(<Override PartName="/xl/styles.xml" ContentType="styles"/>)"));
}

TEST_F(ContentTypesTest, RemovingAnOverrideLeavesTheRest) {
  Open(std::string(kXmlDefault) + kWorkbookOverride + R"(<Override PartName="/xl/calcChain.xml" ContentType="chain"/>)");
  // The lower-case "calcchain" still removes "/xl/calcChain.xml", so removal also folds case.
  Types().RemoveOverride("xl/calcchain.xml");
  EXPECT_EQ(Saved(), TypesXml(std::string(kXmlDefault) + kWorkbookOverride));
}

// An edit that changes nothing leaves the part as stored, byte for byte.
TEST_F(ContentTypesTest, EditsThatChangeNothingKeepThePartAsItWas) {
  Open(std::string(kXmlDefault) + kWorkbookOverride);
  // The part has no sharedStrings override, so this removal finds nothing.
  Types().RemoveOverride("xl/sharedStrings.xml");
  // "XML" matches the existing "xml" default. Its type stays "application/xml" rather than
  // becoming "text/xml", so EnsureDefault only adds a default and never replaces one. Since
  // nothing changed, the saved part still has the CRLF that TypesXml output lacks.
  Types().EnsureDefault("XML", "text/xml");
  EXPECT_EQ(Saved(), Original());
}

// The schema puts every default before the first override.
TEST_F(ContentTypesTest, ANewDefaultGoesBeforeTheOverrides) {
  Open(std::string(kXmlDefault) + kWorkbookOverride);
  // The png default lands after the existing default and before the workbook override, not at the
  // end of the part.
  Types().EnsureDefault("png", "image/png");
  EXPECT_EQ(Saved(), TypesXml(std::string(kXmlDefault) + R"(<Default Extension="png" ContentType="image/png"/>)" +
                                    kWorkbookOverride));
}

TEST_F(ContentTypesTest, AnOverrideWinsOverTheDefaultOfItsExtension) {
  // The "BIN" default sits after an override here, and the lookups below still find it.
  Open(std::string(kXmlDefault) + kWorkbookOverride + R"(<Default Extension="BIN" ContentType="binary"/>)");
  // The workbook part has both its own override and the "xml" default, and the override's type is
  // the one returned.
  EXPECT_EQ(Types().TypeOf("xl/workbook.xml"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  // A part with no override falls back to the default for its extension.
  EXPECT_EQ(Types().TypeOf("xl/other.xml"), "application/xml");
  // The extension "bin" matches the default stored as "BIN".
  EXPECT_EQ(Types().TypeOf("xl/vbaProject.bin"), "binary");
  // No default and no override gives an empty string, not an exception.
  EXPECT_EQ(Types().TypeOf("xl/media/image1.png"), "");
  // The dot in the folder name "xl.d" does not make an extension for the part.
  EXPECT_EQ(Types().TypeOf("xl.d/noextension"), "");
}

}  // namespace
}  // namespace sheet
