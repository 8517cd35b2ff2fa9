#include "BaseReplacer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "OrvantaFunctions.h"
#include "mdlRenamer.h"
#include "system/FileApi.h"
#include "system/SafeSave.h"
#include "thread/TThread.h"

using namespace win;

namespace {

// One buffer of this size serves the whole copy, and a cancel request is
// seen at the latest after one more chunk of it.
constexpr DWORD kChunkSize = 200000;

// Whether anything at all lies under the name, the name itself looked at
// and never where a link leads: a dangling link, a socket or a named pipe
// takes a name as a file or a folder does.  A name that cannot be looked
// at (a folder the user may not search, a name too long) is left to the
// creation of the backup, which then fails.
bool NameTaken(const std::string& name) {
  struct stat entry {};
  return ::lstat(name.c_str(), &entry) == 0;
}

// The first of name + ".bak", ".bak0", ".bak1", ... under which nothing
// exists, so that no earlier backup is overwritten.
std::string FreeBackupName(const std::string& fileName) {
  const std::string plain = fileName + ".bak";
  if (!NameTaken(plain)) return plain;
  for (unsigned number = 0;; ++number) {
    std::string numbered = plain + std::to_string(number);
    if (!NameTaken(numbered)) return numbered;
  }
}

}  // namespace

TBaseReplacer::TBaseReplacer(vcl::TThread* Owner) : FOwner(Owner) {}

bool TBaseReplacer::Cancelled() const { return FOwner != nullptr && FOwner->Terminated(); }

// The copy is made under a temporary name beside the backup and takes the
// backup's name only once it is whole and on the disk, so that a backup's
// name never holds a cut-short copy, whatever ends the copy: a failed read
// or write, a full disk, a cancel or a killed process.
bool TBaseReplacer::MakeBackup(const std::string& FileName, std::int64_t Size) {
  if (FBackup != 1) return true;
  return CopyToBackup(FileName, Size);
}

bool TBaseReplacer::CopyToBackup(const std::string& FileName, std::int64_t Size) {
  FileHandle original =
      CreateFile(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (!original.IsValid()) return false;
  struct stat originalStat {};
  if (::fstat(original.Descriptor(), &originalStat) != 0) return false;

  RemoveStaleTemporaries(FolderOf(FileName));
  const std::string backupName = FreeBackupName(FileName);
  // Private while it is written; the original's owner and mode follow.
  TemporaryFile backup;
  if (!backup.Create(backupName, 0600)) return false;  // the original closes with its handle

  const bool copied = CopyChunks(original, backup, Size) &&
                      backup.KeepOwnerAndMode(originalStat) && backup.Finish();
  CloseHandle(original);

  // The temporary copy goes with its object.
  if (Cancelled()) return false;
  // Taking the name never replaces anything: a name taken since it was
  // found free, or a dangling link planted under it, refuses the backup
  // rather than have it written over another file or somewhere else.
  return copied && backup.TakeFreeFinalName();
}

// Copies the first Size bytes of the original in chunks, testing for a
// cancel before each one.
bool TBaseReplacer::CopyChunks(FileHandle& Original, TemporaryFile& Backup, std::int64_t Size) {
  if (!SetFilePointerEx(Original, 0, FILE_BEGIN)) return false;
  std::vector<unsigned char> buffer(kChunkSize);
  for (std::int64_t remaining = Size; remaining > 0;) {
    if (Cancelled()) return false;
    const auto chunk = static_cast<DWORD>(std::min<std::int64_t>(remaining, kChunkSize));
    DWORD read = 0;
    // A file that has shrunk since it was measured gives a short read; the
    // copy would then lack bytes that a true result promises.
    if (!ReadFile(Original, buffer.data(), chunk, read) || read != chunk ||
        !Backup.Write(buffer.data(), read)) {
      return false;
    }
    remaining -= chunk;
    StopPoint("backup-copy");
  }
  return true;
}

// Only a regular file is kept and replaced: the save cannot put a
// workbook in place of a folder, and a dangling link, a named pipe, a
// socket or a device under the name are not the user's data to replace.
bool TBaseReplacer::KeepEntryUnderMaskName(const std::string& FileName, const std::string& Target) {
  struct stat entry {};
  if (::lstat(Target.c_str(), &entry) != 0) return errno == ENOENT;
  struct stat replaced {};
  if (::stat(Target.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) return false;
  // The processed file itself, under its own name or through a link: the
  // save replaces it as a save in place does.
  struct stat processed {};
  if (::stat(FileName.c_str(), &processed) == 0 && processed.st_dev == replaced.st_dev &&
      processed.st_ino == replaced.st_ino) {
    return true;
  }
  // Read-only, locked or held open by another program: it is not replaced,
  // and no copy of it is made that would look like a backup of a save.
  if (!CanOpenExclusive(Target)) return false;
  return CopyToBackup(Target, replaced.st_size);
}

bool IsNameInItsFolder(std::string_view Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos;
}

std::string RenameByMask(const std::string& FileName, const std::string& Mask,
                         std::int32_t Counter) {
  const auto now = std::chrono::system_clock::now();
  const std::size_t slash = FileName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  RenamerSettings.Mask = Mask;
  RenamerSettings.Counter = Counter;
  RenamerSettings.StartValue = 0;
  RenamerSettings.Digits = 5;
  RenamerSettings.Step = 1;
  return folder + BuildNameByMask(folder, name, now);
}
