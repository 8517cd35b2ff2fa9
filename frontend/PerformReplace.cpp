#include "PerformReplace.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "OrvantaFunctions.h"
#include "automation/ComInit.h"
#include "rplOptions.h"
#include "system/WinTypes.h"

namespace {

constexpr const char* kExcelMasks = "*.xls;*.xlsx";

// How long the worker sleeps between two looks at the flags that the main
// thread raises: short against a person's patience, long against a core
// spinning for nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// The shortest time between two progress reports that reach the window:
// about a screen's frame.  The engine reports after every table row.
constexpr auto kProgressInterval = std::chrono::milliseconds(20);

// The engine goes before the thread's automation initialisation does, on
// every way out of Execute.
class TEngineRelease {
 public:
  explicit TEngineRelease(std::unique_ptr<TMSExcelFennick>& engine) : engine_(engine) {}
  ~TEngineRelease() { engine_.reset(); }
  TEngineRelease(const TEngineRelease&) = delete;
  TEngineRelease& operator=(const TEngineRelease&) = delete;

 private:
  std::unique_ptr<TMSExcelFennick>& engine_;
};

bool IsFolder(std::int32_t attributes) {
  return attributes != -1 &&
         (static_cast<win::DWORD>(attributes) & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

TReplacer::TReplacer(bool CreateSuspended) : vcl::TThread(true) {
  if (!CreateSuspended) Resume();
}

TReplacer::~TReplacer() {
  // Execute works on this object's fields: it must end before they go.
  if (!Finished()) {
    Terminate();
    WaitFor();
  }
}

bool TReplacer::MatchesExcelMask(const std::string& Path) const {
  return MatchFilterList(Path, FMasks, true);
}

void TReplacer::Execute() {
  ole::ComScope automation;
  TEngineRelease release(FEngine);
  const TRunOptions options = TakeRunOptions();
  FEngine = std::make_unique<TMSExcelFennick>(this, FBackup, options.NameMask, FSearchFlags,
                                              static_cast<std::uint32_t>(options.FormatFlags));
  FEngine->OnProgress = [this](TMSExcelFennick& Sender, std::int32_t Percent) {
    EngineProgress(Sender, Percent);
  };
  try {
    if (!FEngine->OpenTable(FTableFile)) {
      FState = rsTableOpenError;
      return;
    }
    if (!FEngine->CheckTable()) {
      FErrorCode = FEngine->FStep;
      FErrorRow = FEngine->FErrorRow;
      FErrorCol = FEngine->FErrorCol;
      FState = rsTableCheckError;
      return;
    }
    if (!FEngine->StartExcel()) {
      FState = rsExcelStartError;
      return;
    }
    RunFiles();
  } catch (...) {
    // A report whose handler failed, or a workbook that would not close:
    // the run cannot go on, and must not look to the window as if it still
    // did.  The failure itself stays with the thread (FatalException).
    FState = rsAborted;
    throw;
  }
}

void TReplacer::RunFiles() {
  ParseFilterList(kExcelMasks, FMasks);
  Synchronize([this] { RequestNextFile(); });
  while (FState == rsRunning) {
    HoldWhilePaused();
    if (Terminated()) break;
    if (!WaitForFile()) continue;
    FFileReady = false;
    if (!IsFolder(FFileAttr)) {
      FShownProgress = -1;
      ProcessReadyFile();
      FillHostResult();
      ShowPendingProgress();
      Synchronize([this] { ReportFileResult(); });
      Synchronize([this] { ReportFileDone(); });
    }
    if (!Terminated()) Synchronize([this] { RequestNextFile(); });
  }
  FreeFilterList(FMasks);
  FState = Terminated() ? rsAborted : rsCompleted;
}

// While the user is asked whether to abort, the worker holds still at the
// lowest priority; a terminate request ends the hold.
void TReplacer::HoldWhilePaused() {
  while (FPaused && !Terminated()) {
    if (Priority() != vcl::TThreadPriority::tpLowest) SetPriority(vcl::TThreadPriority::tpLowest);
    std::this_thread::sleep_for(kPollInterval);
  }
  if (Priority() != vcl::TThreadPriority::tpNormal) SetPriority(vcl::TThreadPriority::tpNormal);
}

// True when the host's file is there; otherwise sleeps a moment, so that the
// loop looks at the pause, the terminate request and the state again.
bool TReplacer::WaitForFile() {
  if (FFileReady) return true;
  std::this_thread::sleep_for(kPollInterval);
  return false;
}

void TReplacer::ProcessReadyFile() {
  if (MatchesExcelMask(FFileName)) {
    FResultCode = FEngine->ProcessFile(FFileName);
    FSizeBefore = FEngine->FFileSize;
    FReplaceCount = FEngine->FReplaceCount;
    FErrorCode = FEngine->FStep;
  } else {
    FResultCode = rcNotSupported;
    FSizeBefore = GetFileSize64(FFileName);
    FReplaceCount = 0;
    FErrorCode = 0;
  }
}

// A failed file changes only the flags: the host keeps the size of the file
// reported before it.
void TReplacer::FillHostResult() {
  if (FResultCode != rcFailed) FSizeAfter = GetFileSize64(FFileName);
  SetHostResult(FHostResult, FResultCode, FSizeAfter);
}

void TReplacer::RequestNextFile() {
  if (!OnNeedNextFile) throw std::runtime_error("Please specify function");
  OnNeedNextFile(*this);
}

void TReplacer::ReportFileResult() {
  if (OnFileResult) {
    OnFileResult(*this, FResultCode, FErrorCode, FReplaceCount, FSizeBefore, FSizeAfter);
  }
}

void TReplacer::ReportFileDone() {
  if (OnFileDone) OnFileDone(*this, &FHostResult);
}

void TReplacer::ReportProgress() {
  if (OnProgress) OnProgress(*this, FProgress);
}

// Each report costs the worker a wait for the main thread: a percent the
// window shows already is not reported again, and one that comes sooner
// than a frame after the last is kept until the next report or the result.
void TReplacer::EngineProgress(TMSExcelFennick& /*Sender*/, std::int32_t Percent) {
  FProgress = Percent;
  if (Percent == FShownProgress) {
    FProgressPending = false;
    return;
  }
  if (std::chrono::steady_clock::now() - FLastProgressShown < kProgressInterval) {
    FProgressPending = true;
    return;
  }
  ShowProgress();
}

void TReplacer::ShowProgress() {
  Synchronize([this] { ReportProgress(); });
  FShownProgress = FProgress;
  FProgressPending = false;
  FLastProgressShown = std::chrono::steady_clock::now();
}

void TReplacer::ShowPendingProgress() {
  if (FProgressPending) ShowProgress();
}
