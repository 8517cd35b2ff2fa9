// The library's face to the host: three exports that identify it, one that
// sets its language and settings file, and StartPlugin, which runs the main
// window modally.  Nothing else leaves the library.
#include <QApplication>

#include <cstdint>
#include <memory>
#include <string>

#include "PluginIcons.h"
#include "TextIds.h"
#include "TfrmOptions.h"
#include "ViReplacer.h"
#include "automation/ComInit.h"
#include "documentForm.h"
#include "system/Messages.h"
#include "system/SpecialFolders.h"
#include "system/Trace.h"
#include "thread/TThread.h"
#include "translator.h"

#define FN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::int32_t kMagicNumber = 23;
constexpr std::int32_t kPluginInfo = 2;
constexpr char kPluginTitle[] = "Fennick for MS Excel";

constexpr std::int32_t ptLanguage = 1;
constexpr std::int32_t ptSettingsFile = 2;

// From the library's load to its unload: the string table with the default
// texts of the options dialog and the table editor, in that order, and
// automation on the loading thread, which is the thread the windows and the
// worker's synchronised calls run on.
class TLibraryLife {
 public:
  TLibraryLife() {
    vcl::TThread::SetMainThread();
    Translator();
    RegisterOptionTexts();
    RegisterEditorTexts();
    ole::CoInitialize();
  }
  ~TLibraryLife() { ole::CoUninitialize(); }
  TLibraryLife(const TLibraryLife&) = delete;
  TLibraryLife& operator=(const TLibraryLife&) = delete;
};
const TLibraryLife libraryLife;

// The name's extension replaced by ".lnm", or ".lnm" added.
std::string LanguageFileName(const std::string& language) {
  const std::size_t dot = language.rfind('.');
  return (dot == std::string::npos ? language : language.substr(0, dot)) + ".lnm";
}

// A language is a name, never a way out of the program's folder.
bool IsPlainLanguageName(const std::string& language) {
  return language.find('/') == std::string::npos && language.find("..") == std::string::npos;
}

void LoadLanguage(const std::string& language) {
  if (language.empty() || !IsPlainLanguageName(language)) return;
  const std::string program = win::GetProgramFileName();
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  Translator().LoadFromFile(folder + "fennick_excel_" + LanguageFileName(language));
}

// Frees the table editor, then the main window, on every way out of
// StartPlugin.
class TWindowsRelease {
 public:
  explicit TWindowsRelease(std::unique_ptr<TViewReplacer>& window) : window_(window) {}
  ~TWindowsRelease() {
    FreeTableEditor();
    ViewReplacer = nullptr;
    window_.reset();
  }
  TWindowsRelease(const TWindowsRelease&) = delete;
  TWindowsRelease& operator=(const TWindowsRelease&) = delete;

 private:
  std::unique_ptr<TViewReplacer>& window_;
};

// The windows need an application object.  A Qt host has its own; in a
// host that is no Qt program the library brings one for the call, made
// before the windows and gone after them.
class TCallApplication {
 public:
  TCallApplication() {
    if (QCoreApplication::instance() == nullptr) own_ = std::make_unique<QApplication>(argc_, argv_);
  }
  TCallApplication(const TCallApplication&) = delete;
  TCallApplication& operator=(const TCallApplication&) = delete;

 private:
  // QApplication keeps the arguments for its whole life.
  static inline char name_[] = "FNForMsExcel";
  static inline char* argv_[] = {name_, nullptr};
  static inline int argc_ = 1;
  std::unique_ptr<QApplication> own_;
};

bool RunMainWindow(win::HWND HostMainWnd, win::HWND HostNotifyWnd) {
  std::unique_ptr<TViewReplacer> window;
  TWindowsRelease release(window);
  window = std::make_unique<TViewReplacer>();
  ViewReplacer = window.get();
  window->FHostMainWnd = HostMainWnd;
  window->FHostNotifyWnd = HostNotifyWnd;
  window->FReplacer.reset();
  window->SetDefaultTexts(kMainWindowTextBase);
  window->InitView();
  window->LoadSettings();
  window->setWindowIcon(LoadPluginIcon());
  window->exec();
  const bool started = window->FReplacer != nullptr;
  if (started) {
    window->FReplacer->Terminate();
    window->FReplacer->WaitFor();
    window->FReplacer.reset();
  }
  window->SaveSettings();
  return started;
}

}  // namespace

FN_EXPORT std::int32_t PluginParameters(std::int32_t ParamType, const char* Value) {
  const std::string text = Value != nullptr ? Value : "";
  try {
    switch (ParamType) {
      case ptLanguage: LoadLanguage(text); return 1;
      case ptSettingsFile: SettingsFileName = text; return 1;
      default: return -1;
    }
  } catch (...) {
    // Nothing may unwind into the host; the text keeps what it had.
    win::TraceDroppedError("PluginParameters");
    return 1;
  }
}

FN_EXPORT std::int32_t getMagicNumber() { return kMagicNumber; }

FN_EXPORT std::int32_t getPluginInfo() { return kPluginInfo; }

FN_EXPORT const char* GetPluginTitle() { return kPluginTitle; }

FN_EXPORT bool StartPlugin(win::HWND HostMainWnd, win::HWND HostNotifyWnd) {
  try {
    const TCallApplication application;
    return RunMainWindow(HostMainWnd, HostNotifyWnd);
  } catch (...) {
    // The host has no channel for a failure; its windows are gone already.
    win::TraceDroppedError("StartPlugin");
    return false;
  }
}
