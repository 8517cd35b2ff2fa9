// The main window, driven as a user drives it: clicks and keys, message
// boxes answered by code, a host answering through the real message layer,
// real workbooks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "FakeHost.h"
#include "GridCellPainter.h"
#include "TestNames.h"
#include "TfrmOptions.h"
#include "ViReplacer.h"
#include "ViReplacerLogic.h"
#include "WindowTestSupport.h"
#include "automation/ServerRegistration.h"
#include "rplOptions.h"
#include "system/NumberFormat.h"
#include "tables.h"
#include "translator.h"
#include "vcl/TIniFile.h"
#include "vcl/TStringGrid.h"

namespace {

using engine_testing::Fixture;
using engine_testing::ScopedVariable;
using window_testing::MessageBoxAnswer;
using window_testing::RunEventsUntil;
using window_testing::SaveScreenshot;
using worker_testing::FakeHost;
using worker_testing::FakeHostMainWindow;
using worker_testing::HostFile;
using worker_testing::Log;

// Converts a Qt string to a UTF-8 std::string, so that expectations can be written as plain string
// literals and compared with gtest's EXPECT_EQ.
std::string Utf8(const QString& text) { return text.toStdString(); }

// Fixture that drives one TViewReplacer per test. It builds the window on a settings file inside
// the test folder, puts a recording xdg-open script first on PATH, and replaces the editor and
// sound hooks with entries in log_. Tests can then compare the user-visible side effects as one
// ordered list of strings.
class MainWindowTest : public engine_testing::SpreadsheetTest {
 protected:
  // Resets the globals the window reads, namely the settings file, run options, search word and
  // sound choice, so a value set by one test does not leak into the next.
  MainWindowTest() {
    SettingsFileName = folder_ / "ovt.ini";
    SetRunOptions({0, "[N].[E]"});
    SearchControlWord = 0;
    NeedToPlaySound = false;
    SoundFile.clear();
    // The bin folder holds the fake xdg-open, which is found first because path_ puts this folder
    // ahead of /usr/bin and /bin.
    std::filesystem::create_directories(folder_ / "bin");
    // xdg-open of the test's own, which writes what it was given.
    fixtures::WriteBytes(folder_ / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$RECORD_FILE\"\n");
    // Without the execute bit the shell would skip the script, and help would reach no recorder.
    std::filesystem::permissions(folder_ / "bin/xdg-open", std::filesystem::perms::owner_all);
    // Editor calls become entries such as "editor mode 2 kind 64 cell 2,1". The cell part appears
    // only when a cell is passed, so calls from New and Edit log just mode and kind.
    SetTableEditorOpener([this](TTableEditorMode mode, const TTableCell* cell, std::int32_t kind) {
      std::string entry = "editor mode " + std::to_string(mode) + " kind " + std::to_string(kind);
      if (cell != nullptr) entry += " cell " + std::to_string(cell->Row) + "," + std::to_string(cell->Col);
      log_.push_back(entry);
    });
    // An empty file name still logs "sound ", which is how tests see the beep that replaces a
    // missing wave file.
    SetEndSoundPlayer([this](const std::string& file) { log_.push_back("sound " + file); });
    // Minimise and restore commands are forwarded to this handle, so they show up in log_ as "host
    // main: command ..." entries.
    window_.FHostMainWnd = hostMain_.Handle();
  }
  // The hooks capture this, so they are cleared before the fixture's members go away. Otherwise a
  // later call through them would write into a destroyed log_.
  ~MainWindowTest() override {
    SetTableEditorOpener({});
    SetEndSoundPlayer({});
    ReleaseSettingsFileName();
  }

  // What StartPlugin does before the window is shown, then the showing.
  void Open() {
    // The texts come first, because InitView and LoadSettings fill controls whose captions come
    // from them. Showing the window last matches the start-up order of the real program.
    window_.SetDefaultTexts(300);
    window_.InitView();
    window_.LoadSettings();
    window_.show();
  }
  // Each call replaces the previous host with a fresh one that writes to the same log_. The
  // window's notify handle is pointed at it, so requests for the next file go to this host.
  FakeHost& Host(std::vector<HostFile> files) {
    host_ = std::make_unique<FakeHost>(log_, std::move(files));
    window_.FHostNotifyWnd = host_->Handle();
    return *host_;
  }
  // Every host file entry lives in the test's own folder.
  HostFile Entry(const std::string& name) const { return HostFile{folder_.Path(), name}; }
  // The path is typed key by key after clearing, so the text-change handlers that enable Start and
  // Edit run just as they would for a user.
  void SetTable(const std::string& path) {
    Find<QLineEdit>("edTranslationTable")->clear();
    QTest::keyClicks(Find<QLineEdit>("edTranslationTable"), QString::fromStdString(path));
  }
  // Pumps events until a worker exists and reports Finished. It returns RunEventsUntil's result,
  // so a run that never ends fails the ASSERT instead of hanging the test.
  bool RunEnded() {
    return RunEventsUntil([this] { return window_.FReplacer && window_.FReplacer->Finished(); });
  }
  // A control of the window by its name in the form.
  template <typename T>
  T* Find(const char* name) const {
    auto* control = dynamic_cast<T*>(window_.findChild<QWidget*>(QLatin1String(name)));
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return control;
  }
  std::string Status() const { return Utf8(Find<QLabel>("pnlFilesComment")->text()); }
  // A status counts as red only when the label's WindowText colour is exactly Qt::red.
  bool StatusIsRed() const { return Find<QLabel>("pnlFilesComment")->palette().color(QPalette::WindowText) == QColor(Qt::red); }
  // The order is Start, New, Edit; tests compare against three-element vectors in this order.
  std::vector<bool> RunButtons() const {
    return {Find<QPushButton>("btnStart")->isEnabled(), Find<QPushButton>("btnNew")->isEnabled(), Find<QPushButton>("btnEdit")->isEnabled()};
  }
  // sgInfo has six columns: name, size before, size after, changed size, amount and status.
  std::vector<std::string> InfoRow(int row) const {
    std::vector<std::string> cells;
    for (int col = 0; col < 6; ++col) cells.push_back(Find<vcl::TStringGrid>("sgInfo")->Cell(col, row));
    return cells;
  }
  // sgStatus has five columns: the row caption followed by the four totals.
  std::vector<std::string> StatusRow(int row) const {
    std::vector<std::string> cells;
    for (int col = 0; col < 5; ++col) cells.push_back(Find<vcl::TStringGrid>("sgStatus")->Cell(col, row));
    return cells;
  }

