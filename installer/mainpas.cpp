#include "mainpas.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "OrvantaFunctions.h"
#include "PageText.h"
#include "PluginInfo.h"
#include "TPaintBox.h"
#include "system/ErrorText.h"
#include "system/LastError.h"
#include "system/Shell.h"
#include "system/Trace.h"
#include "ui_mainpas.h"
#include "vcl/TAnchorLayout.h"
#include "vcl/TRegistry.h"

using namespace win;

std::string HostDir;
TMessageBoxAnswerer MessageBoxAnswerer;

namespace {

const char* const kWelcomeText =
    "Welcome to the \"Fennick for MS Excel V2.5\" Setup program. This program will install "
    "\"Fennick for MS Excel V2.5\" on your computer. Click Next to continue or Cancel to quit "
    "from Setup program.";
const char* const kRequirementsText =
    "  \"Fennick for MS Excel V2.5\" is a plugin and it require program \"Orvanta\". If "
    "\"Orvanta\" is not installed on your computer or if you have old version of this program "
    "you can not install \"Fennick for MS Excel V2.5\". If you want to continue installation you "
    "must download and install program - \"Orvanta\". That program has size about 1.5 Mb and you "
    "can  find it on Quarnel homepage. Also you can directly download it if you press to the "
    "following button.";
const char* const kCopyText = "Files copy to selected disk.";
const char* const kFinishText =
    "Setup has finished installing the application on your computer. You may launch program "
    "\"Orvanta\" and run installed plugin \"Fennick for MS Excel V2.5\" from menu\\Plug-ins. Click "
    "Finish to continue.";

// The nearest fonts there are to the form's Windows fonts, at their pixel
// heights.
QFont PixelFont(const QStringList& families, int pixels, bool bold, bool italic = false) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

const QStringList kSansSerif{"MS Sans Serif", "Liberation Sans", "DejaVu Sans"};
const QStringList kTahoma{"Tahoma", "DejaVu Sans", "Liberation Sans"};

constexpr int kWelcomeTextTop = 22;
constexpr int kRequirementsTextTop = 38;

QMessageBox::StandardButton AskUser(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons) {
  if (MessageBoxAnswerer) return MessageBoxAnswerer(icon, title, text, buttons);
  QMessageBox box(icon, title, text, buttons, owner);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool IsHostVersionSupported(std::int32_t VersionHi, std::int32_t VersionLo) {
  return VersionHi >= 2 || (VersionHi == 1 && VersionLo >= 53);
}

TfrmInstall::TfrmInstall(QWidget* parent) : QWidget(parent), ui(new Ui::TfrmInstall) {
  ui->setupUi(this);
  vcl::TAnchorLayout::Install(this);
  // The form's dialog border: the window keeps the form's size.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  SetUpFonts();
  // Labels take the size of their texts.
  ui->Label2->adjustSize();
  ui->Label3->adjustSize();
  ui->imgLabel->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
  ui->pb->Tag = kWelcomeTextTop;
  ui->pb->FontColor = palette().color(QPalette::WindowText);
  ui->pb->OnPaint = [this](TPaintBox& Sender, QPainter& Canvas) { pbPaint(Sender, Canvas); };
  connect(ui->btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
  connect(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(ui->btnDownLoad, &QPushButton::clicked, this, [this] { btnDownLoadClick(); });
  connect(ui->btnHomePage, &QPushButton::clicked, this, [this] { btnHomePageClick(); });
  FormCreate();
}

TfrmInstall::~TfrmInstall() {
  // A copy still running is stopped while the controls are still there;
  // what it reports meanwhile no longer moves the wizard on.
  FDestroying = true;
  FOperations.reset();
}

void TfrmInstall::SetUpFonts() {
  setFont(PixelFont(kSansSerif, 11, false));
  ui->lblCaption->setFont(PixelFont(kTahoma, 19, true, true));
  ui->pb->setFont(PixelFont(kSansSerif, 11, true));
  ui->Label2->setFont(PixelFont(kSansSerif, 19, true));
  ui->Label3->setFont(PixelFont(kSansSerif, 12, true));
  ui->gbxProgress->setFont(PixelFont(kSansSerif, 11, true));
}

void TfrmInstall::FormCreate() {
  FPageText = kWelcomeText;
  FCopyDone = false;
  FWizardStep = 0;
  FillPluginFiles();
  FOperations = std::make_unique<TOperations>(true, PluginFiles);
  FOperations->SetPriority(vcl::TThreadPriority::tpNormal);
  FOperations->OnProgress = [this](TOperations& Sender, std::int32_t Percent) {
    OperationsProgress(Sender, Percent);
  };
  FOperations->OnError = [this](TOperations& Sender, DWORD ErrorCode,
                                const std::string& ErrorText) {
    OperationsError(Sender, ErrorCode, ErrorText);
  };
  FOperations->OnTerminate = [this](vcl::TThread& Sender) { OperationsTerminate(Sender); };
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TfrmInstall::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

// The icon and the title are centred as one group: where they go depends on
// the title's width, which no anchor can say.  The gap between them stays
// the form's.
void TfrmInstall::FormShow() {
  const int gap = ui->lblCaption->x() - (ui->imgLabel->x() + ui->imgLabel->width());
  ui->lblCaption->setText(QStringLiteral("Fennick for MS Excel V2.5 Install "));
  ui->lblCaption->adjustSize();
  const int left = (ui->pnlMain->width() - ui->imgLabel->width() - ui->lblCaption->width() - gap) / 2;
  ui->imgLabel->move(left, ui->imgLabel->y());
  ui->lblCaption->move(left + ui->imgLabel->width() + gap, ui->lblCaption->y());
}

void TfrmInstall::closeEvent(QCloseEvent* event) {
  if (!FCloseQueryEnabled || FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool TfrmInstall::FormCloseQuery() {
  if (FWizardStep != 3) {
    const auto answer = AskUser(this, QMessageBox::Question, QStringLiteral("Confirmation"),
                                QStringLiteral("Are you sure you want to quit?"),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return false;
  }
  // The answer may have come after the copy ended; only a copy that still
  // runs is stopped.  The wait serves the thread's synchronised calls, or
  // both threads would wait for each other.
  if (FWizardStep == 2) {
    FOperations->Terminate();
    FOperations->WaitFor();
  }
  return true;
}

void TfrmInstall::btnNextClick() {
  try {
    NextStep();
  } catch (const vcl::ERegistryException& error) {
    // The application's default error box: the wizard stays where it was,
    // and Next or Finish may be pressed again.
    AskUser(this, QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
            QString::fromStdString(error.what()), QMessageBox::Ok);
  }
}

void TfrmInstall::btnCancelClick() { close(); }

void TfrmInstall::btnDownLoadClick() { ShellExecute("open", kHostDownloadAddress); }

void TfrmInstall::btnHomePageClick() { ShellExecute("open", kMakerHomePage); }

void TfrmInstall::NextStep() {
  switch (FWizardStep) {
    case 0:
      if (!CheckHost()) return;
      break;
    case 2:
      ui->gbxProgress->hide();
      ui->btnNext->setEnabled(true);
      ui->btnNext->setFocus();
      break;
    case 3:
      if (FCopyDone) {
        BeforeRegisterPlugin(HostDir);
        RegisterPlugin();
      }
      close();
      emit StepChanged();
      return;
    default: break;
  }
  ++FWizardStep;
  switch (FWizardStep) {
    case 1: ShowRequirementsPage(); break;
    case 2: ShowCopyPage(); break;
    case 3: ShowFinishPage(); break;
    default: break;
  }
  emit StepChanged();
}

// Answers false when the wizard ends here instead (no right to write).
bool TfrmInstall::CheckHost() {
  vcl::TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(kHostUninstallKey)) return true;
  HostDir = registry.ReadString("SourceDirectory");
  registry.CloseKey();

  registry.OpenKeyReadOnly(kHostVersionKey);
  std::int32_t versionHi = 0;
  std::int32_t versionLo = 0;
  try {
    versionHi = registry.ReadInteger("VersionHi");
    versionLo = registry.ReadInteger("VersionLo");
  } catch (const vcl::ERegistryException&) {
    win::TraceDroppedError("TfrmInstall::CheckHost");
    versionHi = 0;
    versionLo = 0;
  }
  registry.CloseKey();

  if (HostDir.empty() || !IsHostVersionSupported(versionHi, versionLo)) return true;
  FWizardStep = 1;
  if (!IsTargetAccessDenied()) return true;
  AskUser(this, QMessageBox::Information, QString::fromLatin1(kApplicationTitle),
          QStringLiteral("Please launch the setup program with administrator's rights."),
          QMessageBox::Ok);
  FCloseQueryEnabled = false;
  close();
  emit StepChanged();
  return false;
}

bool TfrmInstall::IsTargetAccessDenied() {
  const std::string target = HostDir + PluginFiles.front();
  // The copy replaces a link under the library's name and never writes
  // through it; the tests below would open or create what it points at,
  // outside the host's folder.  The folder's own rights decide instead.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return ::access(HostDir.c_str(), W_OK) != 0 && errno == EACCES;
  }
  if (CanOpenExclusive(target)) return false;
  DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) {
    FCreatedEmptyLibrary = CanCreateFile(target);
    if (!FCreatedEmptyLibrary) code = GetLastError();
  }
  return code == ERROR_ACCESS_DENIED;
}

// The copy replaces a file only with a whole new one, so a stopped or
// failed copy would leave the empty library of the access test behind,
// which no host can load.  It goes again while it is still that file.
void TfrmInstall::RemoveEmptyLibraryOfTheAccessTest() {
  if (!FCreatedEmptyLibrary) return;
  FCreatedEmptyLibrary = false;
  const std::string target = HostDir + PluginFiles.front();
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    DeleteFile(target);
  }
}

void TfrmInstall::ShowRequirementsPage() {
  FWizardStep = 3;
  ui->Label2->show();
  ui->Label3->show();
  ui->btnDownLoad->show();
  ui->btnHomePage->show();
  FPageText = kRequirementsText;
  ui->pb->Tag = kRequirementsTextTop;
  ui->pb->FontColor = Qt::blue;
  ui->pb->update();
  ui->btnNext->setText(QStringLiteral("Finish"));
  ui->btnCancel->setEnabled(false);
  ui->btnDownLoad->setFocus();
}

void TfrmInstall::ShowCopyPage() {
  FPageText = kCopyText;
  ui->pb->update();
  ui->gbxProgress->show();
  ui->btnNext->setEnabled(false);
  FOperations->FTargetDir = HostDir;
  FOperations->Start();
}

void TfrmInstall::ShowFinishPage() {
  FPageText = kFinishText;
  ui->pb->update();
  ui->btnNext->setText(QStringLiteral("Finish"));
  ui->btnCancel->setEnabled(false);
}

void TfrmInstall::RegisterPlugin() {
  vcl::TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // A key that cannot be opened or created shows as the first value that
  // could not be written.
  registry.OpenKey(kPluginKey, true);
  for (std::size_t n = 1; n <= PluginFiles.size(); ++n) {
    registry.WriteString("SourceFile" + std::to_string(n), HostDir + PluginFiles[n - 1]);
  }
  registry.WriteString("pluginName", kPluginName);
  registry.WriteInteger("VersionPlgnHi", 2);
  registry.WriteInteger("VersionPlgnLo", 5);
  registry.CloseKey();
  FRegistered = true;
}

void TfrmInstall::OperationsProgress(TOperations&, std::int32_t Percent) {
  ui->gProgress->setValue(Percent);
}

void TfrmInstall::OperationsError(TOperations&, DWORD ErrorCode, const std::string& ErrorText) {
  std::string text;
  ShowSystemError(true, ErrorCode, ErrorText, {}, text);
}

void TfrmInstall::OperationsTerminate(vcl::TThread& Sender) {
  const std::int32_t result = static_cast<TOperations&>(Sender).FResultCode;
  if (result != kCopyDone) RemoveEmptyLibraryOfTheAccessTest();
  if (FDestroying) return;
  if (result == kCopyDone) {
    FCopyDone = true;
    NextStep();
  } else if (result == kCopyFailed && isVisible()) {
    FWizardStep = 3;
    NextStep();
  }
}

void TfrmInstall::ShowSystemError(bool Show, DWORD ErrorCode, const std::string& Title,
                                  const std::string& Prefix, std::string& Text) {
  Text = SysErrorMessage(ErrorCode);
  if (!Show) return;
  const std::string message = Prefix.empty() ? Text : Prefix + "\r\n" + Text;
  AskUser(this, QMessageBox::Warning, QString::fromStdString(Title),
          QString::fromStdString(message), QMessageBox::Ok);
}

void TfrmInstall::pbPaint(TPaintBox& Sender, QPainter& Canvas) {
  const QFontMetrics metrics(Canvas.font());
  TPageTextFont font;
  font.TextWidth = [&metrics](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  };
  font.TextHeight = [&metrics](const std::string&) { return metrics.height(); };
  for (const TPageTextPiece& piece : LayOutPageText(FPageText, Sender.width(), Sender.Tag, font)) {
    Canvas.drawText(piece.X, piece.Y + metrics.ascent(), QString::fromStdString(piece.Text));
  }
}
