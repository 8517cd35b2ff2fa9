// The installer's program: decides at start whether this process may write
// into the Program Files folder.  One that may (or that finds no such
// folder) shows the wizard; one that may not starts itself again with
// elevated rights and ends.  The two processes meet only through the
// existence of two named mutexes:
//   PLUGINSETUP  a process is starting an elevated copy and waits for it;
//   SETUPPLUGIN  a wizard runs on the relaunch path.
//
// With --unattended the wizard presses its own buttons, shows no box (their
// texts go to the standard error) and the program's exit code tells whether
// the plug-in was installed and registered.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "mainpas.h"
#include "system/FileApi.h"
#include "system/LastError.h"
#include "system/Mutex.h"
#include "system/Shell.h"
#include "system/SpecialFolders.h"

using namespace win;

namespace {

std::string ProgramFilesDir;

constexpr const char* kProbeFolderName = "OVT_SETUP";
constexpr const char* kRelaunchingMutex = "PLUGINSETUP";
constexpr const char* kWizardMutex = "SETUPPLUGIN";
constexpr const char* kUnattendedOption = "--unattended";
constexpr int kWaitAttempts = 51;
constexpr auto kWaitInterval = std::chrono::milliseconds(100);

struct TStartOptions {
  int argc = 0;
  char** argv = nullptr;
  bool Unattended = false;
};

std::string GetProgramFilesDir() {
  std::string path;
  SHGetSpecialFolderPath(CSIDL_PROGRAM_FILES, path, false);
  return path;
}

// Creates and at once removes a folder in Program Files: whether this
// process may write there.
bool CanWriteProgramFiles() {
  std::string probe = ProgramFilesDir;
  if (probe.empty() || probe.back() != '/') probe += '/';
  probe += kProbeFolderName;
  if (!CreateDirectory(probe)) return false;
  RemoveDirectory(probe);
  return true;
}

void AnswerBoxesOnStandardError() {
  MessageBoxAnswerer = [](QMessageBox::Icon, const QString& Title, const QString& Text,
                          QMessageBox::StandardButtons Buttons) {
    std::fprintf(stderr, "Setwick: %s: %s\n", Title.toLocal8Bit().constData(),
                 Text.toLocal8Bit().constData());
    return Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
  };
}

// Presses Next and Finish as each page offers them.  A press that leaves
// the wizard where it was (a registry failure was shown) ends it instead
// of pressing again for ever.
void DriveUnattended(TfrmInstall& form) {
  const auto pressNext = [&form] {
    auto* next = form.findChild<QPushButton*>(QStringLiteral("btnNext"));
    if (!form.isVisible() || next == nullptr || !next->isEnabled()) return;
    const std::int32_t before = form.WizardStep();
    next->click();
    if (form.isVisible() && form.WizardStep() == before) form.close();
  };
  QObject::connect(&form, &TfrmInstall::StepChanged, &form,
                   [pressNext] { QTimer::singleShot(0, pressNext); });
  QTimer::singleShot(0, pressNext);
}

int RunWizard(TStartOptions& options) {
  QApplication application(options.argc, options.argv);
  QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
  TfrmInstall form;
  if (options.Unattended) {
    AnswerBoxesOnStandardError();
    DriveUnattended(form);
  }
  form.show();
  QApplication::exec();
  return options.Unattended && !form.Registered() ? 1 : 0;
}

int RelaunchElevated(TStartOptions& options) {
  MutexHandle relaunching = CreateMutex(kRelaunchingMutex);
  const DWORD code = GetLastError();
  if (!relaunching.IsValid() && code != ERROR_ALREADY_EXISTS && code != ERROR_ACCESS_DENIED) {
    return 0;
  }
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
    // Another process is relaunching, or this is the copy it started.
    CloseHandle(relaunching);
    MutexHandle wizard = CreateMutex(kWizardMutex);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    const int result = RunWizard(options);
    CloseHandle(wizard);
    return result;
  }

  const std::string parameters = options.Unattended ? kUnattendedOption : "";
  if (ShellExecute("runas", GetProgramFileName(), parameters) <= 32) {
    CloseHandle(relaunching);
    return 0;
  }
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    MutexHandle wizard = OpenMutex(kWizardMutex);
    if (wizard.IsValid() || GetLastError() == ERROR_ACCESS_DENIED) {
      CloseHandle(wizard);
      CloseHandle(relaunching);
      return 0;
    }
    std::this_thread::sleep_for(kWaitInterval);
  }
  // The copy's wizard runs without this process; PLUGINSETUP goes with it.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TStartOptions options;
  options.argc = argc;
  options.argv = argv;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kUnattendedOption) == 0) options.Unattended = true;
  }

  ProgramFilesDir = GetProgramFilesDir();
  int result = 0;
  if (GetFileAttributes(ProgramFilesDir) != INVALID_FILE_ATTRIBUTES && !CanWriteProgramFiles()) {
    result = RelaunchElevated(options);
  } else {
    result = RunWizard(options);
  }
  ProgramFilesDir.clear();
  return result;
}