  // argc and argv are static members because QApplication keeps references to them for its whole
  // lifetime.
  static inline int argc = 1;
  static inline char program[] = "main_window_test";
  static inline char* argv[] = {program, nullptr};
  // app_ is declared before every widget, so it is built before them and destroyed after them.
  QApplication app_{argc, argv};
  // The fake xdg-open appends each argument it receives as a line to this file.
  ScopedVariable record_{"RECORD_FILE", folder_ / "record"};
  ScopedVariable path_{"PATH", folder_ / "bin" + ":/usr/bin:/bin"};
  // log_ comes before every object that writes to it, so it outlives them all.
  Log log_;
  FakeHostMainWindow hostMain_{log_};
  std::unique_ptr<FakeHost> host_;
  TViewReplacer window_;
};

// One-byte suffixes that the status cells carry after their text; the expectations append them to
// "successful" and the failure texts.
const std::string kRed(1, '\x01');
const std::string kGreen(1, '\x02');

// Expected geometry of a named control, given in its parent's coordinates.
struct Place {
  const char* Name;
  int X, Y, W, H;
};

TEST_F(MainWindowTest, EveryControlSitsAtItsPlaceWithItsCaption) {
  Open();
  // The window's design size, 582 by 450; every place below assumes it.
  ASSERT_EQ(window_.size(), QSize(582, 450));
  const std::vector<Place> places = {
      {"gbTranslationTable", 0, 0, 582, 75}, {"edTranslationTable", 10, 16, 467, 21},
      {"btnLoad", 485, 15, 88, 24},          {"btnNew", 10, 44, 88, 24},
      {"btnEdit", 106, 44, 88, 24},          {"gbParameters", 0, 75, 582, 70},
      {"cmbSearchIn", 10, 38, 111, 21},      {"chkCaseSensitive", 138, 20, 119, 17},
      {"chkWholeWord", 265, 20, 136, 17},    {"chkWholeCell", 138, 44, 119, 17},
      {"chkJustFind", 265, 44, 264, 17},     {"btnOptions", 439, 13, 134, 25},
      {"pnlFilesComment", 0, 393, 582, 25},  {"pnlBtn", 0, 418, 582, 32},
      {"btnStart", 8, 5, 100, 26},           {"btnCancel", 120, 5, 100, 26},
      {"btnHelp", 232, 5, 100, 26},
  };
  // ASSERT stops on a missing control, while EXPECT reports every misplaced one with its name.
  for (const Place& place : places) {
    auto* control = window_.findChild<QWidget*>(place.Name);
    ASSERT_NE(control, nullptr) << place.Name;
    EXPECT_EQ(control->geometry(), QRect(place.X, place.Y, place.W, place.H)) << place.Name;
  }
  EXPECT_EQ(Find<QLabel>("Label1")->pos(), QPoint(10, 20));
  EXPECT_EQ(Find<QLabel>("lblWordInfo")->pos(), QPoint(344, 16));
  EXPECT_EQ(Find<QGroupBox>("gbStatistics")->geometry(), QRect(0, 145, 582, 248));
  EXPECT_EQ(Find<vcl::TStringGrid>("sgStatus")->height(), 100);
  // sgInfo ends exactly where sgStatus begins, with no gap between the two grids.
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->geometry().bottom() + 1, Find<vcl::TStringGrid>("sgStatus")->y());

  EXPECT_EQ(Utf8(window_.windowTitle()), "Fennick for MS Excel V2.5");
  EXPECT_EQ(Utf8(Find<QPushButton>("btnStart")->text()), "&Start Replace");
  EXPECT_EQ(Utf8(Find<QCheckBox>("chkCaseSensitive")->text()), "Cas&e sensitive");
  EXPECT_EQ(Utf8(Find<QGroupBox>("gbTranslationTable")->title()), "Translation &Table:");
  EXPECT_EQ(Utf8(Find<QComboBox>("cmbSearchIn")->itemText(2)), "Hyperlinks");
  EXPECT_EQ(Status(), "Will choose an Excel file with table and press to the start button");
  EXPECT_TRUE(Find<QGroupBox>("gbParameters")->font().bold());
  EXPECT_FALSE(Find<QCheckBox>("chkWholeWord")->font().bold());
  EXPECT_TRUE(Find<QLabel>("pnlFilesComment")->font().bold());
  // The spreadsheet registered for the tests is version 16.
  EXPECT_EQ(Utf8(Find<QLabel>("lblWordInfo")->text()), "The latest version of MS Excel was detected!");
  EXPECT_EQ(window_.focusWidget(), Find<QPushButton>("btnLoad"));
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->Tag, 1);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgStatus")->Tag, 2);

  // Tab order, from the path on.
  const std::vector<std::string> order = {"edTranslationTable", "btnLoad", "btnNew", "btnEdit",
                                          "cmbSearchIn", "chkCaseSensitive", "chkWholeWord",
                                          "btnOptions", "chkWholeCell", "chkJustFind", "sgInfo",
                                          "btnStart", "btnCancel", "btnHelp"};
  // The walk starts at the path field and follows Qt's focus chain, collecting one name per visit.
  QWidget* widget = Find<QLineEdit>("edTranslationTable");
  std::vector<std::string> seen;
  for (std::size_t k = 0; k < order.size(); ++k) {
    seen.push_back(Utf8(widget->objectName()));
    // Widgets that take no Tab focus are skipped, and so are Qt's internal children named
    // "qt_...". What remains is the order a user reaches by pressing Tab.
    do {
      widget = widget->nextInFocusChain();
    } while ((widget->focusPolicy() & Qt::TabFocus) == 0 || widget->objectName().startsWith("qt_"));
  }
  EXPECT_EQ(seen, order);

  // Captions, labels and headers of the grids.
  EXPECT_EQ(InfoRow(0), (std::vector<std::string>{"Name", "Size before", "Size after", "Changed size",
                                                  "Amount", "Status"}));
  // Row 0 of sgStatus is the header row, and its first cell is blank.
  EXPECT_EQ(StatusRow(0), (std::vector<std::string>{"", "Number of files", "Size before", "Size after",
                                                    "Changed size"}));
  // Before any run the failed row shows "---" for its sizes while the other totals stay blank.
  EXPECT_EQ(StatusRow(4), (std::vector<std::string>{"All failed", "", "---", "---", "---"}));
  EXPECT_EQ(StatusRow(1), (std::vector<std::string>{"All files", "", "", "", ""}));
  EXPECT_EQ(Find<vcl::TStringGrid>("sgStatus")->ColWidth(0), 110);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgStatus")->ColWidth(1), 150);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->ColWidth(5), 75);
}

