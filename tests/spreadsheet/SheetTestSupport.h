// Helpers of the spreadsheet application's tests: fixture paths, private
// temporary folders, application instances, and the readers that are not
// ours (openpyxl, LibreOffice) run over a workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/Variant.h"

namespace sheet::test {

// A generated test workbook (tests/fixtures/spreadsheet in the build tree).
std::string Fixture(const std::string& name);
// A script beside the fixture sources.
std::string FixtureScript(const std::string& name);

ole::Variant NewApplication();
// Workbooks.Add(path) of a new instance; the instance stays reachable as
// the workbook's Application.
ole::Variant OpenWorkbook(const std::string& path);
ole::Variant Sheet(const ole::Variant& workbook, int index);
ole::Variant CellAt(const ole::Variant& workbook, int sheet, int row, int column);

void CopyFile(const std::string& from, const std::string& to);

// The lines that a command prints (stdout); the test fails when it fails.
std::vector<std::string> RunLines(const std::string& command);
// inspect_openpyxl.py / inspect_libreoffice.py over a workbook.
std::vector<std::string> OpenpyxlFacts(const std::string& path);
std::vector<std::string> LibreOfficeFacts(const std::string& path);
// A part of a package as Python's zipfile reads it ("missing" when absent).
std::string PackagePart(const std::string& path, const std::string& part);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

// Arguments of automation calls: a Long, and a path the way the engine
// passes one.
ole::Variant I(std::int32_t value);
ole::Variant Path(const std::string& path);
// How often what occurs in text, overlapping occurrences included.
std::size_t Occurrences(const std::string& text, const std::string& what);

std::u16string U(const std::string& utf8);
std::string Utf8(const std::u16string& text);

}  // namespace sheet::test
