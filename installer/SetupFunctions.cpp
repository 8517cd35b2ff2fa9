#include "SetupFunctions.h"

#include <algorithm>

#include "system/LastError.h"
#include "system/Resources.h"

using namespace win;

DWORD GetRCDataSize(const char* ResourceName) {
  if (ResourceName == nullptr) return 0;
  return SizeofResource(FindResource(ResourceName));
}

std::string ResourceNameOf(std::size_t n) { return "file" + std::to_string(n); }

TOperations::TOperations(bool CreateSuspended, const std::vector<std::string>& Files)
    : vcl::TThread(true), FFiles(Files) {
  if (!CreateSuspended) Start();
}

TOperations::~TOperations() {
  // Execute reads the members, which are gone before the base destructor
  // would stop the thread.
  Terminate();
  WaitFor();
}

void TOperations::Execute() {
  FResultCode = kCopyRunning;
  FWritten = 0;
  FTotalSize = 0;
  for (std::size_t n = 1; n <= FFiles.size(); ++n) {
    FTotalSize += GetRCDataSize(ResourceNameOf(n).c_str());
  }
  bool copied = true;
  for (std::size_t n = 1; n <= FFiles.size(); ++n) {
    FTargetFile = FTargetDir + FFiles[n - 1];
    FResourceName = ResourceNameOf(n);
    copied = CopyResourceToFile();
    if (!copied || Terminated()) break;
  }
  if (Terminated()) {
    FResultCode = kCopyStopped;
  } else if (!copied) {
    FResultCode = kCopyFailed;
    DoError();
  } else {
    FResultCode = kCopyDone;
  }
}

bool TOperations::CopyResourceToFile() {
  DoProgress();
  FErrorText = "GET RESOURCE: Error ";
  const HRSRC resource = FindResource(FResourceName);
  const DWORD size = SizeofResource(resource);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(resource));
  if (bytes == nullptr || size == 0) {
    // An empty resource counts as a missing one; its lookup left no error.
    FErrorCode = resource.IsValid() ? ERROR_RESOURCE_NAME_NOT_FOUND : GetLastError();
    return false;
  }

  FileHandle target =
      CreateFile(FTargetFile, GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!target.IsValid()) {
    FErrorText = "CREATE FILE: Error ";
    FErrorCode = GetLastError();
    return false;
  }
  const bool written = WriteChunks(target, bytes, size);
  CloseHandle(target);
  // Half a file is worse than none: the plug-in could not load it.
  if (!written) DeleteFile(FTargetFile);
  return written;
}

bool TOperations::WriteChunks(FileHandle& Target, const unsigned char* Bytes, DWORD Size) {
  DWORD done = 0;
  while (done < Size) {
    if (Terminated()) return false;
    const DWORD chunk = std::min(Size - done, kCopyChunkSize);
    DWORD wrote = 0;
    if (!WriteFile(Target, Bytes + done, chunk, wrote) || wrote != chunk) {
      FErrorText = "WRITE TO FILE: Error ";
      FErrorCode = GetLastError();
      return false;
    }
    done += chunk;
    FWritten += chunk;
    FPercent = FTotalSize == 0 ? 100 : static_cast<std::int32_t>(FWritten * 100 / FTotalSize);
    DoProgress();
  }
  return true;
}

void TOperations::DoProgress() {
  Synchronize([this] {
    if (OnProgress) OnProgress(*this, FPercent);
  });
}

void TOperations::DoError() {
  Synchronize([this] {
    if (OnError) OnError(*this, FErrorCode, FErrorText);
  });
}