TEST_F(MainWindowTest, ButtonsCarryTheirPictures) {
  Open();
  for (QPushButton* button : {Find<QPushButton>("btnLoad"), Find<QPushButton>("btnOptions"), Find<QPushButton>("btnStart"), Find<QPushButton>("btnCancel"), Find<QPushButton>("btnHelp")}) {
    EXPECT_FALSE(button->icon().isNull()) << Utf8(button->objectName());
  }
  // New is the only one of these buttons without a picture.
  EXPECT_TRUE(Find<QPushButton>("btnNew")->icon().isNull());
  // Start's disabled image must differ from its normal one, so a greyed-out Start looks different
  // from an active one.
  const QImage normal = Find<QPushButton>("btnStart")->icon().pixmap(16, QIcon::Normal).toImage();
  const QImage disabled = Find<QPushButton>("btnStart")->icon().pixmap(16, QIcon::Disabled).toImage();
  EXPECT_NE(normal, disabled);
}

TEST_F(MainWindowTest, StartAndEditFollowThePathAndAMissingTableIsReported) {
  Open();
  // With an empty path only New is enabled.
  EXPECT_EQ(RunButtons(), (std::vector<bool>{false, true, false}));
  SetTable(folder_ / "missing.xlsx");
  // Any non-empty text enables Start and Edit; whether the file exists is checked only when Start
  // is pressed.
  EXPECT_EQ(RunButtons(), (std::vector<bool>{true, true, true}));
  // Answers the next message box with Ok and records its text, title and icon.
  MessageBoxAnswer answer(QMessageBox::Ok);
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(answer.Text(), "Translation table does not exist!");
  EXPECT_EQ(answer.Title(), "Fennick for MS Excel V2.5");
  EXPECT_EQ(answer.Icon(), QMessageBox::Critical);
  // After the error, focus goes to Browse so the user can pick another table. No worker is
  // created.
  EXPECT_EQ(window_.focusWidget(), Find<QPushButton>("btnLoad"));
  EXPECT_EQ(window_.FReplacer, nullptr);
}

