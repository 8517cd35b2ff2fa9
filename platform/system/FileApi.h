// Files and folders with the Windows rules that the system relies on:
// attributes with the read-only bit, share modes, dispositions, 64-bit sizes
// and a thread-local last error with Windows codes (see LastError.h).
//
// Share modes are kept with flock(): share mode 0 takes an exclusive lock,
// any sharing a shared lock, and a conflicting lock makes the open fail with
// ERROR_SHARING_VIOLATION.  Other programs do not know flock, so an open
// also honours and takes POSIX record locks over the whole file (see
// CreateFile).  A file without any write permission bit carries the
// read-only attribute, and every open for writing is refused with
// ERROR_ACCESS_DENIED, also for root.
#pragma once

#include <cstdint>
#include <string>

#include "WinTypes.h"

namespace win {

// An open file; closes itself.  Invalid after a failed CreateFile.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool IsValid() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }
  // Closes the file; true when it was open and closed cleanly.
  bool Close();

 private:
  int descriptor_ = -1;
};

inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// INVALID_FILE_ATTRIBUTES (and the last error) when the name does not exist.
DWORD GetFileAttributes(const std::string& name);
// Only the read-only bit has an effect: it clears or restores write permission.
bool SetFileAttributes(const std::string& name, DWORD attributes);

// Besides the flock() of the share mode, an existing file is refused with
// ERROR_SHARING_VIOLATION when another program holds it in a way that the
// open does not share:
//   - any record lock (fcntl or open-file-description) held elsewhere, for
//     an open without sharing;
//   - a write record lock held elsewhere, for an open with write access;
//   - the file open for writing elsewhere, without any lock (as LibreOffice
//     holds a document), for an open that does not share writing; this is
//     seen where the process may take a lease on the file (its owner, or
//     root);
//   - the file open at all elsewhere, for reading only too and without any
//     lock, for an open without any sharing; seen by a lease where the
//     process may take one, else by the open descriptors of the processes
//     it may look into (/proc/PID/fd: its user's own, or all for root).
// The open then takes an open-file-description record lock of its own, a
// write lock without sharing and a read lock with it, as far as its access
// allows, so that other programs see the file in use; the lock goes with
// the handle and survives other descriptors of the file being closed.
FileHandle CreateFile(const std::string& name, DWORD desiredAccess, DWORD shareMode,
                      DWORD creationDisposition, DWORD flagsAndAttributes);
bool ReadFile(FileHandle& file, void* buffer, DWORD bytesToRead, DWORD& bytesRead);
bool WriteFile(FileHandle& file, const void* buffer, DWORD bytesToWrite, DWORD& bytesWritten);
bool SetFilePointerEx(FileHandle& file, std::int64_t distance, DWORD moveMethod,
                      std::int64_t* newPosition = nullptr);
// The low 32 bits of the size, the high 32 bits in *high; INVALID_FILE_SIZE
// with a last error on failure.
DWORD GetFileSize(const FileHandle& file, DWORD* high);
bool CloseHandle(FileHandle& file);
// Reads from the file's position to its end into `bytes`; false (with the
// last error) when a read fails.
bool ReadToEnd(FileHandle& file, std::string& bytes);

// The folder part of a path without a trailing slash ("." for a bare name,
// "/" for a name in the root), and the name after the last slash.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

bool DeleteFile(const std::string& name);
bool CreateDirectory(const std::string& name);
bool RemoveDirectory(const std::string& name);
// Renames; with replaceExisting an existing target is replaced.
bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting = false);

}  // namespace win
