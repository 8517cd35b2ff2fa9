// A plug-in for the host's tests: the five exports and a small window that
// speaks the host protocol as the real plug-in does, with work that a test
// can check from outside (every "cat" in a .txt file becomes "dog").
//
// FENNICK_TEST_PLUGIN_MODE picks how it behaves:
//   (unset)      a run over every file the host hands out
//   no-start     its Start button stays disabled
//   refuse       Start shows a message box and starts nothing
//   end-early    the run ends on its own before it asks for a file
//   table-check  the table "fails its check": the notice, then an editor
//   minimise     after the first file it minimises and restores the host
// FENNICK_TEST_PLUGIN_LOG names a file that receives a line for each thing
// the plug-in saw of the host.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "HostProtocol.h"
#include "system/Messages.h"
#include "tables.h"

#ifndef TEST_PLUGIN_TITLE
// The build may define its own title and magic number, so one source yields plug-ins that differ
// only in these.
#define TEST_PLUGIN_TITLE "Host Test Plugin"
#endif
#ifndef TEST_PLUGIN_MAGIC
#define TEST_PLUGIN_MAGIC 23
#endif

// extern "C" keeps the names unmangled and default visibility keeps them exported, so the host can
// look them up by name.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kTitle[] = TEST_PLUGIN_TITLE;

// Opens the file in append mode for every line, so lines from earlier runs remain until the file
// is removed. With no path set, nothing is written.
void Log(const std::string& line) {
  const char* path = std::getenv("FENNICK_TEST_PLUGIN_LOG");
  if (path == nullptr || *path == '\0') return;
  std::ofstream(path, std::ios::app) << line << '\n';
}

std::string Mode() {
  const char* mode = std::getenv("FENNICK_TEST_PLUGIN_MODE");
  return mode != nullptr ? mode : "";
}

// Only StartPlugin uses it, and a build with TEST_PLUGIN_WITHOUT_START leaves StartPlugin out; the
// attribute keeps that build quiet.
[[maybe_unused]] const char* Liveness(win::HWND window) { return win::IsWindow(window) ? "live" : "dead"; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::int64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

struct FileOutcome {
  std::int32_t result = rcFailed;
  int amount = 0;
};

// The checks run in order: a missing path or a folder fails, .locked is protected before the
// extension is looked at, and anything but .txt is not supported.
FileOutcome Work(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {rcFailed, 0};
  if (EndsWith(path, ".locked")) return {rcProtected, 0};
  if (!EndsWith(path, ".txt")) return {rcNotSupported, 0};
  std::stringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  std::string text = content.str();
  int amount = 0;
  // "dog" has the length of "cat", so positions hold and the search resumes just past each
  // replacement. For example, "cat and cat" finds 0 and then 8, giving amount 2.
  for (std::size_t at = text.find("cat"); at != std::string::npos; at = text.find("cat", at + 3)) {
    text.replace(at, 3, "dog");
    ++amount;
  }
  if (amount == 0) return {rcUnchanged, 0};
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return {rcSuccess, amount};
}

const char* ResultText(std::int32_t result) {
  switch (result) {
    case rcSuccess: return "successful\x02";
    case rcUnchanged: return "unchanged";
    case rcNotSupported: return "not supported\x01";
    case rcProtected: return "protected from changes\x01";
    default: return "failed_1\x01";
  }
}

// Takes the first QMainWindow among the application's top-level widgets as the host's window, and
// returns false when there is none.
bool HostMinimised() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(window) != nullptr) return window->isMinimized();
  }
  return false;
}

