// The table editor, driven as a user drives it from the main window: New,
// Edit and a failed table check open it; the embedded sheet and the memo
// are edited with keys; the close box asks, and message boxes are answered
// by code; minimise and restore go through the main window; tables are read
// back by the engine, openpyxl and LibreOffice.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ExcelModule.h"
#include "FileFixtures.h"
#include "FakeHost.h"
#include "ViReplacer.h"
#include "WindowTestSupport.h"
#include "documentForm.h"
#include "automation/OleObjects.h"
#include "ole/TOleContainer.h"
#include "rplOptions.h"
#include "system/TextCodec.h"
#include "tables.h"
#include "translator.h"

namespace {

using engine_testing::Fact;
using engine_testing::ScopedVariable;
using window_testing::RunEventsUntil;
using window_testing::SaveScreenshot;
using worker_testing::FakeHost;
using worker_testing::FakeHostMainWindow;
using worker_testing::HostFile;
using worker_testing::Log;

std::string EditorFixture(const std::string& name) {
  const char* build = std::getenv("FENNICK_BINARY_DIR");
  return std::string(build != nullptr ? build : ".") + "/tests/fixtures/frontend/" + name;
}

// Runs `step` once, as soon as `ready` holds, looking again at every pass of
// the event loop: made before the modal call within which the step runs.
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> step)
      : ready_(std::move(ready)), step_(std::move(step)) {
    QObject::connect(&look_, &QTimer::timeout, [this] {
      if (!ready_()) return;
      look_.stop();
      step_();
      done_ = true;
    });
    look_.start(0);
  }
  bool Done() const { return done_; }

 private:
  std::function<bool()> ready_;
  std::function<void()> step_;
  QTimer look_;
  bool done_ = false;
};

// Answers the next message box that has the button, after keeping what it
// showed (and, when named, its picture).
class BoxAnswer {
 public:
  explicit BoxAnswer(QMessageBox::StandardButton button, std::string screenshot = {})
      : answer_([button] {
                  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                  return box != nullptr && box->button(button) != nullptr;
                },
                [this, button, screenshot] {
                  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                  text_ = box->text().toStdString();
                  title_ = box->windowTitle().toStdString();
                  icon_ = box->icon();
                  if (!screenshot.empty()) {
                    EXPECT_TRUE(SaveScreenshot(*box, screenshot));
                  }
                  box->button(button)->click();
                }) {}
  bool Answered() const { return answer_.Done(); }
  const std::string& Text() const { return text_; }
  const std::string& Title() const { return title_; }
  QMessageBox::Icon Icon() const { return icon_; }

 private:
  WhenReady answer_;
  std::string text_;
  std::string title_;
  QMessageBox::Icon icon_ = QMessageBox::NoIcon;
};

// The editor on the screen, with nothing modal above it.
bool EditorShowing() {
  return DocForm != nullptr && DocForm->isVisible() && QApplication::activeModalWidget() == DocForm;
}

class TableEditorTest : public engine_testing::SpreadsheetTest {
 protected:
  TableEditorTest() {
    std::filesystem::create_directories(temp_);
    SettingsFileName = folder_ / "ovt.ini";
    SetRunOptions({0, "[N].[E]"});
    SearchControlWord = 0;
    NeedToPlaySound = false;
    SetEndSoundPlayer([](const std::string&) {});
    RegisterEditorTexts();
    OpenMainWindow();
  }
  ~TableEditorTest() override {
    CloseMainWindow();
    SetEndSoundPlayer({});
    ReleaseSettingsFileName();
  }

  // What StartPlugin does around the main window: made, shown, and freed
  // with the editor at its end.
  void OpenMainWindow() {
    window_ = std::make_unique<TViewReplacer>();
    ViewReplacer = window_.get();
    window_->FHostMainWnd = hostMain_.Handle();
    window_->SetDefaultTexts(300);
    window_->InitView();
    window_->LoadSettings();
    window_->show();
  }
  void CloseMainWindow() {
    if (!window_) return;
    if (window_->FReplacer) {
      window_->FReplacer->Terminate();
      window_->FReplacer->WaitFor();
      window_->FReplacer.reset();
    }
    window_->SaveSettings();
    FreeTableEditor();
    ViewReplacer = nullptr;
    window_.reset();
  }

