// The plug-in library as the host sees it: loaded with dlopen, reached
// only through its five exports, its window driven while StartPlugin runs
// it modally, a host answering through the real message layer.
#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "FakeHost.h"
#include "WindowTestSupport.h"
#include "vcl/TIniFile.h"

namespace {

using engine_testing::Fixture;
using worker_testing::FakeHost;
using worker_testing::FakeHostMainWindow;
using worker_testing::HostFile;
using worker_testing::Log;

using PluginParametersCall = std::int32_t (*)(std::int32_t, const char*);
using IntCall = std::int32_t (*)();
using TitleCall = const char* (*)();
using StartPluginCall = bool (*)(win::HWND, win::HWND);

// Reads the /proc/self/exe link to get the running test binary's path and cuts it at the last
// slash, so "/opt/t/plugin_test" gives "/opt/t" with no trailing slash. Both the plug-in library
// and the language files are looked up in that folder.
std::string ProgramFolder() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return self.substr(0, self.rfind('/'));
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Members are built in declaration order. The QApplication comes before the host windows, and log_
// comes before hostMain_ and host_, which both keep a reference to it. Each test gets a host that
// has no files to hand out.
class PluginTest : public engine_testing::SpreadsheetTest {
 protected:
  PluginTest() {
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and shows in
    // dlerror's text. RTLD_LOCAL keeps the library's symbols out of the global namespace. A failed
    // load is only recorded here, and the test goes on with a null handle.
    library_ = ::dlopen((ProgramFolder() + "/FNForMsExcel.plgn").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library_, nullptr) << ::dlerror();
  }
  ~PluginTest() override {
    if (library_ != nullptr) ::dlclose(library_);
  }

  template <typename Call>
  Call Export(const char* name) {
    // A name the library does not export gives a null pointer, and calling it crashes. The Call
    // type must match the export's real signature, because nothing checks it.
    return reinterpret_cast<Call>(::dlsym(library_, name));
  }

  // Runs StartPlugin while `script` drives its window, step by step from
  // the event loop; answers StartPlugin's result.
  bool RunPlugin(const std::function<void(QWidget& window)>& script) {
    // StartPlugin runs its window modally and returns only once the window is closed, so the
    // script has to run from inside that modal loop. A zero-interval timer fires on each pass of
    // the loop until the window exists and is visible. If StartPlugin returns without ever showing
    // it, ran stays false and the expectation fails.
    bool ran = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* window = PluginWindow();
      if (window == nullptr || !window->isVisible()) return;
      // The timer stops before the script runs, because scripts spin nested event loops (dialogs,
      // RunEventsUntil) in which the timer would fire again and rerun the script.
      look.stop();
      ran = true;
      script(*window);
    });
    look.start(0);
    // The host's main window and its notification window are the two handles the plug-in is given.
    const bool result = Export<StartPluginCall>("StartPlugin")(hostMain_.Handle(), host_->Handle());
    EXPECT_TRUE(ran);
    return result;
  }

  static QWidget* PluginWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QLatin1String("TViewReplacer")) return widget;
    }
    return nullptr;
  }
  template <typename T>
  static T* Control(QWidget& window, const char* name) {
    // findChild searches the whole tree by object name and type and gives null on a mismatch.
    // Callers dereference the result directly.
    return window.findChild<T*>(QLatin1String(name));
  }
  // The grid's CellText is called by name through Qt's meta-object system, so the test does not
  // need the grid's type. The arguments are column then row. If the call fails, text stays empty.
  static std::string Cell(QWidget& window, const char* grid, int col, int row) {
    QString text;
    QMetaObject::invokeMethod(window.findChild<QObject*>(QLatin1String(grid)), "CellText",
                              Q_RETURN_ARG(QString, text), Q_ARG(int, col), Q_ARG(int, row));
    return Utf8(text);
  }

  // QApplication keeps a reference to argc and uses argv for its whole lifetime, so both live in
  // static storage.
  static inline int argc = 1;
  static inline char program[] = "plugin_test";
  static inline char* argv[] = {program, nullptr};
  QApplication app_{argc, argv};
  void* library_ = nullptr;
  Log log_;
  FakeHostMainWindow hostMain_{log_};
  // This is a unique_ptr so that a test can swap in a host with files after the fixture is built.
  std::unique_ptr<FakeHost> host_ = std::make_unique<FakeHost>(log_, std::vector<HostFile>{});
};

