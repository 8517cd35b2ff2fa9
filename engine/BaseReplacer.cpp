#include "BaseReplacer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "mdlRenamer.h"
#include "system/FileApi.h"
#include "thread/TThread.h"

using namespace win;

namespace {

// One buffer of this size serves the whole copy, and a cancel request is
// seen at the latest after one more chunk of it.
constexpr DWORD kChunkSize = 200000;

// The first of name + ".bak", ".bak0", ".bak1", ... under which nothing
// exists, folders included, so that no earlier backup is overwritten.
std::string FreeBackupName(const std::string& fileName) {
  const std::string plain = fileName + ".bak";
  if (GetFileAttributes(plain) == INVALID_FILE_ATTRIBUTES) return plain;
  for (unsigned number = 0;; ++number) {
    std::string numbered = plain + std::to_string(number);
    if (GetFileAttributes(numbered) == INVALID_FILE_ATTRIBUTES) return numbered;
  }
}

}  // namespace

TBaseReplacer::TBaseReplacer(vcl::TThread* Owner) : FOwner(Owner) {}

bool TBaseReplacer::Cancelled() const { return FOwner != nullptr && FOwner->Terminated(); }

bool TBaseReplacer::MakeBackup(const std::string& FileName, std::int64_t Size) {
  if (FBackup != 1) return true;

  FileHandle original =
      CreateFile(FileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  if (!original.IsValid()) return false;

  const std::string backupName = FreeBackupName(FileName);
  // CREATE_NEW, not OPEN_ALWAYS: a name taken since it was found free, or a
  // dangling link planted under it, must refuse the copy rather than have
  // it written over another file or somewhere else.
  FileHandle backup =
      CreateFile(backupName, GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (!backup.IsValid()) return false;  // the original closes with its handle

  bool copied = SetFilePointerEx(original, 0, FILE_BEGIN);
  if (copied) {
    std::vector<unsigned char> buffer(kChunkSize);
    for (std::int64_t remaining = Size; remaining > 0;) {
      if (Cancelled()) {
        copied = false;
        break;
      }
      const auto chunk = static_cast<DWORD>(std::min<std::int64_t>(remaining, kChunkSize));
      DWORD read = 0;
      DWORD written = 0;
      // A file that has shrunk since it was measured gives a short read; the
      // copy would then lack bytes that a true result promises.
      if (!ReadFile(original, buffer.data(), chunk, read) || read != chunk ||
          !WriteFile(backup, buffer.data(), read, written)) {
        copied = false;
        break;
      }
      remaining -= chunk;
    }
  }
  // A backup whose last bytes the system could not put away is no backup.
  if (!CloseHandle(backup)) copied = false;
  CloseHandle(original);

  if (Cancelled()) {
    DeleteFile(backupName);
    return false;
  }
  return copied;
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
