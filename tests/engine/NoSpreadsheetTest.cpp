// The engine on a machine without the spreadsheet application, and the file
// tests that decide a result before any workbook is opened.
#include <sys/stat.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ExcelModule.h"
#include "MSExcelFennick.h"
#include "automation/AutomationError.h"
#include "automation/ComInit.h"
#include "automation/ServerRegistration.h"
#include "system/FileApi.h"

namespace {

using engine_testing::IsolatedRegistryTest;

// Class identifier that every ExcelVersion case registers under both prog ids; the server path
// paired with it never exists, so GetExcelVersion can only read registry entries and never starts
// a server.
constexpr const char* kExcelClass = "{00024500-0000-0000-C000-000000000046}";

// Runs the call and returns the HRESULT carried by an ole::AutomationError it throws, or S_OK when
// it returns normally; any other exception propagates and fails the test. Tests can then compare
// failures by code, and S_OK also asserts that no automation error escaped.
ole::HRESULT AutomationErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ole::AutomationError& e) {
    return e.Code();
  }
  return ole::S_OK;
}

// Each test gets the registry isolation of the base fixture, where no spreadsheet server class is
// registered unless a test adds one, plus an automation scope that lasts the whole test.
class NoSpreadsheetTest : public IsolatedRegistryTest {
 protected:
  ole::ComScope automation_;
};

TEST_F(NoSpreadsheetTest, ApplicationObjectIsNotConnected) {
  // These defaults are the state every other call on an unconnected object starts from: the row
  // counter starts at 1, the step at 0 and the mode at replace.
  TExcelObject object;
  EXPECT_FALSE(object.FConnected);
  EXPECT_TRUE(object.FApplication.IsEmpty());
  EXPECT_EQ(object.FMode, fmReplace);
  EXPECT_EQ(object.FFormatFlags, 0u);
  EXPECT_EQ(object.FFormat, nullptr);
  EXPECT_EQ(object.FRow, 1);
  EXPECT_EQ(object.FStep, 0);
}

TEST_F(NoSpreadsheetTest, CallsOnAMissingApplicationFailAsAutomationErrors) {
  TExcelObject object;
  // OpenFile and WorkbookCount need the application, so each must fail with a nonzero automation
  // code rather than crash, and the failed open leaves no workbook and counts nothing.
  EXPECT_NE(AutomationErrorOf([&] { object.OpenFile(folder_ / "a.xlsx"); }), ole::S_OK);
  EXPECT_NE(AutomationErrorOf([&] { object.WorkbookCount(); }), ole::S_OK);
  EXPECT_EQ(object.FReplaceCount, 0);
  EXPECT_TRUE(object.FWorkbook.IsEmpty());
  // Without a workbook there is nothing to close or save, and no file appears.
  EXPECT_EQ(AutomationErrorOf([&] { object.CloseFile(); }), ole::S_OK);
  // With no workbook, SaveCopyAndClose returns normally and creates nothing at the target path.
  EXPECT_EQ(AutomationErrorOf([&] { object.SaveCopyAndClose(folder_ / "out.xlsx"); }), ole::S_OK);
  EXPECT_FALSE(fixtures::Exists(folder_ / "out.xlsx"));
}

TEST_F(NoSpreadsheetTest, DisconnectOfAnObjectThatNeverConnectedOnlyReleases) {
  TExcelObject object;
  // Disconnect(true) on an object that never connected must not raise an automation error.
  EXPECT_EQ(AutomationErrorOf([&] { object.Disconnect(true); }), ole::S_OK);
}

TEST_F(NoSpreadsheetTest, ReplaceAllWithoutAWorkbookAbsorbsEveryFailure) {
  TExcelObject object;
  TFormating format;
  // ReplaceAll raises no automation error even without a workbook, yet it has already stored the
  // caller's format pointer, so FFormat points at the local format after the call.
  EXPECT_EQ(AutomationErrorOf([&] { object.ReplaceAll(u"a", u"b", &format, sfHyperlinks); }),
            ole::S_OK);
  EXPECT_EQ(object.FFormat, &format);
  EXPECT_EQ(object.FReplaceCount, 0);
}

// One versioned prog id to register and the version GetExcelVersion must read back from it.
struct VersionCase {
  const char* Name;
  const char* VersionedProgId;
  std::int32_t Expected;
};

// Prints only the case name, so gtest failure messages name the case.
std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.Name; }

