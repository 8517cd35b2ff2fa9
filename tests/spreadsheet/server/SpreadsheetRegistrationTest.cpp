// Installing the spreadsheet application: its classes in the class
// registry, created through CreateOleObject as the engine creates them,
// and gone again once unregistered.  Each case runs in a child process of
// its own, whose registry folder is the test's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/ComInit.h"
#include "automation/Dispatch.h"
#include "automation/OleObjects.h"
#include "server/ClassIds.h"
#include "server/SpreadsheetRegistration.h"

namespace sheet {
namespace {

// FENNICK_BINARY_DIR must be set in the test's environment. The library and the registration
// program are looked for in its "bin" folder.
std::string BinaryFolder() { return std::string(std::getenv("FENNICK_BINARY_DIR")) + "/bin"; }

// Turns a failed creation into its HRESULT, and a successful one into S_OK, so Unregistered can
// compare exact codes.
ole::HRESULT CreateCode(const char* progId) {
  try {
    ole::CreateOleObject(progId);
  } catch (const ole::AutomationError& error) {
    return error.Code();
  }
  return ole::S_OK;
}

// The steps of a child, numbered by the exit code of the first that fails.
int Registered() {
  ole::ComScope com;
  // The application is created by name through the class registry and then opens a fixture
  // workbook, so a passing step shows a working server, not just a registry entry.
  const ole::Variant application = ole::CreateOleObject(kApplicationProgId);
  const ole::Variant workbook =
      application.Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(test::Fixture("find.xlsx"))});
  if (!(test::CellAt(workbook, 1, 1, 1).Get("Value") == ole::Variant(u"apple pie"))) return 10;
  if (ole::CreateOleObject(kSheetProgId).Get("Worksheets").Get("Count").ToInt32() != 1) return 11;
  std::u16string progId;
  // The classes map back to versioned names, which must match exactly.
  if (ole::ProgIDFromCLSID(kApplicationClassId, progId) != ole::S_OK || progId != u"Excel.Application.16") {
    return 12;
  }
  if (ole::ProgIDFromCLSID(kSheetClassId, progId) != ole::S_OK || progId != u"Excel.Sheet.12") return 13;
  // A workbook file's class is the embedded sheet, whichever of the two names it has.
  for (const char* name : {"/tables/table.xls", "/tables/TABLE.XLSX"}) {
    std::string clsid;
    // Both extensions, in either case, must map to the sheet's class id.
    if (ole::GetClassFile(name, clsid) != ole::S_OK || !ole::SameMember(clsid, kSheetClassId)) return 14;
  }
  return 0;
}

int Unregistered() {
  ole::ComScope com;
  // Once unregistered, creation by name fails with CO_E_CLASSSTRING, lookup by class id fails with
  // REGDB_E_CLASSNOTREG, and the file's class with MK_E_INVALIDEXTENSION.
  if (CreateCode(kApplicationProgId) != ole::CO_E_CLASSSTRING) return 20;
  if (CreateCode(kSheetProgId) != ole::CO_E_CLASSSTRING) return 21;
  std::u16string progId;
  if (ole::ProgIDFromCLSID(kApplicationClassId, progId) != ole::REGDB_E_CLASSNOTREG) return 22;
  std::string clsid;
  if (ole::GetClassFile("/tables/table.xls", clsid) != ole::MK_E_INVALIDEXTENSION) return 23;
  return 0;
}

// Runs a step in a child process with ORVANTA_REGISTRY set to the folder's "registry". Each step
// therefore starts with fresh process state but shares the registry left by earlier steps. An
// AutomationError becomes 99, a code no step returns.
int WithRegistry(const fixtures::TempFolder& folder, const std::function<int()>& step) {
  return fixtures::RunInChild([&] {
    ::setenv("ORVANTA_REGISTRY", (folder / "registry").c_str(), 1);
    try {
      return step();
    } catch (const ole::AutomationError&) {
      return 99;
    }
  });
}

TEST(RegistrationTest, RegisteredClassesAreCreatedThroughTheClassRegistry) {
  fixtures::TempFolder folder;
  // The order matters: it checks that nothing is registered, registers, checks, unregisters, and
  // checks again that nothing is left.
  EXPECT_EQ(WithRegistry(folder, Unregistered), 0);
  EXPECT_EQ(WithRegistry(folder, [] {
              return RegisterSpreadsheetServer(BinaryFolder() + "/FennickSpreadsheet.so") == ole::S_OK ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WithRegistry(folder, Registered), 0);
  EXPECT_EQ(WithRegistry(folder, [] { return UnregisterSpreadsheetServer() == ole::S_OK ? 0 : 1; }), 0);
  EXPECT_EQ(WithRegistry(folder, Unregistered), 0);
  // A library path that is not absolute is refused with E_INVALIDARG.
  EXPECT_EQ(WithRegistry(folder, [] { return RegisterSpreadsheetServer("relative.so") == ole::E_INVALIDARG ? 0 : 1; }),
            0);
}

TEST(RegistrationTest, TheRegistrationProgram) {
  fixtures::TempFolder folder;
  const std::string program = BinaryFolder() + "/fennick-register-spreadsheet";
  // Runs the program through the shell with the registry variable set and paths in single quotes.
  // Output is discarded, and the status from std::system is returned, which is 0 when the program
  // succeeds.
  auto run = [&](const std::string& arguments) {
    return std::system(("ORVANTA_REGISTRY='" + (folder / "registry") + "' '" + program + "' " + arguments +
                        " >/dev/null 2>&1")
                           .c_str());
  };
  EXPECT_EQ(run(""), 0) << "the library beside the program";
  EXPECT_EQ(WithRegistry(folder, Registered), 0);
  EXPECT_EQ(run("--unregister"), 0);
  EXPECT_EQ(WithRegistry(folder, Unregistered), 0);
  // A library that does not exist and an unknown option must both fail, and the check that follows
  // shows neither left anything registered.
  EXPECT_NE(run("'" + (folder / "missing.so") + "'"), 0);
  EXPECT_NE(run("--bogus"), 0);
  EXPECT_EQ(WithRegistry(folder, Unregistered), 0);
}

}  // namespace
}  // namespace sheet