TEST_F(MainWindowTest, CompletedRunFillsTheGridsAndTheTotals) {
  // changed.xlsx comes from a source with words the basic table replaces, which gives one
  // successful file with a .bak copy of its old content.
  const std::string changed = Copy("doc_words.xlsx", "changed.xlsx");
  Copy("doc_grow.xlsx", "same.xlsx");
  Copy("doc_a1.xlsx", "held.xlsx");
  fixtures::WriteBytes(folder_ / "notes.csv", "cat,dog\n");
  // A folder named like a workbook is handed over by the host but gets no row and no result.
  std::filesystem::create_directory(folder_ / "folder.xlsx");
  // Opened with share mode 0 for the rest of the test, so the run can neither measure nor change
  // held.xlsx.
  const fixtures::FileHolder holder(folder_ / "held.xlsx", win::GENERIC_READ, 0);
  FakeHost& host = Host({Entry("changed.xlsx"), Entry("folder.xlsx"), Entry("same.xlsx"),
                         Entry("missing.xlsx"), Entry("notes.csv"), Entry("held.xlsx")});
  Open();
  // The sound is requested but its file does not exist.
  NeedToPlaySound = true;
  SoundFile = folder_ / "no-such.wav";
  SetTable(Fixture("table_basic.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  // The first status appears during the click itself, before any event runs.
  EXPECT_EQ(Status(), "Checking the translation table...");
  ASSERT_TRUE(RunEnded());

  // Reads actual sizes from disk so the expectations do not depend on how the workbook is written.
  const auto size = [&](const std::string& name) {
    return static_cast<std::int64_t>(std::filesystem::file_size(folder_ / name));
  };
  // The grid's number format, used for every size the grids show.
  const auto digits = [](std::int64_t value) { return FormatSizeDigits(value); };
  // The .bak file keeps the size from before the run, while changed.xlsx has the size after it.
  const std::int64_t before = size("changed.xlsx.bak");
  const std::int64_t after = size("changed.xlsx");
  // Six rows: the header plus five files, because folder.xlsx is skipped.
  ASSERT_EQ(Find<vcl::TStringGrid>("sgInfo")->RowCount(), 6);  // the folder has no row
  EXPECT_EQ(InfoRow(1), (std::vector<std::string>{changed, digits(before), digits(after),
                                                  digits(after - before), "12", "successful" + kGreen}));
  EXPECT_EQ(InfoRow(2), (std::vector<std::string>{folder_ / "same.xlsx", digits(size("same.xlsx")),
                                                  digits(size("same.xlsx")), "0", "0", "unchanged"}));
  // A file that does not exist gets "?" in every number column.
  EXPECT_EQ(InfoRow(3), (std::vector<std::string>{folder_ / "missing.xlsx", "?", "?", "?", "?",
                                                  "failed_1" + kRed}));
  EXPECT_EQ(InfoRow(4), (std::vector<std::string>{folder_ / "notes.csv", "8", "8", "0", "0",
                                                  "not supported" + kRed}));
  // A file another process holds without sharing cannot even be measured.
  EXPECT_EQ(InfoRow(5), (std::vector<std::string>{folder_ / "held.xlsx", "-1", "-1", "0", "0",
                                                  "protected from changes" + kRed}));
  // The selection follows the newest row.
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->Row(), 5);

  // The held file's sizes could not be read: its row shows -1, the totals
  // leave it out.
  const std::int64_t untouched = size("same.xlsx") + 8;
  // Five files in total: changed, same, missing, notes and held. Only the changed file makes the
  // size difference differ from 0.
  EXPECT_EQ(StatusRow(1), (std::vector<std::string>{"All files", "5", digits(before + untouched),
                                                    digits(after + untouched), digits(after - before)}));
  // Three unchanged files (same, notes and held), but only two of them contribute sizes.
  EXPECT_EQ(StatusRow(2), (std::vector<std::string>{"All unchanged", "3", digits(untouched), digits(untouched), "0"}));
  EXPECT_EQ(StatusRow(3), (std::vector<std::string>{"All successful", "1", digits(before), digits(after),
                                                    digits(after - before)}));
  EXPECT_EQ(StatusRow(4), (std::vector<std::string>{"All failed", "1", "---", "---", "---"}));

  EXPECT_EQ(Status(), "Operation completed!");
  EXPECT_FALSE(StatusIsRed());
  EXPECT_EQ(RunButtons(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(log_.back(), "sound ");  // the wave file is missing: the beep
  // The host gets five results, one per reported file except the folder.
  EXPECT_EQ(host.Results().size(), 5U);
  EXPECT_EQ(host.Results()[0].Flags, 0x52U);
  EXPECT_EQ(host.Results()[0].NewSize, after);
  EXPECT_TRUE(SaveScreenshot(window_, "main-window-completed"));

  // Once the run has finished, Escape closes the window without asking first.
  QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_Escape);
  EXPECT_FALSE(window_.isVisible());
}

// One way a run can fail before any file is processed, together with the status text it must end
// with.
struct EndCase {
  const char* What;
  const char* Faults;  // for the fault proxy, or empty
  // When this is set, the test folder itself is typed as the table path.
  bool TableIsAFolder;
  const char* Text;
};

class FailedRunTest : public MainWindowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FailedRunTest, EndsWithItsTextInRedAndOffersNoNewRun) {
  const EndCase& c = GetParam();
  // An empty Faults string leaves the spreadsheet unproxied; otherwise the proxy is given the
  // fault list.
  if (*c.Faults != 0) InstallFaultProxy(c.Faults);
  FakeHost& host = Host({Entry("a.xlsx")});
  Open();
  // A folder path gets past the existence check at Start but cannot be opened as a table.
  SetTable(c.TableIsAFolder ? folder_.Path() : Fixture("table_basic.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Status(), c.Text);
  EXPECT_TRUE(StatusIsRed());
  // Unlike a failed table check, these ends leave Start, New and Edit all disabled.
  EXPECT_EQ(RunButtons(), (std::vector<bool>{false, false, false}));
  // The run fails before asking the host for its first file.
  EXPECT_EQ(host.Requests(), 0);
  // close() returns true because, with the run over, no abort question blocks it.
  EXPECT_TRUE(window_.close());
}

// Each case is named after its What text via TestCaseName.
INSTANTIATE_TEST_SUITE_P(
    Ends, FailedRunTest,
    ::testing::Values(EndCase{"table is a folder", "", true, "Error during opening a Translation Table!"},
                      EndCase{"spreadsheet will not start", "refuse-instance:2", false,
                              "Error during launch MS Excel application!"}),
    [](const auto& param) { return TestCaseName(param.param.What); });

TEST_F(MainWindowTest, FailedTableCheckNotifiesTheHostThenOpensTheEditorThenSounds) {
  Host({Entry("a.xlsx")});
  Open();
  NeedToPlaySound = true;
  // This table does not pass the check, which sends the run down the notice-editor-sound path.
  SetTable(Fixture("table_mixed_color.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  // The order is fixed: first the host is told, then the editor opens on the cell the check found
  // (row 2, column 1), and only then the sound plays.
  EXPECT_EQ(log_, (Log{"host: notice 4", "editor mode 2 kind 64 cell 2,1", "sound "}));
  // The status returns to the initial prompt, not red, and the worker ends as rsCompleted rather
  // than failed.
  EXPECT_EQ(Status(), "Will choose an Excel file with table and press to the start button");
  EXPECT_FALSE(StatusIsRed());
  EXPECT_EQ(window_.FReplacer->FState, rsCompleted);
  // Start, New and Edit are re-enabled, so the user can correct the table and start again.
  EXPECT_EQ(RunButtons(), (std::vector<bool>{true, true, true}));

  // Start again: a fresh worker checks the table again.
  log_.clear();
  // Starting again builds a new worker, which repeats the whole check with the same three log
  // entries.
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(log_, (Log{"host: notice 4", "editor mode 2 kind 64 cell 2,1", "sound "}));

  // A change of the path finds only a finished worker: Start and Edit stay.
  QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_X);
  EXPECT_EQ(RunButtons(), (std::vector<bool>{true, true, true}));
}

TEST_F(MainWindowTest, AfterAFailedTableCheckAMendedTableRunsFromBrowse) {
  const std::string changed = Copy("doc_words.xlsx", "a.xlsx");
  FakeHost& host = Host({Entry("a.xlsx")});
  Open();
  SetTable(Fixture("table_mixed_color.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  // The failed check made no request for files.
  ASSERT_EQ(host.Requests(), 0);

  // Clearing the path disables Start and Edit again, exactly as at start-up.
  Find<QLineEdit>("edTranslationTable")->clear();
  EXPECT_EQ(RunButtons(), (std::vector<bool>{false, true, false}));
  // Stands in for the modal open dialog: it reports the basic table as chosen and returns true, as
  // if the user had pressed Open.
  TOpenDialog::SetExecutor([&](TOpenDialog& dialog) {
    dialog.FileName = QString::fromStdString(Fixture("table_basic.xlsx"));
    return true;
  });
  QTest::mouseClick(Find<QPushButton>("btnLoad"), Qt::LeftButton);
  // Reset right after the click so later browses do not reach this lambda.
  TOpenDialog::SetExecutor({});
  EXPECT_EQ(RunButtons(), (std::vector<bool>{true, true, true}));

  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(Status(), "Operation completed!");
  // The mended table processes the host's file in a normal successful run.
  EXPECT_EQ(InfoRow(1)[0], changed);
  EXPECT_EQ(InfoRow(1)[5], "successful" + kGreen);
  ASSERT_EQ(host.Results().size(), 1U);
  EXPECT_EQ(host.Results()[0].Flags, 0x52U);
}

// A desktop whose numbers have a decimal comma: the run converts the same
// number the same way in every file, before its first size is written as
// well as after.
TEST_F(MainWindowTest, DecimalCommaDesktopTreatsEveryFileOfARunAlike) {
  // Builds a workbook whose A1 holds the number 1.5, and a table with two source texts for it:
  // "1,5" mapped to "comma" and "1.5" mapped to "point".
  const std::string script =
      "import sys, openpyxl\n"
      "book = openpyxl.Workbook(); book.active['A1'] = 1.5; book.save(sys.argv[1] + '/number.xlsx')\n"
      "table = openpyxl.Workbook(); sheet = table.active\n"
      "sheet['A1'] = '1,5'; sheet['B1'] = 'comma'; sheet['A2'] = '1.5'; sheet['B2'] = 'point'\n"
      "table.save(sys.argv[1] + '/numbers-table.xlsx')\n";
  fixtures::WriteBytes(folder_ / "make.py", script);
  // Needs python3 with openpyxl; a non-zero exit stops the test before any run.
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + (folder_ / "make.py") + "' '" + folder_.Path() + "'").c_str()), 0);
  std::vector<HostFile> files;
  // Three identical copies, so any difference between their results comes from the order in which
  // the run handled them.
  for (const char* name : {"one.xlsx", "two.xlsx", "three.xlsx"}) {
    std::filesystem::copy_file(folder_ / "number.xlsx", folder_ / name);
    files.push_back(Entry(name));
  }
  FakeHost& host = Host(files);
  // As the library finds them on such a desktop when it is loaded.
  win::SetNumberFormat({u',', u'.'});
  Open();
  SetTable(folder_ / "numbers-table.xlsx");
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEnded());
  ASSERT_EQ(host.Results().size(), 3U);

  std::vector<std::string> cells;
  for (const char* name : {"one.xlsx", "two.xlsx", "three.xlsx"}) {
    // Reads each file's A1 back through openpyxl as one fact line.
    cells.push_back(engine_testing::Fact(fixtures::OpenpyxlFacts(folder_ / name), "cell Sheet!A1 "));
  }
  // "s 'point'" is a string cell holding "point": the 1.5 in the first file matched the "1.5" row
  // of the table.
  EXPECT_EQ(cells[0], "s 'point'");
  // The second and third files must give the same answer as the first.
  EXPECT_EQ(cells[1], cells[0]);
  EXPECT_EQ(cells[2], cells[0]);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(InfoRow(row)[5], "successful" + kGreen) << row;
  // The grid's own sizes keep their blanks.
  EXPECT_EQ(FormatSizeDigits(1234), "1 234");
}

// Enter presses the button that has the focus, as on the desktop.
TEST_F(MainWindowTest, EnterPressesTheFocusedButton) {
  Open();
  SetTable(folder_ / "missing.xlsx");
  std::vector<std::string> seen;
  // Records that Browse ran and returns false, as a cancelled dialog would.
  TOpenDialog::SetExecutor([&](TOpenDialog&) {
    seen.push_back("browse");
    return false;
  });
  struct EnterCase {
    QPushButton* Button;
    std::function<bool()> Pressed;
  };
  // The help file expected beside the test binary, found through /proc/self/exe.
  const std::string help = [] {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return self.substr(0, self.rfind('/')) + "/Fennick_Excel.chm";
  }();
  // The file is created only when it does not exist, and is then removed at the end, so a help
  // file made by the build is left alone.
  const bool madeHelp = !std::filesystem::exists(help);
  if (madeHelp) fixtures::WriteBytes(help, "help");
  // With interval 0 the timer fires on every pass of the event loop, including the loop of the
  // modal options dialog, and closes that dialog with Escape as soon as it shows. Without it the
  // Options case would block.
  QTimer escapeOptions;
  bool optionsShown = false;
  QObject::connect(&escapeOptions, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->objectName() != "frmOptions") return;
    optionsShown = true;
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  escapeOptions.start(0);
  // A fresh answerer is made for each case; only the Start case looks at it.
  std::unique_ptr<MessageBoxAnswer> missing;
  // The cases run in this order. log_ builds up, so the Edit check expects New's entry too, and
  // Cancel comes last because it hides the window.
  const std::vector<EnterCase> cases = {
      {Find<QPushButton>("btnLoad"), [&] { return seen == std::vector<std::string>{"browse"}; }},
      {Find<QPushButton>("btnNew"), [&] { return log_ == Log{"editor mode 0 kind 0"}; }},
      {Find<QPushButton>("btnEdit"), [&] { return log_ == Log{"editor mode 0 kind 0", "editor mode 1 kind 0"}; }},
      {Find<QPushButton>("btnOptions"), [&] { return optionsShown; }},
      {Find<QPushButton>("btnHelp"), [&] { return RunEventsUntil([&] { return fixtures::ReadBytes(folder_ / "record") == help + "\n"; }); }},
      {Find<QPushButton>("btnStart"), [&] { return missing->Answered() && missing->Text() == "Translation table does not exist!"; }},
      {Find<QPushButton>("btnCancel"), [&] { return !window_.isVisible(); }},
  };
  for (const EnterCase& c : cases) {
    missing = std::make_unique<MessageBoxAnswer>(QMessageBox::Ok);
    c.Button->setFocus();
    ASSERT_EQ(window_.focusWidget(), c.Button);
    QTest::keyClick(c.Button, Qt::Key_Return);
    EXPECT_TRUE(c.Pressed()) << Utf8(c.Button->objectName());
  }
  TOpenDialog::SetExecutor({});
  if (madeHelp) std::filesystem::remove(help);
}

TEST_F(MainWindowTest, EnterOutsideAButtonPressesNothing) {
  Open();
  SetTable(folder_ / "missing.xlsx");
  MessageBoxAnswer missing(QMessageBox::Ok);
  Find<QLineEdit>("edTranslationTable")->setFocus();
  // Return in the line edit and Enter on a checkbox must not trigger any default button, nor
  // toggle the box.
  QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_Return);
  Find<QCheckBox>("chkWholeWord")->setFocus();
  QTest::keyClick(Find<QCheckBox>("chkWholeWord"), Qt::Key_Enter);
  // Flushes any queued click, so a late press would still show up in the checks below.
  QCoreApplication::processEvents();
  EXPECT_FALSE(missing.Answered());
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(Find<QCheckBox>("chkWholeWord")->isChecked());
  EXPECT_TRUE(log_.empty());
}

TEST_F(MainWindowTest, CloseQuestionDuringARunNoAndCancelGoOnYesAborts) {
  Copy("doc_words.xlsx", "a.xlsx");
  FakeHost& host = Host({Entry("a.xlsx")});
  // The host receives requests but does not answer, so the run waits at its first file for as long
  // as the test needs.
  host.StaySilent();
  Open();
  SetTable(Fixture("table_basic.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEventsUntil([&] { return host.Requests() == 1; }));

  // No and Cancel to "Abort operation?" both leave the window open and the worker running and
  // unpaused.
  for (const auto button : {QMessageBox::No, QMessageBox::Cancel}) {
    MessageBoxAnswer answer(button);
    QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_Escape);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Text(), "Abort operation?");
    EXPECT_EQ(answer.Icon(), QMessageBox::Question);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(window_.FReplacer->FState, rsRunning);
    EXPECT_FALSE(window_.FReplacer->FPaused);
  }
  // The run goes on: the host's late answer is processed.
  host.AnswerLate(host.LastRequester());
  ASSERT_TRUE(RunEventsUntil([&] { return host.Results().size() == 1; }));

  MessageBoxAnswer yes(QMessageBox::Yes);
  // Yes aborts the run but keeps the window open so the results can be read; the status turns red.
  QTest::mouseClick(Find<QPushButton>("btnCancel"), Qt::LeftButton);
  ASSERT_TRUE(yes.Answered());
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(window_.FReplacer->Finished());
  EXPECT_EQ(window_.FReplacer->FState, rsAborted);
  EXPECT_EQ(Status(), "Operation aborted!");
  EXPECT_TRUE(StatusIsRed());
  EXPECT_TRUE(SaveScreenshot(window_, "main-window-aborted"));

  // After the abort, Escape closes without asking again.
  QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_Escape);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, LateNoMoreFilesAfterAnAbortKeepsTheRunAborted) {
  // A host with no files, kept silent so the abort comes before any reply.
  FakeHost& host = Host({});
  host.StaySilent();
  Open();
  SetTable(Fixture("table_basic.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnStart"), Qt::LeftButton);
  ASSERT_TRUE(RunEventsUntil([&] { return host.Requests() == 1; }));
  MessageBoxAnswer yes(QMessageBox::Yes);
  QTest::keyClick(Find<QLineEdit>("edTranslationTable"), Qt::Key_Escape);
  ASSERT_TRUE(yes.Answered());
  ASSERT_EQ(window_.FReplacer->FState, rsAborted);
  // A next-file reply with no item arrives after the abort and must not change the worker's state.
  win::SendMessage(window_.Handle(), WM_HOST_REPLY, hrNextFile, 0);
  EXPECT_EQ(window_.FReplacer->FState, rsAborted);
}

