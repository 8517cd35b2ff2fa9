// The OLE container with the spreadsheet application's embedded sheet: a
// new object or one made from a file's content, activated in place with its
// menus merged, its automation interface, and discarded.
#include <gtest/gtest.h>

#include <QPointer>

#include <filesystem>

#include "AutomationTestSupport.h"
#include "OrvantaFunctions.h"
#include "ViewTestSupport.h"
#include "system/ControlHandles.h"
#include "server/SpreadsheetRegistration.h"

namespace {

using testing_support::AutomationErrorOf;
using view_testing::EmbeddedSheetTest;
using vcl::TObjectState;

// Each test runs on an EmbeddedSheetTest fixture, and every test here goes through its container_;
// folder_ gives each test a place for files it makes.
class OleContainerTest : public EmbeddedSheetTest {
 protected:
  // Copies a spreadsheet fixture into folder_ under a new name, so that a test can delete or
  // rename the copy without touching the fixture. With default options std::filesystem::copy_file
  // throws if the target already exists, so a test can use each name only once.
  std::string CopyOf(const std::string& fixture, const std::string& name) {
    const std::string path = folder_ / name;
    std::filesystem::copy_file(view_testing::SpreadsheetFixture(fixture), path);
    return path;
  }
};

// The container moves through three states: osEmpty, then osLoaded after CreateObject, then
// osUIActive after in-place activation. The object's window exists only from activation on.
TEST_F(OleContainerTest, ANewObjectIsAnEmptyWorkbookActivatedInPlace) {
  EXPECT_EQ(container_->State(), TObjectState::osEmpty);
  container_->CreateObject("Excel.sheet");
  EXPECT_EQ(container_->State(), TObjectState::osLoaded);
  EXPECT_EQ(View(), nullptr) << "no window before activation";
  const ole::Variant workbook = container_->OleObject();
  // A new workbook has exactly one worksheet, and its cell at row 1, column 1 holds no value.
  EXPECT_EQ(workbook.Get("Worksheets").Get("Count").ToInt32(), 1);
  EXPECT_TRUE(Cell(1, 1).Get("Value").IsEmpty());

  container_->DoVerb(vcl::ovInPlaceActivate);
  EXPECT_EQ(container_->State(), TObjectState::osUIActive);
  QWidget* view = View();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->geometry(), container_->contentsRect());
  // Activation merges exactly two menus into the window's menu bar; the ampersands mark their
  // accelerator letters.
  EXPECT_EQ(MenuTitles(), (QStringList{"&Edit", "F&ormat"}));
  // The window follows the container's size: after resizing to 400 by 300, the view measures 400
  // by 300 too.
  container_->resize(400, 300);
  EXPECT_EQ(view->size(), QSize(400, 300)) << "the object's window fills the container";
  // Activating again keeps the one window and the one set of menus.
  container_->DoVerb(vcl::ovInPlaceActivate);
  EXPECT_EQ(View(), view);
  EXPECT_EQ(MenuTitles().size(), 2);
}

// Discarding returns the container to osEmpty and removes everything activation added.
TEST_F(OleContainerTest, DiscardingClosesTheObjectWithItsWindowAndMenus) {
  container_->CreateObject("Excel.sheet");
  container_->DoVerb(vcl::ovInPlaceActivate);
  const ole::Variant workbook = container_->OleObject();
  // A QPointer turns null when its widget is destroyed, so the test can see that the view was
  // deleted without holding a dangling pointer.
  const QPointer<QWidget> view = View();
  container_->DestroyObject();
  EXPECT_EQ(container_->State(), TObjectState::osEmpty);
  EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(MenuTitles().isEmpty());
  // The Variant taken before discarding still exists, but any call through it now fails because
  // the workbook behind it is closed.
  EXPECT_NE(AutomationErrorOf([&] { workbook.Get("Worksheets"); }), ole::S_OK) << "the workbook is closed";
  // With no object, OleObject reports OLE_E_BLANK rather than handing back an empty Variant.
  EXPECT_EQ(AutomationErrorOf([&] { container_->OleObject(); }), ole::OLE_E_BLANK);
  container_->DestroyObject();  // nothing to discard: no failure
}

