// Copying the files that the installer carries inside itself: the data
// resources "file1" to "fileN" are written, in order, to the N names of a
// list inside one target folder, on a thread of their own, with progress
// and failure reports run on the main thread.  Nothing here knows which
// files they are.
//
// Each file is written whole or not at all: beside its target under a
// temporary name, synced, then renamed over the target (see SafeSave.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/FileApi.h"
#include "system/SafeSave.h"
#include "system/WinTypes.h"
#include "thread/TThread.h"

// The size in bytes of the program's data resource of that name (found
// without regard to case); 0 when there is none.
win::DWORD GetRCDataSize(const char* ResourceName);

// Bytes written by one write call: progress and stop requests are served
// between chunks.
inline constexpr win::DWORD kCopyChunkSize = 200000;

// FResultCode values.
inline constexpr std::int32_t kCopyDone = 0;
inline constexpr std::int32_t kCopyStopped = 1;
inline constexpr std::int32_t kCopyFailed = 2;
inline constexpr std::int32_t kCopyRunning = 3;

class TOperations : public vcl::TThread {
 public:
  using TProgressEvent = std::function<void(TOperations& Sender, std::int32_t Percent)>;
  using TErrorEvent =
      std::function<void(TOperations& Sender, win::DWORD ErrorCode, const std::string& ErrorText)>;

  // Keeps a copy of Files: later changes to the caller's list do not reach
  // the thread.
  TOperations(bool CreateSuspended, const std::vector<std::string>& Files);
  ~TOperations() override;

  std::int32_t FResultCode = kCopyRunning;
  win::DWORD FErrorCode = 0;
  std::string FErrorText;
  std::string FTargetFile;
  std::string FResourceName;
  std::int32_t FPercent = 0;
  std::int64_t FTotalSize = 0;
  std::int64_t FWritten = 0;
  TProgressEvent OnProgress;
  TErrorEvent OnError;
  // Set by the owner before the thread starts.
  std::string FTargetDir;
  std::vector<std::string> FFiles;

 protected:
  void Execute() override;

 private:
  // What lies under the target name before the copy replaces it.
  struct ExistingTarget {
    bool Exists = false;  // a regular file, opened and held in Handle
    win::FileHandle Handle;
    struct stat Status {};
  };

  bool CopyResourceToFile();
  bool OpenExistingTarget(ExistingTarget& existing);
  bool WriteChunks(win::TemporaryFile& Target, const unsigned char* Bytes, win::DWORD Size);
  void DoProgress();
  void DoError();
};

// The resource name of entry n (1-based) of the list.
std::string ResourceNameOf(std::size_t n);