TEST_F(MainWindowTest, RepliesBeforeTheFirstStartAreIgnoredAndSettingsPathsTaken) {
  Open();
  // A file item sent before any Start must add no row.
  const THostFileItem item{"a.xlsx", "/tmp"};
  win::SendMessage(window_.Handle(), WM_HOST_REPLY, hrNextFile, reinterpret_cast<win::LPARAM>(&item));
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->RowCount(), 2);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->Cell(0, 1), "");
  const std::string path = folder_ / "host.ini";
  // A reply with code 0x10005 carries a settings path, and the window takes it as SettingsFileName
  // even when no run exists.
  win::SendMessage(window_.Handle(), WM_HOST_REPLY, 0x10005, reinterpret_cast<win::LPARAM>(path.c_str()));
  EXPECT_EQ(SettingsFileName, path);
}

TEST_F(MainWindowTest, ProgressShowsInTheNewestRowInGreen) {
  Open();
  // A worker built by hand, so the window's callbacks can be called directly without a host.
  window_.FReplacer = std::make_unique<TReplacer>(true);
  window_.FReplacer->FFileName = "/data/a.xlsx";
  window_.AddFileRow();
  // Progress goes into the status cell of the newest row as a percentage, and the file name
  // becomes the status text.
  window_.ReplacerProgress(*window_.FReplacer, 40);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->Cell(5, 1), "40%" + kGreen);
  EXPECT_EQ(Status(), "/data/a.xlsx");
  // A failure with -1 sizes shows "?" in the number columns and is counted among the failed files.
  window_.ReplacerFileResult(*window_.FReplacer, rcFailed, 0, 0, -1, -1);
  EXPECT_EQ(InfoRow(1), (std::vector<std::string>{"/data/a.xlsx", "?", "?", "?", "?", "failed" + kRed}));
  window_.FReplacer->FFileName = "/data/b.xlsx";
  window_.AddFileRow();
  // For example, 1000 bytes before and 1500 after gives a change of 500 with an amount of 3. The
  // totals include only this file's sizes but count both files: All files is 2, with sizes 1 000
  // and 1 500.
  window_.ReplacerFileResult(*window_.FReplacer, rcSuccess, 9, 3, 1000, 1500);
  EXPECT_EQ(InfoRow(2), (std::vector<std::string>{"/data/b.xlsx", "1 000", "1 500", "500", "3", "successful" + kGreen}));
  EXPECT_EQ(StatusRow(1), (std::vector<std::string>{"All files", "2", "1 000", "1 500", "500"}));
  EXPECT_EQ(StatusRow(2), (std::vector<std::string>{"All unchanged", "0", "0", "0", "0"}));
  EXPECT_EQ(StatusRow(4)[1], "1");
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->Row(), 2);
}

