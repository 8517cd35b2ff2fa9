// The base of the engine object of a run: the owner thread, the backup
// switch, the size and match count of the current file, the cancel test,
// the backup copy of a workbook and the name of a file saved by mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {
class TThread;
}
namespace win {
class FileHandle;
class TemporaryFile;
}

class TBaseReplacer {
 public:
  explicit TBaseReplacer(vcl::TThread* Owner);
  virtual ~TBaseReplacer() = default;
  TBaseReplacer(const TBaseReplacer&) = delete;
  TBaseReplacer& operator=(const TBaseReplacer&) = delete;

  // True when the owner thread has been asked to stop.
  bool Cancelled() const;

  // Copies the first Size bytes of FileName to a new file beside it, named
  // FileName + ".bak", or ".bak0", ".bak1", ... when that is taken, with the
  // original's owner (where the process may) and mode.  True when no backup
  // is wanted (FBackup not 1) or the copy is complete and on the disk; false
  // when the original must not be saved over.  A copy that fails, is
  // cancelled or is killed leaves nothing under a backup's name.
  bool MakeBackup(const std::string& FileName, std::int64_t Size);

  // Before a file is saved under Target, a name built by the mask: what
  // lies there already is kept under a backup name by the same rule
  // (Target + ".bak", ".bak0", ...), unless it is the processed file
  // FileName itself (by any name), which the save replaces as its own.
  // False when nothing may be saved under Target: a folder or anything
  // else that is no regular file (a dangling link included), a file that
  // cannot be opened exclusively (read-only, locked, held open), or a
  // copy that failed or was cancelled.  True when nothing is there.
  bool KeepEntryUnderMaskName(const std::string& FileName, const std::string& Target);

  std::uint8_t FBackup = 1;           // 1: back up the original before saving over it
  vcl::TThread* FOwner = nullptr;     // the worker thread of the run; not owned
  std::int64_t FFileSize = 0;         // size of the current file before processing, -1 unreadable
  std::int32_t FReplaceCount = 0;     // matches counted in the last processed file

 private:
  // MakeBackup's copy, whatever FBackup says.
  bool CopyToBackup(const std::string& FileName, std::int64_t Size);
  bool CopyChunks(win::FileHandle& Original, win::TemporaryFile& Backup, std::int64_t Size);
};

// Whether a name that the mask built is one entry of the processed file's
// own folder: not empty, not "." or "..", and without a "/" that would lead
// into another folder.
bool IsNameInItsFolder(std::string_view Name);

// The full path of the file saved by Mask in place of FileName: the same
// folder, the name built from Mask.  Counter is the position of the file
// among the files of the run that are saved by mask, the first being 1.
std::string RenameByMask(const std::string& FileName, const std::string& Mask,
                         std::int32_t Counter);