// Calling CreateObject while an object exists replaces it: the old workbook closes, and the new
// one starts loaded but not active.
TEST_F(OleContainerTest, CreatingAnObjectDiscardsTheOneBefore) {
  container_->CreateObject("Excel.sheet");
  container_->DoVerb(vcl::ovInPlaceActivate);
  const ole::Variant first = container_->OleObject();
  // Writing "first" into A1 marks the old workbook, so an empty A1 afterwards shows that Cell
  // reaches the new workbook.
  Cell(1, 1).Put("FormulaR1C1", ole::Variant(u"first"));
  container_->CreateObject("Excel.sheet");
  EXPECT_NE(AutomationErrorOf([&] { first.Get("Worksheets"); }), ole::S_OK);
  EXPECT_TRUE(Cell(1, 1).Get("Value").IsEmpty());
  EXPECT_EQ(View(), nullptr);
  EXPECT_TRUE(MenuTitles().isEmpty());
}

// The file's content is embedded: the object holds a copy, the file is not
// held open, and what happens to the file afterwards does not reach it.
TEST_F(OleContainerTest, AnObjectFromAFileEmbedsItsContent) {
  // The fixture is copied under an .xls name. Its first cell reads "apple pie", and that value is
  // checked again after the file is gone.
  const std::string path = CopyOf("find.xlsx", "table.xls");
  container_->CreateObjectFromFile(path);
  EXPECT_EQ(container_->State(), TObjectState::osLoaded);
  EXPECT_EQ(Cell(1, 1).Get("Value").ToString(), u"apple pie");
  // Once loading has finished, the container no longer holds the file open, so the copy can be
  // deleted while the object lives on.
  EXPECT_TRUE(CanOpenExclusive(path)) << "the file is not held open";
  std::filesystem::remove(path);
  container_->DoVerb(vcl::ovInPlaceActivate);
  EXPECT_EQ(Cell(1, 1).Get("Value").ToString(), u"apple pie");
  // A workbook from a file has no name of its own until it is saved as one.
  const std::string saved = folder_ / "saved.xlsx";
  // SaveAs receives its path as an ANSI string Variant. Saving writes only the new file and does
  // not bring back the deleted source.
  container_->OleObject().Call("SaveAs", {ole::Variant::FromAnsi(saved)});
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A load that fails also discards the object that was there: the container starts loaded and must
// end in osEmpty after every case.
TEST_F(OleContainerTest, AFileThatMakesNoObjectLeavesTheContainerEmpty) {
  container_->CreateObject("Excel.sheet");
  struct Case {
    std::string name;
    std::string bytes;
    ole::HRESULT expected;  // S_OK: any failure
  };
  for (const Case& c : {Case{"table.dat", "PK", ole::MK_E_INVALIDEXTENSION},
                        Case{"damaged.xls", "not a workbook", ole::S_OK},
                        Case{"noname", "", ole::MK_E_INVALIDEXTENSION}}) {
    const std::string path = folder_ / c.name;
    fixtures::WriteBytes(path, c.bytes);
    const ole::HRESULT code = AutomationErrorOf([&] { container_->CreateObjectFromFile(path); });
    // Cases with an exact expected code are compared exactly. The damaged workbook may fail with
    // any code other than S_OK.
    if (c.expected == ole::S_OK) {
      EXPECT_NE(code, ole::S_OK) << c.name;
    } else {
      EXPECT_EQ(code, c.expected) << c.name;
    }
    EXPECT_EQ(container_->State(), TObjectState::osEmpty) << c.name;
  }
  // A file that does not exist fails too and leaves the container empty.
  EXPECT_NE(AutomationErrorOf([&] { container_->CreateObjectFromFile(folder_ / "missing.xlsx"); }), ole::S_OK);
  EXPECT_EQ(container_->State(), TObjectState::osEmpty);
}

// DoVerb with no object fails with OLE_E_BLANK. With an object, verb 0 is refused as invalid and
// leaves the state at osLoaded.
TEST_F(OleContainerTest, VerbsNeedAnObjectAndOnlyInPlaceActivationIsKnown) {
  EXPECT_EQ(AutomationErrorOf([&] { container_->DoVerb(vcl::ovInPlaceActivate); }), ole::OLE_E_BLANK);
  container_->CreateObject("Excel.sheet");
  EXPECT_EQ(AutomationErrorOf([&] { container_->DoVerb(0); }), ole::OLEOBJ_E_INVALIDVERB);
  EXPECT_EQ(container_->State(), TObjectState::osLoaded);
}

// After unregistering the spreadsheet server, a valid workbook copy is also refused, with
// MK_E_INVALIDEXTENSION. This is the same code the wrong-extension cases above give, and the
// container stays empty.
TEST_F(OleContainerTest, WithoutTheSpreadsheetApplicationThereIsNoObject) {
  ASSERT_EQ(sheet::UnregisterSpreadsheetServer(), ole::S_OK);
  EXPECT_EQ(AutomationErrorOf([&] { container_->CreateObject("Excel.sheet"); }), ole::CO_E_CLASSSTRING);
  const std::string path = CopyOf("find.xlsx", "table.xls");
  EXPECT_EQ(AutomationErrorOf([&] { container_->CreateObjectFromFile(path); }), ole::MK_E_INVALIDEXTENSION);
  EXPECT_EQ(container_->State(), TObjectState::osEmpty);
}

// The object reaches the container's window only by handle: a handle that
// names no live control is refused, not followed.
TEST_F(OleContainerTest, TheObjectRefusesAWindowHandleThatIsGone) {
  container_->CreateObject("Excel.sheet");
  win::HWND gone = 0;
  {
    // The widget lives only inside this block. Its handle therefore outlives it, and FindControl
    // maps the handle to the widget while it exists and to nullptr once it is gone.
    QWidget transient;
    gone = vcl::ControlHandle(&transient);
    EXPECT_EQ(vcl::FindControl(gone), &transient);
  }
  EXPECT_EQ(vcl::FindControl(gone), nullptr);
  const ole::Variant object = container_->OleObject();
  // The object's own DoVerb is called through automation with the dead handle as its window
  // argument. The call must fail, and no view may be created.
  EXPECT_NE(AutomationErrorOf([&] {
              object.Call("DoVerb", {ole::Variant(std::int32_t{-5}), ole::Variant(static_cast<std::int64_t>(gone)),
                                     ole::Variant(std::int64_t{0})});
            }),
            ole::S_OK);
  EXPECT_EQ(View(), nullptr);
}

// The second container is a child of window_ but is deleted explicitly here, while its object is
// in-place active.
TEST_F(OleContainerTest, AContainerThatGoesTakesTheObjectAlong) {
  auto* other = new vcl::TOleContainer(&window_);
  other->CreateObject("Excel.sheet");
  other->DoVerb(vcl::ovInPlaceActivate);
  const ole::Variant workbook = other->OleObject();
  // The in-place view is a child of the container named "InPlaceView", which is why findChild can
  // find it.
  const QPointer<QWidget> view = other->findChild<QWidget*>("InPlaceView");
  ASSERT_FALSE(view.isNull());
  // Deleting the container destroys the view, closes the workbook and removes the merged menus,
  // just as DestroyObject does.
  delete other;
  EXPECT_TRUE(view.isNull());
  EXPECT_NE(AutomationErrorOf([&] { workbook.Get("Worksheets"); }), ole::S_OK);
  EXPECT_TRUE(MenuTitles().isEmpty());
}

}  // namespace
