/*
 * Builds the package of a new workbook with one empty sheet, and the default styles part. Each
 * helper returns one part's XML as a string that starts with the same declaration.
 * BlankWorkbookPackage adds all six parts to an archive that has no entries yet. The parts refer
 * to one another by path and relationship Id, so renaming a part or Id in one place must be
 * matched in the others.
 */
#include "BlankWorkbook.h"

#include "package/ZipArchive.h"

namespace sheet {

namespace {

// Used by the workbook, worksheet and styles parts made here; DefaultStylesXml takes the namespace
// as a parameter instead of reading this constant.
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// An empty zip archive: just the end of its central directory.
const std::string kEmptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

// Every part added below needs a type here. The .rels and .xml parts get a default type by
// extension, and the workbook, sheet and styles parts an override by path, written with a leading
// slash.
std::string ContentTypes() {
  return std::string(kDeclaration) +
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         R"(</Types>)";
}

// The package's root relationship points to xl/workbook.xml, the name under which
// BlankWorkbookPackage stores the workbook part.
std::string PackageRelationships() {
  return std::string(kDeclaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
         R"(</Relationships>)";
}

// The sheet's r:id rId1 must match the worksheet relationship in WorkbookRelationships; activeTab
// 0 selects that only sheet.
std::string WorkbookXml() {
  return std::string(kDeclaration) + R"(<workbook xmlns=")" + kMainNamespace +
         R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<bookViews><workbookView activeTab="0"/></bookViews>)"
         R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
         R"(<calcPr calcId="191029"/>)"
         R"(</workbook>)";
}

std::string WorkbookRelationships() {
  return std::string(kDeclaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
         R"(</Relationships>)";
}

// An empty sheet: sheetData has no rows, and the dimension, active cell and selection all name A1.
// tabSelected agrees with the workbook's activeTab.
std::string WorksheetXml() {
  return std::string(kDeclaration) + R"(<worksheet xmlns=")" + kMainNamespace +
         R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<dimension ref="A1"/>)"
         R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"><selection activeCell="A1" sqref="A1"/></sheetView></sheetViews>)"
         R"(<sheetFormatPr defaultRowHeight="15"/>)"
         R"(<sheetData/>)"
         R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
         R"(</worksheet>)";
}

}  // namespace

// Each count equals the number of entries in its collection: one font, two fills (none and
// gray125), one border and one format. Every fontId, fillId, borderId and xfId is 0, so each names
// the first entry.
std::string DefaultStylesXml(const std::string& mainNamespace) {
  return std::string(kDeclaration) + R"(<styleSheet xmlns=")" + mainNamespace + R"(">)"
         R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
         R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
         R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
         R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
         R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
         R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
         R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
         R"(<dxfs count="0"/><tableStyles count="0"/>)"
         R"(</styleSheet>)";
}

std::string BlankWorkbookPackage() {
  // Part names here have no leading slash, unlike the same paths in the content types' overrides.
  ArchiveEdits parts;
  parts.added = {
      {"[Content_Types].xml", ContentTypes()},
      {"_rels/.rels", PackageRelationships()},
      {"xl/workbook.xml", WorkbookXml()},
      {"xl/_rels/workbook.xml.rels", WorkbookRelationships()},
      {"xl/worksheets/sheet1.xml", WorksheetXml()},
      {"xl/styles.xml", DefaultStylesXml(kMainNamespace)},
  };
  return RewriteArchive(kEmptyArchive, parts);
}

}  // namespace sheet