// A stored search word, the control states it must produce, and the word that saving writes back.
struct SearchWordCase {
  std::int32_t Word;
  int SearchIn;
  bool CaseSensitive, WholeWord, WholeCell, JustFind;
  std::int32_t SavedWord;
};

class SearchWordTest : public MainWindowTest, public ::testing::WithParamInterface<SearchWordCase> {};

TEST_P(SearchWordTest, SettingsSetTheControlsAndTheSaveTakesThemBack) {
  const SearchWordCase& c = GetParam();
  // The word is written before Open so LoadSettings reads it.
  vcl::TIniFile(SettingsFileName).WriteInteger("Fennick_MS_EXCEL", "SearchControlWord", c.Word);
  Open();
  EXPECT_EQ(Find<QComboBox>("cmbSearchIn")->currentIndex(), c.SearchIn);
  EXPECT_EQ(Find<QCheckBox>("chkCaseSensitive")->isChecked(), c.CaseSensitive);
  EXPECT_EQ(Find<QCheckBox>("chkWholeWord")->isChecked(), c.WholeWord);
  EXPECT_EQ(Find<QCheckBox>("chkWholeCell")->isChecked(), c.WholeCell);
  EXPECT_EQ(Find<QCheckBox>("chkJustFind")->isChecked(), c.JustFind);
  window_.SaveSettings();
  EXPECT_EQ(vcl::TIniFile(SettingsFileName).ReadInteger("Fennick_MS_EXCEL", "SearchControlWord", -1), c.SavedWord);
}

// The cases pin how words load and save back; for instance, 0x3008 loads with Whole cell checked
// and search-in 0, and is saved as 0x0008.
INSTANTIATE_TEST_SUITE_P(Words, SearchWordTest,
                         ::testing::Values(SearchWordCase{0x1001, 2, true, false, false, false, 0x1001},
                                           SearchWordCase{0x2000 | 0x4000, 1, false, false, false, true, 0x6000},
                                           SearchWordCase{0x3000 | 0x0008, 0, false, false, true, false, 0x0008},
                                           SearchWordCase{0x0604 | 0x0008, 0, false, true, true, false, 0x060C}),
                         [](const auto& param) { return "word_" + std::to_string(param.param.Word); });

TEST_F(MainWindowTest, SettingsDefaultsAndOddValues) {
  vcl::TIniFile ini(SettingsFileName);
  // A non-numeric value here is read as 0 and saved back as "0".
  ini.WriteString("Fennick_MS_EXCEL", "ADVANCED_OPTIONS", "abc");
  // A "2" turns the sound on and is saved back as "1".
  ini.WriteString("Fennick_MS_EXCEL", "NeedToPlaySound", "2");
  ini.WriteString("Fennick_MS_EXCEL", "TableFile", folder_ / "tables/t.xlsx");
  // An unrelated section must survive the save.
  ini.WriteString("Host", "Keep", "me");
  std::filesystem::create_directory(folder_ / "tables");
  Open();
  EXPECT_EQ(FormatFlags(), 0);
  EXPECT_TRUE(NeedToPlaySound);
  EXPECT_EQ(NameMask(), "[N].[E]");
  EXPECT_EQ(Utf8(Find<QLineEdit>("edTranslationTable")->text()), folder_ / "tables/t.xlsx");
  // The open dialog starts in the folder of the stored table.
  EXPECT_EQ(Utf8(window_.dlgOpen.InitialDir), folder_ / "tables");
  window_.SaveSettings();
  const vcl::TIniFile saved(SettingsFileName);
  EXPECT_EQ(saved.ReadString("Fennick_MS_EXCEL", "NeedToPlaySound", ""), "1");
  EXPECT_EQ(saved.ReadString("Fennick_MS_EXCEL", "ADVANCED_OPTIONS", ""), "0");
  EXPECT_EQ(saved.ReadString("Fennick_MS_EXCEL", "MaskForName", ""), "[N].[E]");
  EXPECT_EQ(saved.ReadString("Host", "Keep", ""), "me");
}

