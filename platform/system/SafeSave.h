// Writing files so that a killed process, a full disk or a power cut never
// leaves a half-written file under a name that matters:
//   - new bytes go to a temporary file in the folder of the final name, are
//     synced, and only then take that name (replacing the old file, or, for
//     a copy that must not replace anything, only while the name is free);
//     the folder is synced after the rename;
//   - a temporary file's name carries its writer's identity (process id,
//     start time, boot and pid namespace), so that a later write into the
//     same folder can remove those whose writer is gone, and only those;
//   - a file reached through symbolic links is written where the links
//     lead, so the links stay and show the new contents.
// Failures answer false and set the thread's last error (LastError.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "FileApi.h"

namespace win {

// Follows the symbolic links at the end of path (a relative link counts
// from the folder it lies in) to the name that is no link.  False for a
// dangling link (ERROR_FILE_NOT_FOUND, target still gives where it leads)
// and for a loop or a chain too long (ERROR_CANT_RESOLVE_FILENAME).  A path
// that does not exist at all is its own target.
bool ResolveLinkChain(const std::string& path, std::string& target);

// Who wrote a temporary file.  A process id alone can be reused once its
// process is gone; the start time tells the two apart, the boot tells a
// time before a restart from one after it, and the pid namespace marks ids
// that mean nothing to a process in another namespace.
struct WriterIdentity {
  std::int64_t Pid = 0;
  std::uint64_t StartTime = 0;      // clock ticks after the boot
  std::uint32_t Boot = 0;           // from the kernel's boot id
  std::uint64_t PidNamespace = 0;   // inode of the pid namespace
};

// This process, as it would sign a temporary file now.
WriterIdentity CurrentWriter();

// The name of a temporary file for finalName's folder written by writer:
// "." + finalName's name (cut short when the whole would be too long) +
// "." + the identity + ".fennick-tmp".  Random tells apart several files of
// one writer.
std::string TemporaryNameFor(const std::string& finalName, const WriterIdentity& writer,
                             std::uint32_t random);

// The identity signed into a name made by TemporaryNameFor (the name alone,
// without its folder); false for every other name.
bool ParseTemporaryName(std::string_view name, WriterIdentity& writer);

// Removes the temporary files of this kind in folder whose writers are gone
// for certain: another boot, or no process with that id and start time in
// this namespace.  A writer that may still run (alive, another namespace,
// or a start time this process may not read) keeps its file; folders,
// links and every other name are never touched.  Failures are ignored.
void RemoveStaleTemporaries(const std::string& folder);

// A test's way to kill the process at a named point: when the environment
// variable ORVANTA_STOP_AT (read once in each process) equals name, the
// process ends at once by SIGKILL, as a power cut or a killed run would end
// it.  Does nothing otherwise.
void StopPoint(std::string_view name);

// A temporary file beside its final name, removed again unless it took
// that name.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file for finalName, in its folder, opened for writing with
  // the given mode under the process's umask.
  bool Create(const std::string& finalName, mode_t mode);

  bool Write(const void* bytes, std::size_t size);

  // Gives the file the owner and group of original where this process may
  // and its permission bits, minus those that would open it to more users
  // than before: the group's bits when the group could not be kept, and
  // set-user-id or set-group-id when the owner or group changed.
  bool KeepOwnerAndMode(const struct stat& original);

  // Puts the contents on the disk and closes the file.
  bool Finish();

  // After Finish: the file takes finalName, replacing what is there.
  bool ReplaceFinalName();
  // After Finish: the file takes finalName only while nothing of that name
  // exists (ERROR_FILE_EXISTS otherwise), never replacing anything.
  bool TakeFreeFinalName();

  // The temporary name; empty once the file has its final name.
  const std::string& Path() const { return path_; }

 private:
  bool SyncFolderAfterRename();

  FileHandle file_;
  std::string path_;       // empty once the file has its final name
  std::string finalName_;
};

// Replaces the file at path (at the end of its links) by bytes: a temporary
// file in the same folder, the old file's owner and mode kept, synced,
// renamed over it, the folder synced.  Stale temporary files of the folder
// are removed first.  On failure the old file is whole and nothing is left.
bool ReplaceFileSafely(const std::string& path, std::string_view bytes);

}  // namespace win