TEST_F(PluginTest, ExactlyFiveExportsAnswerAsTheHostExpects) {
  ASSERT_NE(library_, nullptr);
  EXPECT_EQ(Export<IntCall>("getMagicNumber")(), 23);
  EXPECT_EQ(Export<IntCall>("getPluginInfo")(), 2);
  const char* title = Export<TitleCall>("GetPluginTitle")();
  EXPECT_STREQ(title, "Fennick for MS Excel");
  // A second call gives the same pointer, so the title lives in one lasting buffer rather than a
  // new one per call.
  EXPECT_EQ(Export<TitleCall>("GetPluginTitle")(), title);
  const auto parameters = Export<PluginParametersCall>("PluginParameters");
  EXPECT_EQ(parameters(0, "x"), -1);
  EXPECT_EQ(parameters(3, "x"), -1);
  EXPECT_EQ(parameters(1, nullptr), 1);
  EXPECT_EQ(parameters(1, ""), 1);
  EXPECT_EQ(parameters(2, ""), 1);

  // nm lists the library's defined dynamic symbols as "address type name". Only the part after the
  // last blank is kept.
  const std::string command = "nm -D --defined-only " + ProgramFolder() + "/FNForMsExcel.plgn";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string entry(line);
    // This strips the trailing newline. An entry made only of newline characters becomes empty,
    // because npos + 1 wraps to 0.
    entry.erase(entry.find_last_not_of("\r\n") + 1);
    names.push_back(entry.substr(entry.rfind(' ') + 1));
  }
  std::sort(names.begin(), names.end());
  // Sorting and comparing the whole list means any sixth defined dynamic symbol fails the test.
  EXPECT_EQ(names, (std::vector<std::string>{"GetPluginTitle", "PluginParameters", "StartPlugin",
                                             "getMagicNumber", "getPluginInfo"}));
}