  // Controls of the main window and of the table editor by their names in
  // the forms.
  template <typename T>
  T* MainControl(const char* name) const {
    return Named<T>(window_.get(), name);
  }
  template <typename T>
  static T* EditorControl(const char* name) {
    return Named<T>(DocForm, name);
  }
  template <typename T>
  static T* Named(QWidget* form, const char* name) {
    auto* control = form != nullptr ? dynamic_cast<T*>(form->findChild<QWidget*>(QLatin1String(name))) : nullptr;
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return control;
  }

  std::string TablePath() const { return MainControl<QLineEdit>("edTranslationTable")->text().toStdString(); }
  void SetTable(const std::string& path) {
    MainControl<QLineEdit>("edTranslationTable")->clear();
    QTest::keyClicks(MainControl<QLineEdit>("edTranslationTable"), QString::fromStdString(path));
  }
  std::string CopyOf(const std::string& fixture, const std::string& name) const {
    const std::string path = folder_ / name;
    std::filesystem::copy_file(fixture, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // The embedded sheet's grid and cells, as the editor shows them.
  static QTableView* Grid() { return EditorControl<vcl::TOleContainer>("ExcelContainer")->findChild<QTableView*>("Grid"); }
  static ole::Variant SheetCell(int row, int column) {
    return EditorControl<vcl::TOleContainer>("ExcelContainer")->OleObject().Get("Application").Get("Cells").Get(
        "Item", {ole::Variant(std::int32_t{row}), ole::Variant(std::int32_t{column})});
  }
  static std::string SheetText(int row, int column) {
    return win::Utf16ToUtf8(SheetCell(row, column).Get("Text").ToString());
  }
  static std::pair<int, int> CurrentCell() {
    return {Grid()->currentIndex().row() + 1, Grid()->currentIndex().column() + 1};
  }
  // A cell's content typed over, as a user types it.
  static void TypeInto(int row, int column, const QString& text) {
    // Keys go to the active window, as the desktop sends them.
    DocForm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(DocForm));
    const QModelIndex index = Grid()->model()->index(row - 1, column - 1);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, Grid()->visualRect(index).center());
    for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // The close box of the editor's window; the question is answered with
  // `button` by the answer made here.
  static std::unique_ptr<BoxAnswer> CloseEditor(QMessageBox::StandardButton button) {
    auto answer = std::make_unique<BoxAnswer>(button);
    DocForm->close();
    return answer;
  }

  // The rows of a table as the engine's table reader reads them.
  std::vector<std::pair<std::string, std::string>> EngineRows(const std::string& table) {
    TExcelObject reader;
    EXPECT_TRUE(reader.FConnected);
    reader.OpenFile(table);
    std::vector<std::pair<std::string, std::string>> rows;
    std::u16string find;
    std::u16string replace;
    TFormating findFormat;
    TFormating replaceFormat;
    while (reader.ReadRow(find, replace, findFormat, replaceFormat)) {
      rows.emplace_back(win::Utf16ToUtf8(find), win::Utf16ToUtf8(replace));
    }
    return rows;
  }

  FakeHost& Host(std::vector<HostFile> files) {
    host_ = std::make_unique<FakeHost>(log_, std::move(files));
    window_->FHostNotifyWnd = host_->Handle();
    return *host_;
  }
  bool RunEnded() {
    return RunEventsUntil([this] { return window_->FReplacer && window_->FReplacer->Finished() && !EditorShowing(); });
  }
  std::string Status() const { return MainControl<QLabel>("pnlFilesComment")->text().toStdString(); }

  static inline int argc = 1;
  static inline char program[] = "table_editor_test";
  static inline char* argv[] = {program, nullptr};
  QApplication app_{argc, argv};
  std::string temp_ = folder_ / "tmp";
  ScopedVariable tmpdir_{"TMPDIR", temp_};
  Log log_;
  FakeHostMainWindow hostMain_{log_};
  std::unique_ptr<FakeHost> host_;
  std::unique_ptr<TViewReplacer> window_;
};

const std::vector<std::pair<std::string, std::string>> kSampleRows = {
    {"WORD", "word"}, {"ONE", "MANY"}, {"March", "April"}};

TEST_F(TableEditorTest, ANewTableSavedIsTheMainWindowsTable) {
  std::unique_ptr<BoxAnswer> question;
  WhenReady edit(EditorShowing, [&] {
    EXPECT_FALSE(EditorControl<vcl::TOleContainer>("ExcelContainer")->isHidden());
    EXPECT_TRUE(EditorControl<QPlainTextEdit>("mmTextContainer")->isHidden());
    EXPECT_EQ(DocForm->windowTitle(), "Translation table");
    ASSERT_NE(Grid(), nullptr);
    EXPECT_EQ(Grid()->model()->index(1, 1).data().toString(), "MANY") << "the grid shows the sample";
    EXPECT_EQ(SheetText(3, 1), "March");
    QStringList menus;
    for (const QAction* menu : EditorControl<QMenuBar>("MainMenu")->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&Edit", "F&ormat"}));
    EXPECT_TRUE(SaveScreenshot(*DocForm, "table-editor-new"));
    question = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(edit.Done());
  ASSERT_TRUE(question && question->Answered());
  EXPECT_EQ(question->Text(), "Do you want to save the changes you made to 'Translation_Table1'?");
  EXPECT_EQ(question->Title(), "Translation table");
  EXPECT_EQ(question->Icon(), QMessageBox::Question);
  const std::string saved = temp_ + "/Translation_Table1.xls";
  EXPECT_EQ(TablePath(), saved);
  EXPECT_FALSE(DocForm->FOpened);
  EXPECT_FALSE(DocForm->isVisible());
  EXPECT_FALSE(std::filesystem::exists(saved + ".bak"));
  EXPECT_EQ(EngineRows(saved), kSampleRows);
  // Under the ".xls" name the table is a binary workbook, as every program
  // that goes by the extension expects, and opens in LibreOffice.
  EXPECT_TRUE(fixtures::IsBinaryWorkbook(saved));
  const std::vector<std::string> facts = engine_testing::LibreOfficeFacts(saved);
  EXPECT_EQ(Fact(facts, "text Sheet1!A1 "), "WORD");
  EXPECT_EQ(Fact(facts, "text Sheet1!B3 "), "April");
  // LibreOffice wrote the binary table; its own folders (a profile, an
  // lu*.tmp of each start) stay inside the application's private folder
  // while it runs and go with it.
  for (const auto& entry : std::filesystem::directory_iterator(temp_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "Translation_Table1.xls" || name.starts_with("fennick-libreoffice-")) << name;
  }
}

TEST_F(TableEditorTest, ANewTableTakesTheFirstNameThatNothingHas) {
  fixtures::WriteBytes(temp_ + "/Translation_Table1.xls", "another program's file");
  std::filesystem::create_directories(temp_ + "/Translation_Table2.xls");
  std::unique_ptr<BoxAnswer> question;
  WhenReady close(EditorShowing, [&] { question = CloseEditor(QMessageBox::Yes); });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(close.Done());
  EXPECT_EQ(question->Text(), "Do you want to save the changes you made to 'Translation_Table3'?");
  EXPECT_EQ(TablePath(), temp_ + "/Translation_Table3.xls");
  EXPECT_EQ(EngineRows(TablePath()), kSampleRows);
  EXPECT_EQ(fixtures::ReadBytes(temp_ + "/Translation_Table1.xls"), "another program's file");
}

TEST_F(TableEditorTest, ANewTableAnsweredNoWritesNothing) {
  SetTable("/nowhere/table.xls");
  std::unique_ptr<BoxAnswer> question;
  WhenReady close(EditorShowing, [&] { question = CloseEditor(QMessageBox::No); });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(close.Done() && question->Answered());
  EXPECT_TRUE(std::filesystem::is_empty(temp_));
  EXPECT_EQ(TablePath(), "/nowhere/table.xls");
  EXPECT_FALSE(DocForm->FOpened);
  EXPECT_EQ(EditorControl<vcl::TOleContainer>("ExcelContainer")->State(), vcl::TObjectState::osEmpty);
}

// Cancel keeps the window with its content, and the name chosen then: a
// file that takes that name in the meantime becomes its backup.
TEST_F(TableEditorTest, CancelKeepsTheTableAndTheNameChosenForIt) {
  std::unique_ptr<BoxAnswer> first;
  std::unique_ptr<BoxAnswer> second;
  WhenReady close(EditorShowing, [&] {
    TypeInto(1, 1, "cat");
    first = CloseEditor(QMessageBox::Cancel);
    EXPECT_TRUE(DocForm->isVisible());
    EXPECT_TRUE(DocForm->FOpened);
    EXPECT_EQ(SheetText(1, 1), "cat");
    fixtures::WriteBytes(temp_ + "/Translation_Table1.xls", "taken meanwhile");
    second = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(close.Done() && second->Answered());
  EXPECT_EQ(first->Text(), "Do you want to save the changes you made to 'Translation_Table1'?");
  EXPECT_EQ(second->Text(), first->Text());
  const std::string saved = temp_ + "/Translation_Table1.xls";
  EXPECT_EQ(TablePath(), saved);
  EXPECT_EQ(EngineRows(saved).front(), std::make_pair(std::string("cat"), std::string("word")));
  EXPECT_EQ(fixtures::ReadBytes(saved + ".bak"), "taken meanwhile");
}

TEST_F(TableEditorTest, AnEditedTableKeepsOneBackupOfItsStateBefore) {
  const std::string table = CopyOf(engine_testing::Fixture("table_two_rows.xlsx"), "table.xls");
  const std::string before = fixtures::ReadBytes(table);
  fixtures::WriteBytes(table + ".bak", "an older backup");
  SetTable(table);
  std::unique_ptr<BoxAnswer> question;
  WhenReady edit(EditorShowing, [&] {
    EXPECT_EQ(SheetText(2, 1), "bird");
    TypeInto(2, 2, "FISH");
    question = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(edit.Done() && question->Answered());
  EXPECT_EQ(question->Text(), "Do you want to save the changes you made to 'table'?");
  EXPECT_EQ(fixtures::ReadBytes(table + ".bak"), before);
  EXPECT_EQ(EngineRows(table), (std::vector<std::pair<std::string, std::string>>{{"cat", "dog"}, {"bird", "FISH"}}));
  EXPECT_EQ(TablePath(), table);

  // Closing without a change asks all the same; No writes nothing.
  const std::string edited = fixtures::ReadBytes(table);
  WhenReady again(EditorShowing, [&] { question = CloseEditor(QMessageBox::No); });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(again.Done() && question->Answered());
  EXPECT_EQ(fixtures::ReadBytes(table), edited);
  EXPECT_EQ(fixtures::ReadBytes(table + ".bak"), before);
}

TEST_F(TableEditorTest, EditingATableThatIsMissingOffersBrowse) {
  SetTable(folder_ / "missing.xls");
  BoxAnswer error(QMessageBox::Ok);
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(error.Answered());
  EXPECT_EQ(error.Text(), "Translation table does not exist!");
  EXPECT_EQ(error.Title(), "Fennick for MS Excel V2.5");
  EXPECT_EQ(error.Icon(), QMessageBox::Critical);
  EXPECT_EQ(DocForm, nullptr);
  EXPECT_EQ(window_->focusWidget(), MainControl<QPushButton>("btnLoad"));
}

// A workbook that does not load opens an empty editor, which then asks
// nothing and writes nothing.
TEST_F(TableEditorTest, ATableThatDoesNotLoadIsClosedWithoutAQuestion) {
  const std::string table = folder_ / "damaged.xls";
  fixtures::WriteBytes(table, "no workbook");
  SetTable(table);
  bool asked = false;
  WhenReady close(EditorShowing, [&] {
    EXPECT_EQ(EditorControl<vcl::TOleContainer>("ExcelContainer")->State(), vcl::TObjectState::osEmpty);
    EXPECT_EQ(DocForm->FFileName, table);
    DocForm->close();
    asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
  });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(close.Done());
  EXPECT_FALSE(asked);
  EXPECT_FALSE(DocForm->isVisible());
  EXPECT_EQ(fixtures::ReadBytes(table), "no workbook");
  EXPECT_FALSE(std::filesystem::exists(table + ".bak"));
}

// A text table is edited in the memo and written back as it came, without
// a backup; the run then reads it like a workbook table.
TEST_F(TableEditorTest, ATextTableIsEditedInTheMemoAndUsedForARun) {
  const std::string table = folder_ / "list.TXT";
  fixtures::WriteBytes(table, "cat\tpuppy\r\n");
  SetTable(table);
  std::unique_ptr<BoxAnswer> question;
  WhenReady edit(EditorShowing, [&] {
    EXPECT_TRUE(EditorControl<vcl::TOleContainer>("ExcelContainer")->isHidden());
    EXPECT_FALSE(EditorControl<QPlainTextEdit>("mmTextContainer")->isHidden());
    EXPECT_EQ(EditorControl<QPlainTextEdit>("mmTextContainer")->toPlainText(), "cat\tpuppy");
    DocForm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(DocForm));
    EditorControl<QPlainTextEdit>("mmTextContainer")->setFocus();
    EditorControl<QPlainTextEdit>("mmTextContainer")->moveCursor(QTextCursor::End);
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Backspace);
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Backspace);
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Backspace);
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Backspace);
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Backspace);
    QTest::keyClicks(EditorControl<QPlainTextEdit>("mmTextContainer"), "dog");
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Return);
    QTest::keyClicks(EditorControl<QPlainTextEdit>("mmTextContainer"), "sat");
    QTest::keyClick(EditorControl<QPlainTextEdit>("mmTextContainer"), Qt::Key_Tab);
    QTest::keyClicks(EditorControl<QPlainTextEdit>("mmTextContainer"), "stood");
    EXPECT_TRUE(SaveScreenshot(*DocForm, "table-editor-text"));
    question = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(edit.Done() && question->Answered());
  EXPECT_EQ(question->Text(), "Do you want to save the changes you made to 'list'?");
  EXPECT_EQ(fixtures::ReadBytes(table), "cat\tdog\r\nsat\tstood\r\n");
  EXPECT_FALSE(std::filesystem::exists(table + ".bak"));

  const std::string document = CopyOf(engine_testing::Fixture("doc_formats.xlsx"), "doc.xlsx");
  Host({HostFile{folder_.Path(), "doc.xlsx"}});
  Click(MainControl<QPushButton>("btnStart"));
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Status(), "Operation completed!");
  const std::vector<std::string> facts = engine_testing::OpenpyxlFacts(document);
  EXPECT_EQ(Fact(facts, "cell Sheet!A2 "), "s 'the dog stood'");
}

struct FaultCase {
  const char* Name;
  std::string Table;
  int Row;
  int Col;
  std::int32_t Step;
  const char* Explanation;
  // Failures put into the run's application, for faults a workbook cannot hold.
  const char* Faults = nullptr;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.Name; }

class FaultyTable : public TableEditorTest, public ::testing::WithParamInterface<FaultCase> {};

// After a failed check the editor opens on the faulty cell, makes it current
// and selected, and explains the fault by the reader's step.
TEST_P(FaultyTable, OpensOnTheCellWithItsExplanation) {
  const FaultCase& c = GetParam();
  if (c.Faults != nullptr) InstallFaultProxy(c.Faults);
  SetTable(CopyOf(c.Table, "table.xlsx"));
  CopyOf(engine_testing::Fixture("doc_a1.xlsx"), "doc.xlsx");
  Host({HostFile{folder_.Path(), "doc.xlsx"}});
  BoxAnswer explanation(QMessageBox::Ok, std::string("table-editor-explanation-") + c.Name);
  std::unique_ptr<BoxAnswer> question;
  std::size_t logWhenShown = 0;
  WhenReady look([&] { return EditorShowing() && explanation.Answered(); }, [&] {
    logWhenShown = log_.size();
    EXPECT_EQ(DocForm->FErrorKind, c.Step);
    EXPECT_EQ(CurrentCell(), std::make_pair(c.Row, c.Col));
    const QModelIndexList selected = Grid()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front(), Grid()->currentIndex());
    EXPECT_EQ(Grid()->columnViewportPosition(0), 0) << "the columns before the cell stay in sight";
    EXPECT_TRUE(SaveScreenshot(*DocForm, std::string("table-editor-faulty-") + c.Name));
    question = CloseEditor(QMessageBox::No);
  });
  Click(MainControl<QPushButton>("btnStart"));
  ASSERT_TRUE(RunEnded());
  ASSERT_TRUE(look.Done());
  EXPECT_EQ(explanation.Text(), std::string(c.Explanation) + "\nPlease apply formatting for the whole cell.");
  EXPECT_EQ(explanation.Title(), "Translation table");
  EXPECT_EQ(explanation.Icon(), QMessageBox::Information);
  // The host heard of the failed check before the editor opened.
  ASSERT_GT(logWhenShown, 0u);
  EXPECT_EQ(log_[logWhenShown - 1], "host: notice 4");
  EXPECT_TRUE(MainControl<QPushButton>("btnStart")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    TableEditor, FaultyTable,
    ::testing::Values(
        FaultCase{"Fill", engine_testing::Fixture("table_two_rows.xlsx"), 2, 2, 63,
                  "Text in cell in different colors.", "fail:Interior.Color@2,2"},
        FaultCase{"Colours", engine_testing::Fixture("table_mixed_color.xlsx"), 2, 1, 64,
                  "Text in cell in different colors."},
        FaultCase{"Sizes", engine_testing::Fixture("table_mixed_size.xlsx"), 1, 2, 65,
                  "Size of the text is different in cell."},
        FaultCase{"Underline", engine_testing::Fixture("table_mixed_underline.xlsx"), 3, 2, 66,
                  "Underline style is not set for the whole text in the cell."},
        FaultCase{"UnreadableValue", EditorFixture("table_malformed_number.xlsx"), 2, 1, 60,
                  "Please correct text in the cell"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Minimising the editor minimises the main window and the host; restoring
// the main window brings the editor back with what it held, and the
// opening's first showing is not repeated.
TEST_F(TableEditorTest, MinimiseAndRestoreKeepTheUnsavedTable) {
  WhenReady minimise(EditorShowing, [&] {
    TypeInto(1, 1, "unsaved");
    DocForm->showMinimized();
  });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(minimise.Done());
  EXPECT_FALSE(DocForm->isVisible());
  EXPECT_TRUE(DocForm->FOpened);
  ASSERT_TRUE(RunEventsUntil([&] { return window_->isMinimized(); }));
  EXPECT_NE(std::find(log_.begin(), log_.end(), "host main: command 0xF020 0"), log_.end());
  EXPECT_TRUE(std::filesystem::is_empty(temp_));

  std::unique_ptr<BoxAnswer> question;
  WhenReady back(EditorShowing, [&] {
    EXPECT_EQ(SheetText(1, 1), "unsaved");
    EXPECT_EQ(SheetText(1, 2), "word");
    EXPECT_EQ(CurrentCell(), std::make_pair(2, 1)) << "where the user left it";
    question = CloseEditor(QMessageBox::Yes);
  });
  window_->showNormal();
  ASSERT_TRUE(RunEventsUntil([&] { return back.Done() && !EditorShowing(); }));
  EXPECT_NE(std::find(log_.begin(), log_.end(), "host main: command 0xF120 0"), log_.end());
  const std::string saved = temp_ + "/Translation_Table1.xls";
  EXPECT_EQ(TablePath(), saved);
  EXPECT_EQ(EngineRows(saved).front(), std::make_pair(std::string("unsaved"), std::string("word")));
  EXPECT_FALSE(DocForm->FOpened);
}

// A save that fails neither loses the edits nor leaves the table only in
// its backup: the failure is shown and the window stays open.
TEST_F(TableEditorTest, AWorkbookThatWillNotSaveKeepsTheTableAndTheEdits) {
  InstallSheetFaultProxy("fail:Sheet.SaveAs");
  const std::string table = CopyOf(engine_testing::Fixture("table_two_rows.xlsx"), "table.xls");
  const std::string before = fixtures::ReadBytes(table);
  fixtures::WriteBytes(table + ".bak", "an older backup");
  SetTable(table);
  std::unique_ptr<BoxAnswer> question;
  std::unique_ptr<BoxAnswer> failure;
  WhenReady edit(EditorShowing, [&] {
    TypeInto(1, 1, "CAT");
    failure = std::make_unique<BoxAnswer>(QMessageBox::Ok);
    question = CloseEditor(QMessageBox::Yes);
    EXPECT_TRUE(failure->Answered());
    EXPECT_TRUE(DocForm->isVisible());
    EXPECT_TRUE(DocForm->FOpened);
    EXPECT_EQ(SheetText(1, 1), "CAT");
    EXPECT_EQ(fixtures::ReadBytes(table), before) << "the table is back under its name";
    question = CloseEditor(QMessageBox::No);
  });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(edit.Done() && question->Answered());
  EXPECT_NE(failure->Text().find("injected failure of Sheet.SaveAs"), std::string::npos) << failure->Text();
  EXPECT_EQ(failure->Title(), "Translation table");
  EXPECT_EQ(fixtures::ReadBytes(table), before);
  EXPECT_FALSE(DocForm->FOpened);
}

TEST_F(TableEditorTest, ANewTableWhereTheTemporaryFolderIsGoneIsNotLostUnseen) {
  ScopedVariable gone("TMPDIR", folder_ / "gone");
  std::unique_ptr<BoxAnswer> question;
  std::unique_ptr<BoxAnswer> failure;
  WhenReady close(EditorShowing, [&] {
    failure = std::make_unique<BoxAnswer>(QMessageBox::Ok);
    question = CloseEditor(QMessageBox::Yes);
    EXPECT_TRUE(failure->Answered());
    EXPECT_TRUE(DocForm->isVisible());
    EXPECT_EQ(SheetText(3, 2), "April");
    question = CloseEditor(QMessageBox::No);
  });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(close.Done() && question->Answered());
  EXPECT_EQ(question->Text(), "Do you want to save the changes you made to 'Translation_Table1'?");
  EXPECT_TRUE(TablePath().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone"));
}

TEST_F(TableEditorTest, ATextTableThatCannotBeWrittenKeepsTheMemo) {
  const std::string table = folder_ / "list.txt";
  fixtures::WriteBytes(table, "cat\tdog\n");
  std::filesystem::permissions(table, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  SetTable(table);
  std::unique_ptr<BoxAnswer> question;
  std::unique_ptr<BoxAnswer> failure;
  WhenReady edit(EditorShowing, [&] {
    EditorControl<QPlainTextEdit>("mmTextContainer")->appendPlainText("bird\tfish");
    failure = std::make_unique<BoxAnswer>(QMessageBox::Ok);
    question = CloseEditor(QMessageBox::Yes);
    EXPECT_TRUE(failure->Answered());
    EXPECT_TRUE(DocForm->isVisible());
    EXPECT_EQ(EditorControl<QPlainTextEdit>("mmTextContainer")->toPlainText(), "cat\tdog\nbird\tfish");
    question = CloseEditor(QMessageBox::No);
  });
  Click(MainControl<QPushButton>("btnEdit"));
  ASSERT_TRUE(edit.Done() && question->Answered());
  EXPECT_NE(failure->Text().find("cannot be saved"), std::string::npos) << failure->Text();
  EXPECT_EQ(fixtures::ReadBytes(table), "cat\tdog\n");
}

// What a user does from the main window, from a new table to a run that
// succeeds again after the table was broken and mended in the editor.
TEST_F(TableEditorTest, ATableMadeBrokenAndMendedInTheEditorServesItsRuns) {
  // A new table: its first row typed over the sample, saved.
  std::unique_ptr<BoxAnswer> question;
  WhenReady write(EditorShowing, [&] {
    TypeInto(1, 1, "cat");
    TypeInto(1, 2, "dog");
    question = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnNew"));
  ASSERT_TRUE(write.Done() && question->Answered());
  const std::string table = temp_ + "/Translation_Table1.xls";
  ASSERT_EQ(TablePath(), table);

  // A run over a workbook with the new table.
  const std::string first = CopyOf(engine_testing::Fixture("doc_a1.xlsx"), "first.xlsx");
  Host({HostFile{folder_.Path(), "first.xlsx"}});
  Click(MainControl<QPushButton>("btnStart"));
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Status(), "Operation completed!");
  EXPECT_EQ(Fact(engine_testing::OpenpyxlFacts(first), "cell Sheet!A1 "), "s 'dog'");
  CloseMainWindow();

  // Elsewhere, the first character of "dog" turns red.
  {
    const ole::Variant application = ole::CreateOleObject("Excel.Application");
    const ole::Variant workbook = application.Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(table)});
    const ole::Variant cell = workbook.Get("Worksheets").Get("Item", {ole::Variant(std::int32_t{1})}).Get("Cells").Get(
        "Item", {ole::Variant(std::int32_t{1}), ole::Variant(std::int32_t{2})});
    cell.Get("Characters", {ole::Variant(std::int32_t{1}), ole::Variant(std::int32_t{1})})
        .Get("Font")
        .Put("Color", ole::Variant(std::int32_t{255}));
    workbook.Call("SaveCopyAs", {ole::Variant::FromAnsi(table)});
    workbook.Call("Close", {ole::Variant(false)});
    application.Call("Quit");
  }
  const std::string broken = fixtures::ReadBytes(table);

  // The plug-in opened again: the check fails, the editor shows the cell
  // and why, and the user gives the whole cell one colour.
  OpenMainWindow();
  ASSERT_EQ(TablePath(), table);
  const std::string second = CopyOf(engine_testing::Fixture("doc_a1.xlsx"), "second.xlsx");
  // The failed check asks the host for no file; the run after it does.
  Host({HostFile{folder_.Path(), "second.xlsx"}});
  BoxAnswer explanation(QMessageBox::Ok);
  std::unique_ptr<WhenReady> colour;
  WhenReady mend([&] { return EditorShowing() && explanation.Answered(); }, [&] {
    EXPECT_EQ(CurrentCell(), std::make_pair(1, 2));
    EXPECT_TRUE(SheetCell(1, 2).Get("Font").Get("Color").IsNull());
    colour = std::make_unique<WhenReady>(
        [] { return qobject_cast<QColorDialog*>(QApplication::activeModalWidget()) != nullptr; }, [] {
          auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
          dialog->setCurrentColor(QColor(0, 0, 0));
          dialog->accept();
        });
    QAction* fontColour = nullptr;
    for (QAction* menu : EditorControl<QMenuBar>("MainMenu")->actions()) {
      if (menu->text() != "F&ormat") continue;
      for (QAction* command : menu->menu()->actions()) {
        if (command->text() == "Font &Color...") fontColour = command;
      }
    }
    ASSERT_NE(fontColour, nullptr);
    fontColour->trigger();
    EXPECT_EQ(SheetCell(1, 2).Get("Font").Get("Color").ToInt32(), 0);
    EXPECT_TRUE(SaveScreenshot(*DocForm, "table-editor-mended"));
    question = CloseEditor(QMessageBox::Yes);
  });
  Click(MainControl<QPushButton>("btnStart"));
  ASSERT_TRUE(RunEnded());
  ASSERT_TRUE(mend.Done() && colour && colour->Done());
  EXPECT_EQ(explanation.Text(), "Text in cell in different colors.\nPlease apply formatting for the whole cell.");
  EXPECT_EQ(Status(), "Will choose an Excel file with table and press to the start button");
  EXPECT_EQ(fixtures::ReadBytes(table + ".bak"), broken);
  EXPECT_EQ(Fact(engine_testing::OpenpyxlFacts(second), "cell Sheet!A1 "), "s 'cat'");

  // Start again: the mended table serves the run.
  ASSERT_TRUE(MainControl<QPushButton>("btnStart")->isEnabled());
  Click(MainControl<QPushButton>("btnStart"));
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Status(), "Operation completed!");
  EXPECT_EQ(Fact(engine_testing::OpenpyxlFacts(second), "cell Sheet!A1 "), "s 'dog'");
}

TEST(TableEditorRules, StripExtension) {
  struct Case {
    const char* name;
    const char* stripped;
  };
  for (const Case& c : {Case{"archive.tar.xls", "archive.tar"}, Case{".xls", ""}, Case{"table", "table"},
                        Case{"Translation_Table1.xls", "Translation_Table1"}, Case{"", ""}}) {
    EXPECT_EQ(StripExtension(c.name), c.stripped) << c.name;
  }
  EXPECT_EQ(ExtractFileName("/tmp/dir.d/list.TXT"), "list.TXT");
  EXPECT_TRUE(IsTextTable("/tmp/list.TXT"));
  EXPECT_FALSE(IsTextTable("/tmp/list.txt/table.xls"));
  EXPECT_FALSE(IsTextTable("/tmp/txt"));
}

TEST(TableEditorRules, EveryExplanationEndsWithTheRequestOnALineOfItsOwn) {
  RegisterEditorTexts();
  const std::string request = "\rPlease apply formatting for the whole cell.";
  EXPECT_EQ(CellErrorMessage(63), "Text in cell in different colors." + request);
  EXPECT_EQ(CellErrorMessage(64), CellErrorMessage(63));
  EXPECT_EQ(CellErrorMessage(65), "Size of the text is different in cell." + request);
  EXPECT_EQ(CellErrorMessage(66), "Underline style is not set for the whole text in the cell." + request);
  for (const std::int32_t other : {0, 60, 61, 62, 67, 68}) {
    EXPECT_EQ(CellErrorMessage(other), "Please correct text in the cell" + request) << other;
  }
  EXPECT_EQ(SaveQuestion("/tables/archive.tar.xls"), "Do you want to save the changes you made to 'archive.tar'?");
}

}  // namespace
