// The application, its workbooks and sheets as the engine and the table
// editor drive them: separate instances, the active sheet and cell, quit
// and close, objects bound to their thread, "Excel.sheet", and the server
// library's entry point.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "FileFixtures.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "automation/OleObjects.h"
#include "server/ClassFactory.h"
#include "server/ClassIds.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;

using test::I;
using test::Path;

// Runs the call and turns its outcome into an HRESULT: the code carried by a thrown
// AutomationError, or S_OK when the call returns normally. Other exception types pass through.
// Tests can then compare exact codes with EXPECT_EQ instead of only checking that something threw.
ole::HRESULT CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ole::AutomationError& error) {
    return error.Code();
  }
  return ole::S_OK;
}

// The code the tests below expect from every call on an object whose workbook was closed or whose
// application has quit.
constexpr ole::HRESULT kDisconnected = ole::Hr(0x80010108u);

TEST(ApplicationTest, EachInstanceHasItsOwnWorkbooksAndSettings) {
  ole::Variant first = test::NewApplication();
  ole::Variant second = test::NewApplication();
  // A new instance starts invisible, so putting Visible to false next is a no-op that must still
  // be accepted.
  EXPECT_TRUE(first.Get("Visible") == ole::Variant(false));
  first.Put("DisplayAlerts", ole::Variant(false));
  first.Put("AskToUpdateLinks", ole::Variant(false));
  first.Put("Visible", ole::Variant(false));
  EXPECT_TRUE(first.Get("DisplayAlerts") == ole::Variant(false));
  // Settings belong to each instance: turning DisplayAlerts off on the first instance leaves the
  // second one at its starting value of true.
  EXPECT_TRUE(second.Get("DisplayAlerts") == ole::Variant(true));
  first.Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
  first.Get("Workbooks").Call("Add", {Path(Fixture("table.xlsx"))});
  EXPECT_EQ(first.Get("Workbooks").Get("Count").ToInt32(), 2);
  // The first instance's two workbooks do not show up in the second instance's Workbooks
  // collection.
  EXPECT_EQ(second.Get("Workbooks").Get("Count").ToInt32(), 0);
  // The same file twice is two separate copies.
  ole::Variant a = second.Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
  ole::Variant b = second.Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
  CellAt(a, 1, 1, 1).Put("Formula", ole::Variant(u"changed in a"));
  // If a and b shared one document, the write into a's A1 would show up here. B's A1 must still
  // hold the fixture's text.
  EXPECT_TRUE(CellAt(b, 1, 1, 1).Get("Value") == ole::Variant(u"apple pie"));
}

TEST(ApplicationTest, QuitEndsTheInstanceAndCloseTheWorkbook) {
  ole::Variant application = test::NewApplication();
  ole::Variant workbook = application.Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
  ole::Variant cell = CellAt(workbook, 1, 1, 1);
  ole::Variant sheet = test::Sheet(workbook, 1);
  // Every object taken from the workbook before Close (a cell, a sheet, the workbook itself) must
  // then fail with kDisconnected rather than answer with stale data.
  workbook.Call("Close", {ole::Variant(false)});
  EXPECT_EQ(application.Get("Workbooks").Get("Count").ToInt32(), 0);
  EXPECT_EQ(CodeOf([&] { cell.Get("Value"); }), kDisconnected);
  EXPECT_EQ(CodeOf([&] { sheet.Get("Index"); }), kDisconnected);
  EXPECT_EQ(CodeOf([&] { workbook.Get("Worksheets"); }), kDisconnected);

  ole::Variant other = application.Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
  // Quit disconnects the application and also every workbook still open in it, as the check on
  // other shows.
  application.Call("Quit");
  EXPECT_EQ(CodeOf([&] { application.Get("Workbooks"); }), kDisconnected);
  EXPECT_EQ(CodeOf([&] { CellAt(other, 1, 1, 1); }), kDisconnected);
}