TEST_F(MainWindowTest, BrowsePicksTheTableInTheFolderOfTheLastOne) {
  std::filesystem::create_directory(folder_ / "tables");
  // The last table sits in tables/, which is where Browse must start.
  const std::string table = Copy("table_basic.xlsx", "tables/t.xlsx");
  vcl::TIniFile(SettingsFileName).WriteString("Fennick_MS_EXCEL", "TableFile", table);
  Open();
  Find<QLineEdit>("edTranslationTable")->clear();
  std::string folder;
  std::string filter;
  TOpenDialog::SetExecutor([&](TOpenDialog& dialog) {
    folder = Utf8(dialog.InitialDir);
    filter = Utf8(dialog.Filter);
    dialog.FileName = QString::fromStdString(table);
    return true;
  });
  QTest::mouseClick(Find<QPushButton>("btnLoad"), Qt::LeftButton);
  TOpenDialog::SetExecutor({});
  EXPECT_EQ(folder, folder_ / "tables");
  // The filter is stored in "text|mask|text|mask" form and converted by QtNameFilters into Qt's
  // "text (masks);;text" form.
  EXPECT_EQ(filter, "Excel file with table (*.xls;*.xlsx)|*.xls;*.xlsx|Text file with table (*.txt)|*.txt");
  EXPECT_EQ(Utf8(QtNameFilters(QString::fromStdString(filter))),
            "Excel file with table (*.xls *.xlsx);;Text file with table (*.txt)");
  EXPECT_EQ(Utf8(Find<QLineEdit>("edTranslationTable")->text()), table);
  EXPECT_TRUE(Find<QPushButton>("btnStart")->isEnabled());
}

TEST_F(MainWindowTest, UncheckingWholeCellDropsTheHighlightOnly) {
  Open();
  Find<QCheckBox>("chkWholeCell")->setChecked(true);
  // Highlight and bold are both set while Whole cell is checked.
  SetFormatFlags(ffHighlight | ffBold);
  // Unchecking clears only the highlight flag, and checking again does not restore it.
  QTest::mouseClick(Find<QCheckBox>("chkWholeCell"), Qt::LeftButton);
  EXPECT_EQ(FormatFlags(), static_cast<std::int32_t>(ffBold));
  QTest::mouseClick(Find<QCheckBox>("chkWholeCell"), Qt::LeftButton);
  EXPECT_EQ(FormatFlags(), static_cast<std::int32_t>(ffBold));
}

TEST_F(MainWindowTest, NewAndEditOpenTheEditorInTheirModes) {
  Open();
  SetTable(Fixture("table_basic.xlsx"));
  QTest::mouseClick(Find<QPushButton>("btnNew"), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>("btnEdit"), Qt::LeftButton);
  // New opens the editor in mode 0 and Edit in mode 1, both with kind 0 and no cell.
  EXPECT_EQ(log_, (Log{"editor mode 0 kind 0", "editor mode 1 kind 0"}));
}

TEST_F(MainWindowTest, EditorRefusesAMissingTableUnderTheWindowsCaption) {
  Open();
  SetTable(folder_ / "missing.xlsx");
  // The editor hook finds the window through this global, so the test sets it for the loop and
  // resets it afterwards.
  ViewReplacer = &window_;
  // Both Edit and showing an error refuse a table that does not exist, with the same text and
  // caption, and move focus from the combo box to Browse.
  for (const TTableEditorMode mode : {emEdit, emShowError}) {
    Find<QComboBox>("cmbSearchIn")->setFocus();
    MessageBoxAnswer ok(QMessageBox::Ok);
    const TTableCell cell{2, 1};
    OpenTableEditor(mode, &cell, 64);
    ASSERT_TRUE(ok.Answered());
    EXPECT_EQ(ok.Text(), "Translation table does not exist!");
    EXPECT_EQ(ok.Title(), "Fennick for MS Excel V2.5");
    EXPECT_EQ(window_.focusWidget(), Find<QPushButton>("btnLoad"));
  }
  ViewReplacer = nullptr;
}

TEST_F(MainWindowTest, AdvancedOptionsShowsTheDialogModallyWithTheWholeCellState) {
  Open();
  // Whole cell is left unchecked so the dialog opens in that state.
  Find<QCheckBox>("chkWholeCell")->setChecked(false);
  bool shown = false;
  bool heldGlobally = false;
  bool modal = false;
  QTimer look;
  // Runs inside the dialog's own loop: it checks that frmOptions points at the shown dialog and
  // that the dialog is modal to this window, then stops polling and closes the dialog.
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->objectName() != "frmOptions") return;
    look.stop();
    shown = true;
    heldGlobally = static_cast<QWidget*>(frmOptions) == dialog;
    modal = dialog->isModal() && dialog->parentWidget() == &window_;
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  look.start(0);
  QTest::mouseClick(Find<QPushButton>("btnOptions"), Qt::LeftButton);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(heldGlobally);
  EXPECT_TRUE(modal);
  // The global is null again once the dialog has closed.
  EXPECT_EQ(frmOptions, nullptr);
}

TEST_F(MainWindowTest, MinimiseAndRestoreReachTheHostsMainWindow) {
  Open();
  // SendMessage runs the system command synchronously, so its effect can be checked on the next
  // line.
  win::SendMessage(window_.Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  EXPECT_TRUE(window_.isMinimized());
  win::SendMessage(window_.Handle(), win::WM_SYSCOMMAND, 0xF122, 0);
  EXPECT_FALSE(window_.isMinimized());
  window_.setWindowState(Qt::WindowMinimized);
  window_.setWindowState(Qt::WindowNoState);
  // Three entries reach the host: two minimises and one restore. The restore sent as 0xF122 adds
  // none, because ForwardsToHost(0xF122) is false; the restore comes from setWindowState.
  EXPECT_EQ(log_, (Log{"host main: command 0xF020 0", "host main: command 0xF020 0",
                       "host main: command 0xF120 0"}));
}

TEST_F(MainWindowTest, F1OpensTheHelpFileBesideTheProgram) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string help = self.substr(0, self.rfind('/')) + "/Fennick_Excel.chm";
  // The shell opens only a file that is there; the build may have made it.
  const bool made = !std::filesystem::exists(help);
  if (made) fixtures::WriteBytes(help, "help");
  Open();
  // F1 works from any control, not only from a button.
  QTest::keyClick(Find<QComboBox>("cmbSearchIn"), Qt::Key_F1);
  // Waits for the fake xdg-open to record the help file's full path.
  const bool opened = RunEventsUntil([&] { return fixtures::ReadBytes(folder_ / "record") == help + "\n"; });
  if (made) std::filesystem::remove(help);
  EXPECT_TRUE(opened);
}

