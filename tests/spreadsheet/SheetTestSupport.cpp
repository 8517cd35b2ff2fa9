/*
 * Gives the spreadsheet tests their shared plumbing: fixture paths built from two environment
 * variables, a fresh application object from the class factory, and short walks through the
 * automation model from workbook to worksheet to cell. The workbook helpers each start from
 * NewApplication, so every OpenWorkbook call gets its own application instance. Calls to the
 * outside readers pass straight on to the fixtures namespace. The remaining functions filter
 * printed lines, count substrings and convert between UTF-8 and UTF-16.
 */
#include "SheetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "OtherReaders.h"
#include "server/ClassFactory.h"
#include "server/ClassIds.h"
#include "system/TextCodec.h"

namespace sheet::test {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives an empty string, so Fixture("a.xlsx") then becomes the root-relative
  // path /tests/fixtures/spreadsheet/a.xlsx.
  return value ? value : "";
}

}  // namespace

std::string Fixture(const std::string& name) {
  return Environment("FENNICK_BINARY_DIR") + "/tests/fixtures/spreadsheet/" + name;
}

std::string FixtureScript(const std::string& name) {
  return Environment("FENNICK_SOURCE_DIR") + "/tests/fixtures/spreadsheet/" + name;
}

ole::Variant I(std::int32_t value) { return ole::Variant(value); }
ole::Variant Path(const std::string& path) { return ole::Variant::FromAnsi(path); }

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Each search restarts one past the last hit, so overlaps count: "aa" occurs twice in "aaa". An
  // empty what matches at every position up to the end, which gives text.size() + 1.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

ole::Variant NewApplication() {
  ole::DispatchPtr application;
  // Any result other than S_OK, not only a failure code, is reported as the class not being
  // served.
  if (CreateClassObject(kApplicationClassId, application) != ole::S_OK) {
    throw std::runtime_error("the application class is not served");
  }
  return ole::Variant(application);
}

ole::Variant OpenWorkbook(const std::string& path) {
  return NewApplication().Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(path)});
}

ole::Variant Sheet(const ole::Variant& workbook, int index) {
  return workbook.Get("Worksheets").Get("Item", {ole::Variant(std::int32_t{index})});
}

ole::Variant CellAt(const ole::Variant& workbook, int sheet, int row, int column) {
  return Sheet(workbook, sheet).Get("Cells").Get("Item", {ole::Variant(std::int32_t{row}),
                                                          ole::Variant(std::int32_t{column})});
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> RunLines(const std::string& command) { return fixtures::RunLines(command); }

std::vector<std::string> OpenpyxlFacts(const std::string& path) { return fixtures::OpenpyxlFacts(path); }

std::vector<std::string> LibreOfficeFacts(const std::string& path) {
  return fixtures::LibreOfficeFacts(path);
}

std::string PackagePart(const std::string& path, const std::string& part) { return fixtures::PackagePart(path, part); }

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& candidate : lines) {
    if (candidate == line) return true;
  }
  return false;
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

std::u16string U(const std::string& utf8) { return win::Utf8ToUtf16(utf8); }
std::string Utf8(const std::u16string& text) { return win::Utf16ToUtf8(text); }

}  // namespace sheet::test