TEST(ApplicationTest, TheActiveSheetAndCellFollowActivation) {
  ole::Variant application = test::NewApplication();
  // With no workbook open, ActiveCell yields a nil object, while Cells throws; callers must test
  // ActiveCell with IsDispatch.
  EXPECT_FALSE(application.Get("ActiveCell").IsDispatch()) << "no workbook: no active cell";
  EXPECT_THROW(application.Get("Cells"), ole::AutomationError);
  ole::Variant workbook = application.Get("Workbooks").Call("Add", {Path(Fixture("values.xlsx"))});
  EXPECT_EQ(workbook.Get("ActiveSheet").Get("Index").ToInt32(), 1);
  // A freshly opened values.xlsx starts on its first sheet, with the active cell in row 1.
  EXPECT_EQ(application.Get("ActiveCell").Get("Row").ToInt32(), 1);

  ole::Variant second = test::Sheet(workbook, 2);
  second.Call("Activate");
  EXPECT_EQ(workbook.Get("ActiveSheet").Get("Index").ToInt32(), 2);
  ole::Variant cell = second.Get("Cells").Get("Item", {I(5), I(3)});
  cell.Call("Activate");
  ole::Variant active = application.Get("ActiveCell");
  EXPECT_EQ(active.Get("Row").ToInt32(), 5);
  EXPECT_EQ(active.Get("Column").ToInt32(), 3);
  // Application.Cells resolves through the active sheet, so after the switch its A1 is sheet 2's
  // A1.
  EXPECT_TRUE(application.Get("Cells").Get("Item", {I(1), I(1)}).Get("Value") == ole::Variant(u"second sheet"))
      << "the application's cells are the active sheet's";
  // Select moves ActiveCell in the same way Activate does.
  second.Get("Cells").Get("Item", {I(2), I(2)}).Call("Select");
  EXPECT_EQ(application.Get("ActiveCell").Get("Row").ToInt32(), 2);

  EXPECT_THROW(CellAt(workbook, 1, 1, 1).Call("Activate"), ole::AutomationError) << "not the active sheet";
  EXPECT_THROW(test::Sheet(workbook, 4).Call("Activate"), ole::AutomationError) << "a hidden sheet";
  // Neither failed activation may change the active sheet, which stays at 2.
  EXPECT_EQ(workbook.Get("ActiveSheet").Get("Index").ToInt32(), 2);
}

TEST(ApplicationTest, AViewThatEndsWhereItBeganLeavesThePartsAlone) {
  fixtures::TempFolder folder;
  const std::string original = Fixture("excel_like.xlsm");
  ole::Variant application = test::NewApplication();
  ole::Variant workbook = application.Get("Workbooks").Call("Add", {Path(original)});
  // What the search step does around each table row.
  test::Sheet(workbook, 2).Call("Activate");
  test::Sheet(workbook, 2).Get("Cells").Get("Item", {I(1), I(1)}).Call("Activate");
  test::Sheet(workbook, 1).Call("Activate");
  test::Sheet(workbook, 1).Get("Cells").Get("Item", {I(2), I(2)}).Call("Activate");
  const std::string restored = folder / "restored.xlsm";
  workbook.Call("SaveCopyAs", {Path(restored)});
  EXPECT_EQ(fixtures::ReadBytes(restored), fixtures::ReadBytes(original));

  test::Sheet(workbook, 2).Call("Activate");
  test::Sheet(workbook, 2).Get("Cells").Get("Item", {I(2), I(1)}).Call("Select");
  const std::string moved = folder / "moved.xlsm";
  workbook.Call("SaveCopyAs", {Path(moved)});
  EXPECT_NE(test::PackagePart(moved, "xl/workbook.xml").find("activeTab=\"1\""), std::string::npos);
  const std::string data = test::PackagePart(moved, "xl/worksheets/sheet2.xml");
  EXPECT_NE(data.find("tabSelected=\"1\""), std::string::npos);
  EXPECT_NE(data.find("activeCell=\"A2\""), std::string::npos);
  EXPECT_EQ(test::PackagePart(moved, "xl/worksheets/sheet1.xml").find("tabSelected=\"1\""), std::string::npos);
  // Reopening the copy must read the stored view back: active sheet 2, active cell in row 2.
  ole::Variant again = test::OpenWorkbook(moved);
  EXPECT_EQ(again.Get("ActiveSheet").Get("Index").ToInt32(), 2);
  EXPECT_EQ(again.Get("Application").Get("ActiveCell").Get("Row").ToInt32(), 2);
}

TEST(ApplicationTest, ChartSheetsCountAsSheetsButNotAsWorksheets) {
  ole::Variant workbook = test::OpenWorkbook(Fixture("chartsheet.xlsx"));
  EXPECT_EQ(workbook.Get("Worksheets").Get("Count").ToInt32(), 1);
  // test::Sheet indexes only worksheets, while Index counts every sheet, chart sheets included. So
  // the only worksheet is Sheet 1 of the worksheets but has Index 2.
  EXPECT_EQ(test::Sheet(workbook, 1).Get("Index").ToInt32(), 2);
  EXPECT_EQ(workbook.Get("ActiveSheet").Get("Index").ToInt32(), 2);
  EXPECT_THROW(test::Sheet(workbook, 2), ole::AutomationError);
  // Worksheet indexes start at 1, and this workbook has one worksheet, so both 2 and 0 are out of
  // range.
  EXPECT_THROW(test::Sheet(workbook, 0), ole::AutomationError);
}

