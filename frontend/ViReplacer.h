// The plug-in's main window.  The user chooses the translation table and
// the search options, starts one run of the worker over the files the host
// hands out one at a time, watches the run in two grids and can abort it.
//
// Besides its Qt window it has a window of the message layer: the host's
// replies (WM_HOST_REPLY) and system commands (WM_SYSCOMMAND) reach it
// there, and its handle travels with every request to the host.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PerformReplace.h"
#include "TOpenDialog.h"
#include "documentForm.h"
#include "system/Messages.h"

namespace Ui {
class TViewReplacer;
}

// The settings file's full path: set by the host, or found by the first
// load or save of the settings; kept until the library unloads.
extern std::string SettingsFileName;
void ReleaseSettingsFileName();

class TViewReplacer : public QDialog {
  Q_OBJECT

 public:
  explicit TViewReplacer(QWidget* Owner = nullptr);
  ~TViewReplacer() override;

  // The window's handle in the message layer.
  win::HWND Handle() const;

  // The English defaults of the window's texts, and the captions from the
  // string table.  The texts of grids and messages have fixed ids (208 to
  // 239); only the controls' captions are numbered, from Base + 2.
  void SetDefaultTexts(std::int32_t Base);
  void TranslateCaptions(std::int32_t Base);

  // Captions, grids, counters and buttons, once before the settings load.
  void InitView();
  void LoadSettings();
  void SaveSettings();

  // The path in the translation table's box: the table editor opens it,
  // and puts there a new table it saved.
  QString TableFileName() const;
  void SetTableFileName(const QString& Path);
  // After a missing table, the user is sent to choose one.
  void FocusTableBrowse();

  void CollectSearchFlags();
  void UpdateButtons();
  void FormCloseQuery(bool& CanClose);
  void WMSysCommand(win::WPARAM Command);
  void FormResize();

  // Handlers of the worker's events (on the host's thread).
  void ReplacerNeedNextFile(TReplacer& Sender);
  void ReplacerFileDone(TReplacer& Sender, THostFileResult* Rec);
  void ReplacerProgress(TReplacer& Sender, std::int32_t Percent);
  void ReplacerFileResult(TReplacer& Sender, std::int32_t ResultCode, std::int32_t ErrorCode,
                          std::int32_t Amount, std::int64_t SizeBefore, std::int64_t SizeAfter);
  void ReplacerTerminate();
  win::LRESULT WMHostReply(win::WPARAM wParam, win::LPARAM lParam);
  void AddFileRow();
  void UpdateStatistics(std::int32_t ResultCode, std::int64_t SizeBefore, std::int64_t SizeAfter);

  // The worker of the current or last run; none until the first Start.
  std::unique_ptr<TReplacer> FReplacer;
  win::HWND FHostMainWnd = 0;
  win::HWND FHostNotifyWnd = 0;

  TOpenDialog dlgOpen;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void btnStartClick();
  void btnHelpClick();
  void btnLoadClick();
  void btnOptionsClick();
  void chkWholeCellClick();
  void btnNewClick();
  void btnEditClick();
  void FormShow();
  bool FormKeyDown(int Key);

  win::LRESULT WindowProcedure(win::UINT Message, win::WPARAM wParam, win::LPARAM lParam);
  void SetWindowFont();
  void SetUpGrids();
  void SetUpPictures();
  void SetSearchControls(std::int32_t Word);
  void SetStatusLine(const std::string& Text);
  void PlayEndSound();
  void StopWorker();
  bool RunGoesOn() const;
  int LastRow() const;

  std::unique_ptr<Ui::TViewReplacer> ui;
  std::unique_ptr<win::MessageWindow> FMessages;
  // Set while WMSysCommand changes the window's state itself, so that the
  // change is not taken for one the desktop made.
  bool FApplyingSysCommand = false;
  Qt::WindowStates FLastWindowState;

  // The totals that sgStatus shows.
  std::int32_t FFilesTotal = 0;
  std::int32_t FFilesUnchanged = 0;
  std::int32_t FFilesSuccessful = 0;
  std::int32_t FFilesFailed = 0;
  std::int64_t FTotalSizeBefore = 0;
  std::int64_t FTotalSizeAfter = 0;
  std::int64_t FSuccessSizeBefore = 0;
  std::int64_t FSuccessSizeAfter = 0;
};

// The window while StartPlugin runs; null otherwise.
extern TViewReplacer* ViewReplacer;

// The calls a run's end makes that tests watch.  Each is OpenTableEditor
// or the end sound unless a test put its own in place; an empty function
// puts the default back.  Only tests replace them.
using TTableEditorOpener = std::function<void(TTableEditorMode Mode, const TTableCell* Cell,
                                              std::int32_t ErrorKind)>;
void SetTableEditorOpener(TTableEditorOpener Opener);
// The end sound: the wave file, or an empty name for the system's beep.
using TEndSoundPlayer = std::function<void(const std::string& WaveFile)>;
void SetEndSoundPlayer(TEndSoundPlayer Player);