class ExcelVersion : public IsolatedRegistryTest,
                     public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ExcelVersion, IsTheNumberInTheRegisteredProgId) {
  const VersionCase& c = GetParam();
  // Registers the versionless and the versioned prog id under one class; "NoDigits" registers an
  // empty versioned id.
  ASSERT_EQ(ole::RegisterServerClass({"Excel.Application", c.VersionedProgId, kExcelClass,
                                      folder_ / "no-such-server.so"}),
            ole::S_OK);
  // The number after the last dot of the versioned prog id, e.g. "Excel.Application.16" gives 16;
  // an empty id gives 0.
  EXPECT_EQ(GetExcelVersion(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(GetExcelVersion, ExcelVersion,
                         ::testing::Values(VersionCase{"Sixteen", "Excel.Application.16", 16},
                                           VersionCase{"Eight", "Excel.Application.8", 8},
                                           VersionCase{"NoDigits", "", 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(NoSpreadsheetTest, VersionIsZeroWhenTheClassIsNotRegistered) {
  EXPECT_EQ(GetExcelVersion(), 0);
}

TEST_F(NoSpreadsheetTest, VersionIsZeroWhenTheRegistryCannotBeRead) {
  ::setenv("ORVANTA_REGISTRY", (folder_ / "a-file").c_str(), 1);
  fixtures::WriteBytes(folder_ / "a-file", "not a folder");
  EXPECT_EQ(GetExcelVersion(), 0);
}

// ---- the pipeline ---------------------------------------------------------

class PipelineWithoutSpreadsheet : public NoSpreadsheetTest {
 protected:
  // Writes the bytes under the test folder and returns the path; the default contents are not a
  // real workbook.
  std::string Workbook(const std::string& name, const std::string& bytes = "PK not really") {
    const std::string path = folder_ / name;
    fixtures::WriteBytes(path, bytes);
    return path;
  }
  // No owner thread, the "[N].[E]" mask, and no search or format flags.
  TMSExcelFennick engine_{nullptr, true, "[N].[E]", 0, 0};
};

TEST_F(PipelineWithoutSpreadsheet, TableAndDocumentsCannotBeStarted) {
  // Without the application the table cannot open, so FTable stays null, CheckTable fails,
  // StartExcel fails, and FDocuments stays null.
  EXPECT_FALSE(engine_.OpenTable(Workbook("table.xlsx")));
  EXPECT_EQ(engine_.FTable, nullptr);
  EXPECT_FALSE(engine_.CheckTable());
  EXPECT_FALSE(engine_.StartExcel());
  EXPECT_EQ(engine_.FDocuments, nullptr);
}

TEST_F(PipelineWithoutSpreadsheet, MissingFileAndFolderFailAtTheFirstStep) {
  // Both a missing file and a folder are refused before any workbook is opened.
  for (const std::string& path : {folder_ / "missing.xlsx", folder_.Path()}) {
    // Leftovers from an earlier file, set so the loop can show that ProcessFile resets them.
    engine_.FReplaceCount = 7;
    engine_.FFileSize = 1234;  // the file before it
    EXPECT_EQ(engine_.ProcessFile(path), rcFailed) << path;
    EXPECT_EQ(engine_.FStep, psStart);
    EXPECT_EQ(engine_.FReplaceCount, 0);
    // -1 marks a size that could not be read.
    EXPECT_EQ(engine_.FFileSize, -1);
  }
}

TEST_F(PipelineWithoutSpreadsheet, ReadOnlyFileIsProtectedWithItsSize) {
  // 1234 bytes, so the recorded size can be checked.
  const std::string path = Workbook("read-only.xlsx", std::string(1234, 'x'));
  ASSERT_TRUE(win::SetFileAttributes(path, win::FILE_ATTRIBUTE_READONLY));
  // A read-only file is refused as protected before the run leaves psStart, and its size is still
  // recorded.
  EXPECT_EQ(engine_.ProcessFile(path), rcProtected);
  EXPECT_EQ(engine_.FStep, psStart);
  EXPECT_EQ(engine_.FFileSize, 1234);
  EXPECT_EQ(engine_.FReplaceCount, 0);
}

TEST_F(PipelineWithoutSpreadsheet, FileHeldByAnotherProgramIsProtected) {
  const std::string path = Workbook("in-use.xlsx", std::string(99, 'x'));
  // Keeps the file open for reading with read sharing only, so the engine cannot open it for
  // writing; it is reported as protected with its size of 99 bytes.
  fixtures::FileHolder holder(path, win::GENERIC_READ, win::FILE_SHARE_READ);
  ASSERT_TRUE(holder.Opened());
  EXPECT_EQ(engine_.ProcessFile(path), rcProtected);
  EXPECT_EQ(engine_.FFileSize, 99);
}

TEST_F(PipelineWithoutSpreadsheet, FileThatCannotEvenBeReadIsProtectedWithSizeMinusOne) {
  const std::string path = Workbook("closed.xlsx");
  // Mode 0 leaves the file unreadable to an unprivileged user, so the check runs in a child
  // process as that user.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The lambda's return value becomes the child's exit code: 0 only when the result is protected,
  // the size is unknown (-1) and the step is still psStart, and 1 otherwise.
  const int exitCode = fixtures::RunAsNobody([&] {
    TMSExcelFennick engine(nullptr, true, "[N].[E]", 0, 0);
    const std::int32_t result = engine.ProcessFile(path);
    return result == rcProtected && engine.FFileSize == -1 && engine.FStep == psStart ? 0 : 1;
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
