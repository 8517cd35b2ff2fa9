// The window messages and records by which the host hands the plug-in its
// files one at a time and learns the result of each.  Every notification of
// the plug-in goes to the host's notification window; the host replies to
// the plug-in's main window, whose handle travels with each request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/Messages.h"

// Plug-in to the host's notification window.
inline constexpr win::UINT WM_PLUGIN_NOTIFY = win::WM_USER + 41;
static_assert(WM_PLUGIN_NOTIFY == 0x429);
// wParam of WM_PLUGIN_NOTIFY.
inline constexpr win::WPARAM pnNextFile = 1;          // posted; lParam: the plug-in's main window
inline constexpr win::WPARAM pnFileResult = 2;        // posted; lParam: address of a THostFileResult
inline constexpr win::WPARAM pnTableCheckFailed = 4;  // sent; lParam: 0

// Host to the plug-in's main window.
inline constexpr win::UINT WM_HOST_REPLY = win::WM_USER + 42;
static_assert(WM_HOST_REPLY == 0x42A);
// wParam of WM_HOST_REPLY.
inline constexpr win::WPARAM hrNextFile = 1;      // lParam: address of a THostFileItem, 0 when none is left
inline constexpr win::WPARAM hrSettingsFile = 5;  // lParam: address of the settings file's path

// Only the low 16 bits of a wParam count.
constexpr win::WPARAM HostMessageCode(win::WPARAM wParam) { return wParam & 0xFFFFu; }

// Written by the host: one file, as zero-terminated 8-bit texts in the
// host's memory, valid only while its reply is handled.
struct THostFileItem {
  const char* Name;    // the file's name without folder
  const char* Folder;  // the file's folder
};
static_assert(offsetof(THostFileItem, Name) == 0);
static_assert(offsetof(THostFileItem, Folder) == sizeof(void*));
static_assert(sizeof(THostFileItem) == 16);

// Written by the plug-in, read by the host while it handles the result
// notification.  The bytes around the two fields stay zero.
struct THostFileResult {
  std::uint32_t Flags = 0;
  std::uint8_t Reserved1[12] = {};
  std::int64_t NewSize = 0;  // size after processing, at the path the host sent
  std::uint8_t Reserved2[8] = {};
};
static_assert(offsetof(THostFileResult, Flags) == 0);
static_assert(offsetof(THostFileResult, NewSize) == 16);
static_assert(sizeof(THostFileResult) == 32);

// The flags word the host receives for a per-file result code (rc* of
// tables.h).  A code the plug-in does not know is reported as a failure.
std::uint32_t HostResultFlags(std::int32_t resultCode);

// Fills the record for one file: the flags always, the size unless the file
// failed, so that a failed file keeps the size reported before it.
void SetHostResult(THostFileResult& record, std::int32_t resultCode, std::int64_t sizeAfter);

// The file's full path: at most the first 255 bytes of Folder (never
// splitting a character), one "/", then Name.  A missing text counts as
// empty.
std::string HostFilePath(const THostFileItem& item);
