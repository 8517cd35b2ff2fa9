#include "HostProtocol.h"

#include <cstring>

#include "tables.h"

namespace {

constexpr std::uint32_t kFailedFlags = 0x82;
constexpr std::uint32_t kSizedFlags = 0x12;
constexpr std::uint32_t kSuccessBits = 0x40;
constexpr std::uint32_t kUntouchedBits = 0xC0;

constexpr std::size_t kMaxFolderBytes = 255;
// A UTF-8 character has at most three continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

bool IsContinuationByte(char ch) {
  return (static_cast<unsigned char>(ch) & 0xC0u) == 0x80u;
}

bool CarriesSize(std::int32_t resultCode) {
  return resultCode == rcSuccess || resultCode == rcUnchanged ||
         resultCode == rcNotSupported || resultCode == rcProtected;
}

// How many leading bytes of the folder go into the path: the cut moves back
// to the start of a character that the byte limit would split.
std::size_t FolderLength(const char* folder) {
  std::size_t length = strnlen(folder, kMaxFolderBytes);
  if (length < kMaxFolderBytes) return length;
  for (std::size_t backed = 0;
       backed < kMaxContinuationBytes && length > 0 && IsContinuationByte(folder[length]);
       ++backed) {
    --length;
  }
  return length;
}

}  // namespace

std::uint32_t HostResultFlags(std::int32_t resultCode) {
  if (!CarriesSize(resultCode)) return kFailedFlags;
  std::uint32_t flags = kSizedFlags;
  if (resultCode == rcSuccess) flags += kSuccessBits;
  if (resultCode == rcUnchanged || resultCode == rcNotSupported) flags += kUntouchedBits;
  return flags;
}

void SetHostResult(THostFileResult& record, std::int32_t resultCode, std::int64_t sizeAfter) {
  record.Flags = HostResultFlags(resultCode);
  if (CarriesSize(resultCode)) record.NewSize = sizeAfter;
}

std::string HostFilePath(const THostFileItem& item) {
  const char* folder = item.Folder != nullptr ? item.Folder : "";
  const char* name = item.Name != nullptr ? item.Name : "";
  std::string path(folder, FolderLength(folder));
  path += '/';
  path += name;
  return path;
}