TEST(ApplicationTest, ObjectsAnswerOnlyOnTheirThread) {
  ole::Variant workbook = test::OpenWorkbook(Fixture("find.xlsx"));
  ole::Variant cell = CellAt(workbook, 1, 1, 1);
  ole::HRESULT code = ole::S_OK;
  // The lambda writes code by reference, and join completes before code is read, so the read sees
  // the other thread's result.
  std::thread other([&] { code = CodeOf([&] { cell.Get("Value"); }); });
  other.join();
  EXPECT_EQ(code, ole::RPC_E_WRONG_THREAD);
  // A call refused on a foreign thread leaves the object working on its own thread.
  EXPECT_TRUE(cell.Get("Value") == ole::Variant(u"apple pie"));
}

TEST(ApplicationTest, UnknownMembersAndMissingArguments) {
  ole::Variant workbook = test::OpenWorkbook(Fixture("find.xlsx"));
  EXPECT_EQ(CodeOf([&] { workbook.Get("Sheetz"); }), ole::DISP_E_UNKNOWNNAME);
  EXPECT_EQ(CodeOf([&] { workbook.Get("Worksheets").Get("Item"); }), ole::DISP_E_PARAMNOTFOUND);
  // A missing required argument (Item's index, SaveCopyAs's path) gives DISP_E_PARAMNOTFOUND,
  // distinct from DISP_E_UNKNOWNNAME for a name that does not exist.
  EXPECT_EQ(CodeOf([&] { workbook.Call("SaveCopyAs"); }), ole::DISP_E_PARAMNOTFOUND);
  // Member names are matched without regard to case.
  EXPECT_EQ(workbook.Get("WORKSHEETS").Get("count").ToInt32(), 1);
}

TEST(SheetClassTest, WorkbooksAddWithoutAFileMakesAnEmptyOne) {
  ole::Variant application = test::NewApplication();
  // Add with no file gives a new workbook with exactly one empty worksheet, and format writes on
  // it take effect.
  ole::Variant workbook = application.Get("Workbooks").Call("Add");
  EXPECT_EQ(workbook.Get("Worksheets").Get("Count").ToInt32(), 1);
  EXPECT_TRUE(CellAt(workbook, 1, 1, 1).Get("Value").IsEmpty());
  CellAt(workbook, 1, 1, 1).Get("Font").Put("Bold", ole::Variant(true));
  EXPECT_TRUE(CellAt(workbook, 1, 1, 1).Get("Font").Get("Bold") == ole::Variant(true));
}

// The library as the class registry loads it.
TEST(ServerLibraryTest, ExportsTheEntryPointForBothClasses) {
  const std::string library = std::string(std::getenv("FENNICK_BINARY_DIR")) + "/bin/FennickSpreadsheet.so";
  // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here, at the
  // ASSERT, rather than later at a call.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  auto entry = reinterpret_cast<ole::ServerEntryPoint>(::dlsym(handle, ole::kServerEntryPoint));
  ASSERT_NE(entry, nullptr);
  {
    ole::DispatchPtr application;
    // The first class id must yield an object exposing Workbooks, which is used as the
    // application.
    ASSERT_EQ(entry("{00024500-0000-0000-c000-000000000046}", &application), ole::S_OK);
    ole::Variant workbook = ole::Variant(application).Get("Workbooks").Call("Add", {Path(Fixture("find.xlsx"))});
    EXPECT_TRUE(CellAt(workbook, 1, 3, 2).Get("Value") == ole::Variant(u"pineapple"));
    ole::DispatchPtr sheet;
    // kSheetClassId yields a workbook-like object that already has one worksheet.
    ASSERT_EQ(entry(kSheetClassId, &sheet), ole::S_OK);
    EXPECT_EQ(ole::Variant(sheet).Get("Worksheets").Get("Count").ToInt32(), 1);
    ole::DispatchPtr none;
    EXPECT_EQ(entry("{00000000-0000-0000-0000-000000000000}", &none), ole::CLASS_E_CLASSNOTAVAILABLE);
    // An id naming no class gives CLASS_E_CLASSNOTAVAILABLE, and a null id gives E_INVALIDARG,
    // rather than a crash.
    EXPECT_EQ(entry(nullptr, &none), ole::E_INVALIDARG);
  }
  // The objects are gone before the library could be unloaded.
  ::dlclose(handle);
}

}  // namespace
}  // namespace sheet
