// Special folders, the temporary folder and the running program's file.
//   Program Files:     $ORVANTA_PROGRAM_FILES, else /opt
//   Application data:  $XDG_CONFIG_HOME, else ~/.config
//   Temporary folder:  $TMPDIR, else /tmp
#pragma once

#include <string>

namespace win {

inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_PROGRAM_FILES = 38;

// The folder's path without a trailing slash; false for an unknown id, or
// when the folder is missing and `create` is false (or creating it failed).
bool SHGetSpecialFolderPath(int csidl, std::string& path, bool create);

// The temporary folder with a trailing slash.
std::string GetTempPath();

// The full path of the running program's file (/proc/self/exe).
std::string GetProgramFileName();

}  // namespace win