TEST_F(MainWindowTest, ResizeStretchesThePathColumnAndMovesTheRightButtons) {
  Open();
  window_.resize(800, 500);
  // The right buttons keep a 9-pixel margin to the edge: Browse ends up at 800-88-9, which is 703.
  EXPECT_EQ(Find<QPushButton>("btnLoad")->x(), 800 - 88 - 9);
  EXPECT_EQ(Find<QPushButton>("btnOptions")->x(), 800 - 134 - 9);
  // The path field grows with the window but stays 8 pixels short of Browse: 800-88-9-20+2 gives
  // 685, from x 10 to 695.
  EXPECT_EQ(Find<QLineEdit>("edTranslationTable")->width(), 800 - 88 - 9 - 20 + 2);
  // The other five columns are 75 pixels each, plus the scrollbar and 14 pixels of frame. With a
  // 16-pixel scrollbar, the path column gets 800-405, which is 395.
  int reserve = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8 + 5 * 75 + 6;
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->ColWidth(0), 800 - reserve);
  EXPECT_EQ(Find<QWidget>("pnlBtn")->geometry(), QRect(0, 468, 800, 32));
  // Columns that fill the group already leave the path column as it is.
  Find<vcl::TStringGrid>("sgInfo")->SetColWidth(1, 700);
  const int before = Find<vcl::TStringGrid>("sgInfo")->ColWidth(0);
  window_.resize(790, 500);
  EXPECT_EQ(Find<vcl::TStringGrid>("sgInfo")->ColWidth(0), before);
}

// At another size the aligned controls share the window and the anchored
// ones keep their distances to its edges; the rest stay where they are.
TEST_F(MainWindowTest, AtAnotherSizeEveryControlFollowsItsAlignAndAnchors) {
  Open();
  window_.resize(760, 520);
  QApplication::processEvents();
  // grown is 178, the extra width every anchored control shifts by or stretches by.
  const int grown = 760 - 582;
  // The statistics group takes what the fixed top and bottom parts leave: 520-145-25-32 gives 318.
  const int statisticsHeight = 520 - 145 - 25 - 32;
  const std::vector<Place> places = {
      {"gbTranslationTable", 0, 0, 760, 75},          {"edTranslationTable", 10, 16, 467 + grown, 21},
      {"btnLoad", 485 + grown, 15, 88, 24},           {"btnNew", 10, 44, 88, 24},
      {"gbParameters", 0, 75, 760, 70},               {"btnOptions", 439 + grown, 13, 134, 25},
      {"chkJustFind", 265, 44, 264, 17},              {"gbStatistics", 0, 145, 760, statisticsHeight},
      {"sgStatus", 2, statisticsHeight - 2 - 100, 756, 100}, {"pnlFilesComment", 0, 463, 760, 25},
      {"pnlBtn", 0, 488, 760, 32},                    {"bvlBot", 0, 0, 760, 2},
      {"btnStart", 8, 5, 100, 26},                    {"btnHelp", 232, 5, 100, 26},
  };
  for (const Place& place : places) {
    auto* control = window_.findChild<QWidget*>(place.Name);
    ASSERT_NE(control, nullptr) << place.Name;
    EXPECT_EQ(control->geometry(), QRect(place.X, place.Y, place.W, place.H)) << place.Name;
  }
  const QRect info = window_.findChild<QWidget*>("sgInfo")->geometry();
  EXPECT_EQ(info.left(), 2);
  EXPECT_EQ(info.width(), 756);
  // sgInfo fills the group down to sgStatus, which sits at 318-2-100, that is 216.
  EXPECT_EQ(info.bottom() + 1, statisticsHeight - 2 - 100);
  EXPECT_TRUE(SaveScreenshot(window_, "main-window-resized"));
}

TEST(MainWindowRules, SearchWordKeepsTheBitsItDoesNotOwn) {
  TSearchControls controls;
  controls.SearchIn = siFormulas;
  controls.WholeWord = true;
  // The 0x0600 bits of the input pass through unchanged, while the rest of the word is rebuilt
  // from the controls.
  EXPECT_EQ(CollectSearchWord(0x0601 | 0x1000, controls), 0x0604 | 0x2000);
  controls.SearchIn = siValues;
  controls.WholeWord = false;
  controls.JustFind = true;
  // With values and Just find selected, the input's 0x3000 is replaced entirely, giving 0x4000.
  EXPECT_EQ(CollectSearchWord(0x3000, controls), 0x4000);
}

TEST(MainWindowRules, VersionLabelByMajorVersion) {
  TClassTranslator& table = Translator();
  // These three texts are the ones the label is built from.
  table.SetText(237, "none");
  table.SetText(238, "MS Excel %s was detected!");
  table.SetText(239, "latest");
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "none"}, {8, "MS Excel 97 was detected!"}, {9, "MS Excel 2000 was detected!"},
      {10, "MS Excel 2002 was detected!"}, {11, "MS Excel 2003 was detected!"},
      {12, "MS Excel 2007 was detected!"}, {14, "MS Excel 2010 was detected!"},
      {1, "latest"}, {7, "latest"}, {13, "latest"}, {15, "latest"}, {16, "latest"}};
  // Only majors 8 to 12 and 14 name a release; 0 gives the "none" text, and every other major,
  // including 13, gives the "latest" text.
  for (const auto& [version, label] : cases) EXPECT_EQ(ExcelVersionLabel(version), label) << version;
  // A translation with other placeholders shows them as they stand.
  table.SetText(238, "%d %s %n");
  // Only %s is filled in; %d and %n stay as literal text.
  EXPECT_EQ(ExcelVersionLabel(8), "%d 97 %n");
}

TEST(MainWindowRules, OnlyWholeMinimiseAndRestoreGoToTheHost) {
  // Only the whole minimise and restore commands go to the host, not the variants with low bits
  // set.
  EXPECT_TRUE(ForwardsToHost(0xF020));
  EXPECT_TRUE(ForwardsToHost(0xF120));
  EXPECT_FALSE(ForwardsToHost(0xF122));
  EXPECT_FALSE(ForwardsToHost(0xF060));
}

}  // namespace
