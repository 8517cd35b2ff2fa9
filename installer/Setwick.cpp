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
// the plug-in was installed and registered, on every path:
//   0  the eight files are in place and the plug-in is registered;
//   1  the wizard ended without that (no host or one too old, a failed
//      copy, a refused registration);
//   2  the elevated copy could not be started, or the elevation command
//      ended with a failure (the user refused it, say);
//   3  another installer of this user runs its wizard on the relaunch path
//      already, or the names the processes meet by could not be made.
// A run with a person at the screen always ends with 0.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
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

enum SetwickExitCode : int {
  kExitInstalled = 0,
  kExitNotInstalled = 1,
  kExitElevationFailed = 2,
  kExitAnotherInstaller = 3,
};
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
  return form.Registered() ? kExitInstalled : kExitNotInstalled;
}

// What an unattended first process tells of its elevated copy: the copy's
// own answer, or a failed elevation for every other ending of the command.
int OutcomeOfElevatedCopy(int exitCode) {
  switch (exitCode) {
    case kExitInstalled:
    case kExitNotInstalled:
    case kExitAnotherInstaller: return exitCode;
    default: return kExitElevationFailed;
  }
}

int RelaunchElevated(TStartOptions& options) {
  MutexHandle relaunching = CreateMutex(kRelaunchingMutex);
  const DWORD code = GetLastError();
  if (!relaunching.IsValid() && code != ERROR_ALREADY_EXISTS && code != ERROR_ACCESS_DENIED) {
    return kExitAnotherInstaller;
  }
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
    // Another process is relaunching, or this is the copy it started.
    CloseHandle(relaunching);
    MutexHandle wizard = CreateMutex(kWizardMutex);
    if (GetLastError() == ERROR_ALREADY_EXISTS) return kExitAnotherInstaller;
    const int result = RunWizard(options);
    CloseHandle(wizard);
    return result;
  }

  const std::string parameters = options.Unattended ? kUnattendedOption : "";
  ElevatedProcess copy;
  if (ShellExecuteElevated(GetProgramFileName(), parameters, copy) <= 32) {
    CloseHandle(relaunching);
    return kExitElevationFailed;
  }
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    // A refused or failed elevation ends the command at once, and with it
    // the reason to wait.  A copy that ended well keeps to the handshake.
    if (const std::optional<int> ended = copy.ExitCode(); ended && *ended != 0) {
      CloseHandle(relaunching);
      return OutcomeOfElevatedCopy(*ended);
    }
    MutexHandle wizard = OpenMutex(kWizardMutex);
    if (wizard.IsValid() || GetLastError() == ERROR_ACCESS_DENIED) {
      CloseHandle(wizard);
      CloseHandle(relaunching);
      break;
    }
    std::this_thread::sleep_for(kWaitInterval);
  }
  // The copy's wizard runs without this process; PLUGINSETUP goes with it.
  // Only an unattended run stays to tell how the copy ended.
  if (!options.Unattended) return kExitInstalled;
  return OutcomeOfElevatedCopy(copy.WaitForExit());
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
  // A person at the screen has seen how it went.
  return options.Unattended ? result : kExitInstalled;
}
