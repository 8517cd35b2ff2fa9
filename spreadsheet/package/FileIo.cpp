/*
 * Reads a workbook file into memory and writes one back, turning each platform error into an
 * automation error that names the file. A save first follows links to the file they lead to, then
 * checks that the existing target can be replaced, and only then hands the bytes to
 * ReplaceFileSafely. A read opens the file with read and write sharing, checks its size against
 * the limit and reads it in one call.
 */
#include "FileIo.h"

#include "PackageLimits.h"
#include "SpreadsheetError.h"
#include "system/ErrorText.h"
#include "system/FileApi.h"
#include "system/LastError.h"
#include "system/SafeSave.h"

namespace sheet {

namespace {

// Maps the error of a failed open to a message. Sharing violations, lock violations and denied
// access carry E_ACCESSDENIED, and any other code is shown by its number.
[[noreturn]] void FailOpen(const std::string& path, win::DWORD error) {
  switch (error) {
    case win::ERROR_FILE_NOT_FOUND:
    case win::ERROR_PATH_NOT_FOUND:
      Fail("The file \"" + path + "\" could not be found");
    case win::ERROR_SHARING_VIOLATION:
    case win::ERROR_LOCK_VIOLATION:
      Fail(ole::E_ACCESSDENIED, "The file \"" + path + "\" is in use by another program");
    case win::ERROR_ACCESS_DENIED:
      Fail(ole::E_ACCESSDENIED, "Access to the file \"" + path + "\" is denied");
    default:
      Fail("The file \"" + path + "\" cannot be opened (system error " + std::to_string(error) + ")");
  }
}

// A failure of the save itself, by the last error the platform left.
[[noreturn]] void FailWrite(const std::string& target) {
  const win::DWORD error = win::GetLastError();
  switch (error) {
    case win::ERROR_DISK_FULL:
      Fail("There is not enough space on the disk to save \"" + target + "\"");
    case win::ERROR_ACCESS_DENIED:
      Fail(ole::E_ACCESSDENIED, "Access to the folder of \"" + target + "\" is denied");
    case win::ERROR_PATH_NOT_FOUND:
      Fail("The folder of \"" + target + "\" does not exist");
    default:
      Fail("The file \"" + target + "\" cannot be written: " + win::SysErrorMessage(error));
  }
}

// The file that a save to path writes: path itself, or where its links
// lead, so that a link stays and shows the new contents.
std::string SaveTarget(const std::string& path) {
  std::string target;
  // On failure the last error tells why: a missing file means the chain ends at a file that does
  // not exist, which the message names as the call left it in target.
  if (win::ResolveLinkChain(path, target)) return target;
  if (win::GetLastError() == win::ERROR_FILE_NOT_FOUND) {
    Fail("The link \"" + path + "\" leads to \"" + target +
         "\", which does not exist; the workbook is not saved");
  }
  Fail("The links from \"" + path + "\" cannot be followed: " +
       win::SysErrorMessage(win::GetLastError()));
}

// The rules an existing target imposes: no folder, not read-only, not held
// exclusively by someone else nor under another program's write lock.
void CheckReplaceable(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path);
  // A target that does not exist yet imposes nothing, because the save creates it.
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return;
  if (attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
    Fail("\"" + path + "\" is a folder; the workbook cannot be saved under that name");
  }
  // Opening for writing while allowing others to read and write fails, among other cases, when
  // another handle denies write sharing or the file is read-only; FailOpen then reports the
  // reason.
  win::FileHandle probe = win::CreateFile(path, win::GENERIC_WRITE,
                                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                          win::OPEN_EXISTING, 0);
  if (!probe.IsValid()) FailOpen(path, win::GetLastError());
}

}  // namespace

std::shared_ptr<const std::string> ReadWholeFile(const std::string& path) {
  win::FileHandle file = win::CreateFile(path, win::GENERIC_READ,
                                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         win::OPEN_EXISTING, 0);
  if (!file.IsValid()) FailOpen(path, win::GetLastError());
  win::DWORD high = 0;
  const win::DWORD low = win::GetFileSize(file, &high);
  // The size comes in two 32-bit halves: high 1 and low 16 give 4294967312 bytes.
  const std::uint64_t size = (std::uint64_t{high} << 32) | low;
  if (size > limits::kMaxFileSize) {
    Fail("The file \"" + path + "\" is larger than any workbook this application opens");
  }
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
  win::DWORD read = 0;
  // A short read counts as a failure too, so the returned string always has the size the file
  // reported.
  if (!win::ReadFile(file, bytes->data(), static_cast<win::DWORD>(size), read) || read != size) {
    Fail("The file \"" + path + "\" could not be read");
  }
  return bytes;
}

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
  if (path.empty()) Fail("No file name was given");
  // Links are followed first so that the checks and the write apply to the file that is actually
  // replaced.
  const std::string target = SaveTarget(path);
  CheckReplaceable(target);
  if (!win::ReplaceFileSafely(target, bytes)) FailWrite(target);
}

}  // namespace sheet
