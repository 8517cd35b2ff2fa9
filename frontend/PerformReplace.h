// The thread of one replace run.  It opens and checks the translation table,
// starts the spreadsheet application, then asks the host for files one at a
// time and runs each through the engine.  It reaches the windows only
// through Synchronize, so every report and request runs on the main thread,
// in order: a file's result to the window, its record to the host, then the
// next request.
//
// The main window creates it suspended, sets FState to rsRunning, the
// run's settings and the event handlers, then resumes it.  The object
// outlives Execute: its state, error code and cell and the last host
// record stay readable until it is freed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "HostProtocol.h"
#include "MSExcelFennick.h"
#include "mdFiltres.h"
#include "thread/TThread.h"

enum TReplacerState : std::int32_t {
  rsRunning = 0,
  rsAborted = 1,
  rsCompleted = 2,
  rsTableOpenError = 3,
  rsExcelStartError = 4,
  rsTableCheckError = 5,
};

class TReplacer : public vcl::TThread {
 public:
  // Not suspended: starts once this object is whole.
  explicit TReplacer(bool CreateSuspended);
  // Stops a thread that still runs before the fields it works on go.
  ~TReplacer() override;

  // True when the full path, folder included, fits "*.xls;*.xlsx".
  bool MatchesExcelMask(const std::string& Path) const;

  std::unique_ptr<TMSExcelFennick> FEngine;  // lives while Execute runs
  THostFileResult FHostResult;               // posted to the host by address
  std::int32_t FResultCode = 0;
  std::int32_t FReplaceCount = 0;
  std::int64_t FSizeBefore = 0;
  std::int64_t FSizeAfter = 0;
  std::int32_t FProgress = 0;

  std::function<void(TReplacer& Sender)> OnNeedNextFile;
  std::function<void(TReplacer& Sender, THostFileResult* Rec)> OnFileDone;
  std::function<void(TReplacer& Sender, std::int32_t ResultCode, std::int32_t ErrorCode,
                     std::int32_t Amount, std::int64_t SizeBefore, std::int64_t SizeAfter)>
      OnFileResult;
  std::function<void(TReplacer& Sender, std::int32_t Percent)> OnProgress;

  std::uint32_t FSearchFlags = 0;
  bool FBackup = false;
  std::string FTableFile;

  // Written by the main thread too (rsCompleted when the host has no more
  // files); the worker writes the end state.
  std::atomic<TReplacerState> FState{rsRunning};
  std::int32_t FErrorCode = 0;  // engine step after the last file or a failed check
  std::int32_t FErrorRow = 0;
  std::int32_t FErrorCol = 0;

  // The host's next file.  The main thread stores FFileName and FFileAttr
  // first and raises FFileReady last; the worker reads them only after it
  // has seen the flag, which publishes them.
  std::string FFileName;
  std::int32_t FFileAttr = -1;  // Windows attributes, -1 when unreadable
  std::atomic<bool> FFileReady{false};
  // Set by the main thread while it asks the user whether to abort.
  std::atomic<bool> FPaused{false};

 protected:
  void Execute() override;

 private:
  void RunFiles();
  void HoldWhilePaused();
  bool WaitForFile();
  void ProcessReadyFile();
  void FillHostResult();

  void RequestNextFile();
  void ReportFileResult();
  void ReportFileDone();
  void ReportProgress();
  void EngineProgress(TMSExcelFennick& Sender, std::int32_t Percent);
  void ShowProgress();
  void ShowPendingProgress();

  TPartFilterList FMasks;
  // Progress reports faster than a screen shows them wait for the next one
  // or for the file's result; the newest percent is never dropped.
  std::int32_t FShownProgress = -1;  // -1: none shown for this file yet
  bool FProgressPending = false;
  std::chrono::steady_clock::time_point FLastProgressShown{};
};