TEST_F(PluginTest, ClosedWithoutAStartAnswersFalse) {
  const std::string settings = folder_ / "host.ini";
  Export<PluginParametersCall>("PluginParameters")(2, settings.c_str());
  std::string okCaption;
  const bool started = RunPlugin([&](QWidget& window) {
    EXPECT_FALSE(window.windowIcon().isNull());
    // The options dialog's texts were registered when the library loaded.
    QTimer look;
    // Clicking btnOptions blocks inside the options dialog's modal loop, so this second timer has
    // to be armed before the click. It then closes the dialog with Escape.
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || dialog->objectName() != "frmOptions") return;
      look.stop();
      okCaption = Utf8(Control<QPushButton>(*dialog, "btnOk")->text());
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    look.start(0);
    QTest::mouseClick(Control<QPushButton>(window, "btnOptions"), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  EXPECT_EQ(okCaption, "&OK");
  EXPECT_FALSE(started);
  EXPECT_EQ(vcl::TIniFile(settings).ReadString("Fennick_MS_EXCEL", "MaskForName", ""), "[N].[E]");
}

// Three workbooks from the first opening, whose settings the second one
// shows again.
TEST_F(PluginTest, RunOverThreeWorkbooksThenTheSettingsComeBack) {
  // The host is replaced before RunPlugin, so the run's requests are answered with the three
  // copies in list order.
  const std::string settings = folder_ / "host.ini";
  Export<PluginParametersCall>("PluginParameters")(2, settings.c_str());
  Copy("doc_words.xlsx", "one.xlsx");
  Copy("doc_a1.xlsx", "two.xlsx");
  Copy("doc_grow.xlsx", "three.xlsx");
  host_ = std::make_unique<FakeHost>(log_, std::vector<HostFile>{{folder_.Path(), "one.xlsx"},
                                                                 {folder_.Path(), "two.xlsx"},
                                                                 {folder_.Path(), "three.xlsx"}});
  const std::string table = Fixture("table_basic.xlsx");
  std::vector<std::string> statuses;
  std::string status;
  const bool started = RunPlugin([&](QWidget& window) {
    QTest::keyClicks(Control<QLineEdit>(window, "edTranslationTable"), QString::fromStdString(table));
    QTest::mouseClick(Control<QCheckBox>(window, "chkWholeWord"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(window, "btnStart"), Qt::LeftButton);
    auto* line = Control<QLabel>(window, "pnlFilesComment");
    // ASSERT inside the lambda returns only from the script, not from the test.
    ASSERT_TRUE(window_testing::RunEventsUntil([&] { return line->text() == "Operation completed!"; }));
    status = Utf8(line->text());
    // Row 0 is the header, so rows 1 to 3 are the three files in host order. Column 5 holds their
    // status text.
    for (int row = 1; row <= 3; ++row) statuses.push_back(Cell(window, "sgInfo", 5, row));
    EXPECT_EQ(Cell(window, "sgStatus", 1, 1), "3");
    EXPECT_EQ(Cell(window, "sgStatus", 1, 3), "2");
    EXPECT_TRUE(window_testing::SaveScreenshot(window, "plugin-run"));
    QTest::mouseClick(Control<QPushButton>(window, "btnCancel"), Qt::LeftButton);
  });
  EXPECT_TRUE(started);
  EXPECT_EQ(status, "Operation completed!");
  EXPECT_EQ(statuses, (std::vector<std::string>{"successful\x02", "successful\x02", "unchanged"}));
  ASSERT_EQ(host_->Results().size(), 3U);
  EXPECT_EQ(host_->Results()[0].Flags, 0x52U);
  EXPECT_EQ(host_->Results()[1].Flags, 0x52U);
  EXPECT_EQ(host_->Results()[2].Flags, 0xD2U);
  // NewSize reported for the third workbook must equal its size on disk after the run.
  EXPECT_EQ(host_->Results()[2].NewSize, static_cast<std::int64_t>(std::filesystem::file_size(folder_ / "three.xlsx")));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "one.xlsx.bak"));
  const vcl::TIniFile ini(settings);
  EXPECT_EQ(ini.ReadString("Fennick_MS_EXCEL", "TableFile", ""), table);
  EXPECT_EQ(ini.ReadInteger("Fennick_MS_EXCEL", "SearchControlWord", -1), 4);

  std::string shownTable;
  bool wholeWord = false;
  // The second opening only reads back the controls and cancels. A cancel without a start makes
  // StartPlugin answer false.
  const bool again = RunPlugin([&](QWidget& window) {
    shownTable = Utf8(Control<QLineEdit>(window, "edTranslationTable")->text());
    wholeWord = Control<QCheckBox>(window, "chkWholeWord")->isChecked();
    QTest::mouseClick(Control<QPushButton>(window, "btnCancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(again);
  EXPECT_EQ(shownTable, table);
  EXPECT_TRUE(wholeWord);
}

// Runs `step` once, as soon as a modal window of the name is on the screen.
class WhenModal {
 public:
  // This must be built before the action that opens the modal window, because that action blocks
  // in the modal's own loop where the timer still fires. done_ is set before step_ runs, so it is
  // true even if the step never returns to this loop. If the window never appears, polling ends
  // when the object is destroyed.
  WhenModal(const char* name, std::function<void(QWidget& modal)> step) : name_(name), step_(std::move(step)) {
    QObject::connect(&look_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal->objectName() != name_ || !modal->isVisible()) return;
      look_.stop();
      done_ = true;
      step_(*modal);
    });
    look_.start(0);
  }
  bool Done() const { return done_; }

 private:
  QString name_;
  std::function<void(QWidget& modal)> step_;
  QTimer look_;
  bool done_ = false;
};

// A cell of the editor's embedded sheet typed over, as a user types it.
void TypeIntoFirstCell(QWidget& editor, const QString& text) {
  // ASSERT in this void function returns early, and the caller goes on.
  auto* grid = editor.findChild<QTableView*>(QStringLiteral("Grid"));
  ASSERT_NE(grid, nullptr);
  editor.activateWindow();
  // Key events go to the focus widget, which is only set in the active window, so the editor must
  // be active before typing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(grid->model()->index(0, 0)).center());
  // The first key opens the cell's editor, which takes the focus.
  for (const QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The edit reaches the sheet once the closed cell editor has been served.
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), text);
}

// The plug-in's window closed while the editor was minimised with a table
// it had not saved: StartPlugin's end frees the editor without a question
// and writes nothing, and the next StartPlugin makes a new table afresh.
TEST_F(PluginTest, TheEditorEndsWithThePluginAndItsUnsavedTableIsDropped) {
  // TMPDIR points into an empty folder for this test, so the is_empty checks prove the editor
  // wrote nothing there.
  const std::string temp = folder_ / "tmp";
  std::filesystem::create_directories(temp);
  const engine_testing::ScopedVariable tmpdir("TMPDIR", temp);
  Export<PluginParametersCall>("PluginParameters")(2, (folder_ / "host.ini").c_str());
  // This is declared outside the script so it outlives StartPlugin and can be checked afterwards.
  std::unique_ptr<window_testing::MessageBoxAnswer> question;
  const bool started = RunPlugin([&](QWidget& window) {
    // The step runs inside the editor's modal loop, which the btnNew click enters. Done is checked
    // only once the click has returned.
    WhenModal edit("TDocForm", [](QWidget& editor) {
      TypeIntoFirstCell(editor, QStringLiteral("unsaved"));
      editor.showMinimized();
    });
    QTest::mouseClick(Control<QPushButton>(window, "btnNew"), Qt::LeftButton);
    ASSERT_TRUE(edit.Done());
    ASSERT_TRUE(window_testing::RunEventsUntil([&] { return window.isMinimized(); }));
    // The desktop closes the minimised window; a question would be answered No.
    question = std::make_unique<window_testing::MessageBoxAnswer>(QMessageBox::No);
    window.close();
  });
  EXPECT_FALSE(started);
  ASSERT_TRUE(question);
  EXPECT_FALSE(question->Answered()) << question->Text();
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  for (const QWidget* widget : QApplication::topLevelWidgets()) EXPECT_NE(widget->objectName(), "TDocForm");

  std::string firstCell;
  RunPlugin([&](QWidget& window) {
    WhenModal edit("TDocForm", [&](QWidget& editor) {
      firstCell = Utf8(editor.findChild<QTableView*>(QStringLiteral("Grid"))->model()->index(0, 0).data().toString());
      question = std::make_unique<window_testing::MessageBoxAnswer>(QMessageBox::No);
      editor.close();
    });
    QTest::mouseClick(Control<QPushButton>(window, "btnNew"), Qt::LeftButton);
    EXPECT_TRUE(edit.Done());
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  EXPECT_EQ(firstCell, "WORD") << "the new table's sample, not what the editor held before";
  EXPECT_TRUE(question->Answered());
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// A language file beside the program, by a name of this test's own.
class LanguageFile {
 public:
  // relative may hold folders or "..". Parent folders are created, but the destructor removes only
  // the file, so tests that create folders remove them themselves.
  LanguageFile(const std::string& relative, const std::string& lines)
      : path_(ProgramFolder() + "/fennick_excel_" + relative) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    fixtures::WriteBytes(path_, lines);
  }
  ~LanguageFile() { std::filesystem::remove(path_); }
  LanguageFile(const LanguageFile&) = delete;
  LanguageFile& operator=(const LanguageFile&) = delete;

 private:
  std::string path_;
};

// The process id keeps test processes running side by side from sharing a language file.
std::string LanguageName() { return "test" + std::to_string(::getpid()); }

TEST_F(PluginTest, LanguageFileChangesTheTexts) {
  const LanguageFile file(LanguageName() + ".lnm", "302=&Ersetzen\n237=kein Excel\n239=neuestes Excel\n");
  EXPECT_EQ(Export<PluginParametersCall>("PluginParameters")(1, (LanguageName() + ".txt").c_str()), 1);
  std::string start;
  std::string help;
  RunPlugin([&](QWidget& window) {
    start = Utf8(Control<QPushButton>(window, "btnStart")->text());
    help = Utf8(Control<QPushButton>(window, "btnHelp")->text());
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  EXPECT_EQ(start, "&Ersetzen");
  EXPECT_EQ(help, "Help");
}

TEST_F(PluginTest, LanguageNameNeverLeavesTheProgramsFolder) {
  const std::string name = LanguageName();
  const LanguageFile below(name + "/x.lnm", "302=below\n");
  // This path climbs out of the "-up" folder with "..", landing beside the program folder's other
  // files under a name without the "fennick_excel_" prefix.
  const LanguageFile above(name + "-up/../" + name + "-x.lnm", "302=above\n");
  const auto parameters = Export<PluginParametersCall>("PluginParameters");
  EXPECT_EQ(parameters(1, (name + "/x").c_str()), 1);
  EXPECT_EQ(parameters(1, (name + "-up/../" + name + "-x").c_str()), 1);
  std::string start;
  RunPlugin([&](QWidget& window) {
    start = Utf8(Control<QPushButton>(window, "btnStart")->text());
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  EXPECT_EQ(start, "&Start Replace");
  // These remove the folders LanguageFile created. The file destructors run later and find their
  // files already gone.
  std::filesystem::remove_all(ProgramFolder() + "/fennick_excel_" + name);
  std::filesystem::remove_all(ProgramFolder() + "/fennick_excel_" + name + "-up");
}

}  // namespace
