#include "SetupFunctions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "system/LastError.h"
#include "system/Resources.h"
#include "system/SafeSave.h"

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
  // What killed copies left beside the targets goes first.
  RemoveStaleTemporaries(FTargetDir);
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

  // The new bytes go to a temporary file beside the target and take its
  // name only when they are whole and on the disk: a kill, a full disk or
  // a stop leaves the previous file as it was.  The rename also gives the
  // target a new inode, so a host that has the old library mapped keeps
  // its pages.
  FErrorText = "CREATE FILE: Error ";
  ExistingTarget existing;
  TemporaryFile temporary;
  if (!OpenExistingTarget(existing) ||
      !temporary.Create(FTargetFile, existing.Exists ? 0600 : 0666) ||
      (existing.Exists && !temporary.KeepOwnerAndMode(existing.Status))) {
    FErrorCode = GetLastError();
    return false;
  }
  if (!WriteChunks(temporary, bytes, size)) return false;
  StopPoint("copy-written");
  if (!temporary.Finish() || !temporary.ReplaceFinalName()) {
    FErrorText = "WRITE TO FILE: Error ";
    FErrorCode = GetLastError();
    return false;
  }
  return true;
}

// The file under the target name is opened as the copy always opened it,
// so that a read-only file or one that another process holds without
// sharing refuses the copy as before; the handle is kept until the new
// file has replaced it.  A symbolic link under the name is not followed:
// the new file replaces the link itself, so nothing outside the target
// folder is written.  A folder or any other kind of file is refused.
bool TOperations::OpenExistingTarget(ExistingTarget& existing) {
  struct stat st {};
  if (::lstat(FTargetFile.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    SetLastErrorFromErrno();
    return false;
  }
  if (S_ISLNK(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  existing.Handle =
      CreateFile(FTargetFile, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!existing.Handle.IsValid()) return false;
  if (::fstat(existing.Handle.Descriptor(), &existing.Status) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  existing.Exists = true;
  return true;
}

bool TOperations::WriteChunks(TemporaryFile& Target, const unsigned char* Bytes, DWORD Size) {
  DWORD done = 0;
  while (done < Size) {
    if (Terminated()) return false;
    const DWORD chunk = std::min(Size - done, kCopyChunkSize);
    if (!Target.Write(Bytes + done, chunk)) {
      FErrorText = "WRITE TO FILE: Error ";
      FErrorCode = GetLastError();
      return false;
    }
    StopPoint("copy-chunk");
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