// The run goes in turns. Start asks the host for a file, and the reply arrives in OnMessage.
// Process works on the file a moment later, posts the result and asks again. This repeats until a
// reply with no file ends the run.
class TestPluginWindow : public QDialog {
 public:
  TestPluginWindow(win::HWND hostMain, win::HWND hostNotify)
      : hostMain_(hostMain), hostNotify_(hostNotify),
        handle_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
        }) {
    setObjectName("TestPluginWindow");
    setWindowTitle(kTitle);
    resize(560, 260);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 6, this);
    grid_->setObjectName("sgInfo");
    grid_->setHorizontalHeaderLabels({"Name", "Size before", "Size after", "Changed size", "Amount", "Status"});
    grid_->horizontalHeader()->setStretchLastSection(true);
    status_ = new QLabel("Will choose an Excel file with table and press to the start button", this);
    status_->setObjectName("pnlFilesComment");
    start_ = new QPushButton("&Start Replace", this);
    start_->setObjectName("btnStart");
    start_->setEnabled(Mode() != "no-start");
    layout->addWidget(grid_);
    layout->addWidget(status_);
    layout->addWidget(start_);
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
  }

  bool Started() const { return started_; }

 protected:
  // While a run is going, the window cannot be closed; each refusal is logged so tests can check
  // that it never happened.
  void closeEvent(QCloseEvent* event) override {
    if (running_) {
      Log("close refused while running");
      event->ignore();
      return;
    }
    event->accept();
  }

 private:
  void Start() {
    const std::string mode = Mode();
    // Refusing leaves started_ false, so StartPlugin reports no start.
    if (mode == "refuse") {
      QMessageBox::critical(this, kTitle, "Translation table does not exist!");
      return;
    }
    started_ = true;
    status_->setText("Checking the translation table...");
    // table-check counts as started but never sets running_, so the window can still be closed.
    if (mode == "table-check") {
      FailTableCheck();
      return;
    }
    running_ = true;
    start_->setEnabled(false);
    if (mode == "end-early") {
      // Deferred so that Start returns first; the run ends without a single request.
      QTimer::singleShot(0, this, [this] { End("Error during opening a Translation Table!"); });
      return;
    }
    AskForFile();
  }

  void FailTableCheck() {
    // SendMessage waits for the host to handle the notice, so the log line after it follows the
    // host's answer.
    win::SendMessage(hostNotify_, WM_PLUGIN_NOTIFY, pnTableCheckFailed, 0);
    Log("table check notice answered");
    QDialog editor(this);
    editor.setObjectName("TestTableEditor");
    editor.exec();
    Log("editor closed");
    status_->setText("Will choose an Excel file with table and press to the start button");
  }

  void End(const char* text) {
    running_ = false;
    status_->setText(text);
  }

  void AskForFile() {
    // Set before posting, because the reply comes later: PostMessage does not wait.
    awaitingReply_ = true;
    Log("request");
    win::PostMessage(hostNotify_, WM_PLUGIN_NOTIFY, pnNextFile, static_cast<win::LPARAM>(handle_.Handle()));
  }

  win::LRESULT OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message != WM_HOST_REPLY || HostMessageCode(wParam) != hrNextFile) return 0;
    if (!awaitingReply_) Log("reply without request");
    awaitingReply_ = false;
    // A zero lParam means no file is left. running_ drops at once so that a close right after is
    // not refused.
    if (lParam == 0) {
      Log("reply none");
      // The run is complete at once; its end shows a moment later.
      running_ = false;
      QTimer::singleShot(0, this, [this] { End("Operation completed!"); });
      return 0;
    }
    const std::string path = HostFilePath(*reinterpret_cast<const THostFileItem*>(lParam));
    Log("reply " + path);
    std::error_code error;
    // A folder gets no row and no result; the plug-in asks again.
    if (std::filesystem::is_directory(path, error)) {
      AskForFile();
      return 0;
    }
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    grid_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(path)));
    status_->setText(QString::fromStdString(path));
    // Deferred so that the reply handler returns before the work; path is captured by value
    // because the local goes away.
    QTimer::singleShot(0, this, [this, path, row] { Process(path, row); });
    return 0;
  }

  void Process(const std::string& path, int row) {
    const std::int64_t before = SizeOf(path);
    const FileOutcome outcome = Work(path);
    const std::int64_t after = SizeOf(path);
    // A failed file shows "?" for both sizes and the amount; the Changed size column is never
    // filled.
    const bool sized = outcome.result != rcFailed;
    grid_->setItem(row, 1, new QTableWidgetItem(sized ? QString::number(before) : "?"));
    grid_->setItem(row, 2, new QTableWidgetItem(sized ? QString::number(after) : "?"));
    grid_->setItem(row, 4, new QTableWidgetItem(sized ? QString::number(outcome.amount) : "?"));
    grid_->setItem(row, 5, new QTableWidgetItem(ResultText(outcome.result)));
    // record_ is a member, not a local, because the posted pointer is read after Process returns.
    SetHostResult(record_, outcome.result, after);
    win::PostMessage(hostNotify_, WM_PLUGIN_NOTIFY, pnFileResult, reinterpret_cast<win::LPARAM>(&record_));
    // Done only once per run, after the first file.
    if (Mode() == "minimise" && !minimised_) {
      minimised_ = true;
      win::SendMessage(hostMain_, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
      Log(std::string("host minimised ") + (HostMinimised() ? "yes" : "no"));
      win::SendMessage(hostMain_, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
      Log(std::string("host restored ") + (HostMinimised() ? "no" : "yes"));
    }
    AskForFile();
  }

  win::HWND hostMain_;
  win::HWND hostNotify_;
  QTableWidget* grid_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* start_ = nullptr;
  THostFileResult record_{};
  bool started_ = false;
  bool running_ = false;
  bool awaitingReply_ = false;
  bool minimised_ = false;
  win::MessageWindow handle_;
};

}  // namespace

// Logs each parameter. Types 1 and 2 are accepted with 1, and any other type gets -1. The tests
// see the language as type 1 and the settings path as type 2.
PLUGIN_EXPORT std::int32_t PluginParameters(std::int32_t type, const char* value) {
  Log("parameter " + std::to_string(type) + " " + (value != nullptr ? value : ""));
  return type == 1 || type == 2 ? 1 : -1;
}

PLUGIN_EXPORT std::int32_t getMagicNumber() { return TEST_PLUGIN_MAGIC; }
PLUGIN_EXPORT std::int32_t getPluginInfo() { return 2; }
PLUGIN_EXPORT const char* GetPluginTitle() { return kTitle; }

#ifndef TEST_PLUGIN_WITHOUT_START
PLUGIN_EXPORT bool StartPlugin(win::HWND hostMain, win::HWND hostNotify) {
  Log(std::string("start main ") + Liveness(hostMain) + " notify " + Liveness(hostNotify));
  bool started = false;
  {
    // exec blocks until the window closes, and the inner scope destroys the window before "end" is
    // logged.
    TestPluginWindow window(hostMain, hostNotify);
    window.exec();
    started = window.Started();
  }
  Log("end");
  return started;
}
#endif
