// The setup wizard, the installer's only window: a welcome page, then the
// requirements page when the host program is missing or too old, or the
// copy page, where the carried files are written into the host's folder,
// and after a whole copy the finish page, whose Finish button registers
// the plug-in with the host.
#pragma once

#include <QMessageBox>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SetupFunctions.h"
#include "system/WinTypes.h"

namespace Ui {
class TfrmInstall;
}
class QPainter;
class TPaintBox;

// The host's folder as the host check read it from the registry.
extern std::string HostDir;

// Registry keys under HKEY_LOCAL_MACHINE: the host's uninstall entry and
// its own key, read only; the plug-in's registration, written on Finish.
inline constexpr const char* kHostUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta";
inline constexpr const char* kHostVersionKey = "Software\\Quarnel\\orvnt\\MainProgram";
inline constexpr const char* kPluginKey = "Software\\Quarnel\\OrVNt\\Plugins\\FNMsExcel";
inline constexpr const char* kPluginName = "Fennick for MS Excel V2.5";

// The maker's pages that the requirements page offers.
inline constexpr const char* kHostDownloadAddress = "https://www.quarnel.com/download/orvanta.zip";
inline constexpr const char* kMakerHomePage = "https://www.quarnel.com/";

// True when the host's version, major.minor, is 1.53 or later.
bool IsHostVersionSupported(std::int32_t VersionHi, std::int32_t VersionLo);

// Every message box of the wizard passes here.  Unset, the box is shown
// modally; an unattended run sets an answerer that shows nothing.
using TMessageBoxAnswerer = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon Icon, const QString& Title, const QString& Text,
    QMessageBox::StandardButtons Buttons)>;
extern TMessageBoxAnswerer MessageBoxAnswerer;

class TfrmInstall : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmInstall(QWidget* parent = nullptr);
  ~TfrmInstall() override;

  // The system's text for ErrorCode into Text; with Show set, a warning
  // box titled Title shows it, behind Prefix and a line break when Prefix
  // is not empty.
  void ShowSystemError(bool Show, win::DWORD ErrorCode, const std::string& Title,
                       const std::string& Prefix, std::string& Text);

  // Whether the host's folder refuses this process the plug-in library.
  bool IsTargetAccessDenied();

  std::int32_t WizardStep() const { return FWizardStep; }
  bool CopyDone() const { return FCopyDone; }
  // Whether Finish has written the registration.
  bool Registered() const { return FRegistered; }
  const char* PageText() const { return FPageText; }
  TOperations& Operations() { return *FOperations; }

 signals:
  // The wizard moved on to another page (or closed).
  void StepChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpFonts();
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void btnNextClick();
  void btnCancelClick();
  void btnDownLoadClick();
  void btnHomePageClick();
  void pbPaint(TPaintBox& Sender, QPainter& Canvas);

  void NextStep();
  bool CheckHost();
  void ShowRequirementsPage();
  void ShowCopyPage();
  void ShowFinishPage();
  void RegisterPlugin();
  void RemoveEmptyLibraryOfTheAccessTest();

  void OperationsProgress(TOperations& Sender, std::int32_t Percent);
  void OperationsError(TOperations& Sender, win::DWORD ErrorCode, const std::string& ErrorText);
  void OperationsTerminate(vcl::TThread& Sender);

  std::unique_ptr<Ui::TfrmInstall> ui;
  std::int32_t FWizardStep = 0;
  std::unique_ptr<TOperations> FOperations;
  bool FCopyDone = false;
  const char* FPageText = nullptr;
  bool FCloseQueryEnabled = true;
  bool FRegistered = false;
  bool FDestroying = false;
  bool FCreatedEmptyLibrary = false;  // by the access test, for the copy
};

// The application's title, the caption of the window and of its boxes.
inline constexpr const char* kApplicationTitle = "Install";
