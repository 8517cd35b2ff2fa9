/*
 * Each test touches the path once and turns what happened into a bool or a size, so callers see no
 * error beyond the return value.
 */
#include "OrvantaFunctions.h"

#include "system/FileApi.h"
#include "system/LastError.h"

using namespace win;

bool PathExists(const std::string& name) {
  return GetFileAttributes(name) != INVALID_FILE_ATTRIBUTES;
}

std::int64_t GetFileSize64(const std::string& name) {
  FileHandle file = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               OPEN_EXISTING, 0);
  if (!file.IsValid()) return -1;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // A low word equal to INVALID_FILE_SIZE is also a real size when the file is large enough, so
  // only a last error other than success marks a failure.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return -1;
  // Joins the two 32-bit halves: high 1 and low 16 give 4294967312 bytes.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

bool CanOpenExclusive(const std::string& name) {
  // A share mode of 0 asks for no sharing, so any other open handle to the file makes this open
  // fail.
  FileHandle file = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL);
  return file.IsValid();
}

bool CanCreateFile(const std::string& name) {
  FileHandle file = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL);
  return file.IsValid();
}
