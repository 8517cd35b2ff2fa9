// The shell: opening a document or a web address with the desktop's
// program for it, and starting a program again with elevated rights.
//   "open":  through the desktop's services when the process has a GUI
//            application, else through xdg-open.
//   "runas": the elevation command ($ORVANTA_ELEVATE, else pkexec) starts
//            the program with the parameters.
// No shell ever reads a file name or the parameters: every argument is
// passed to the started program as it is.
#pragma once

#include <cstdint>
#include <string>

namespace win {

using HINSTANCE = std::intptr_t;

// Results of ShellExecute at or below 32: why nothing was started.
inline constexpr HINSTANCE SE_ERR_FNF = 2;           // file not found
inline constexpr HINSTANCE SE_ERR_PNF = 3;           // folder on the way not found
inline constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;  // no way to the rights asked for
inline constexpr HINSTANCE SE_ERR_NOASSOC = 31;      // nothing to open it with

// Carries out `verb` ("open", also for an empty verb, or "runas"; either
// case) on `file`: a document path or an http, https, ftp, mailto or file
// address for "open", a program for "runas".  `parameters` are the
// program's arguments for "runas", split like a command line at blanks
// outside double quotes, and are not used by "open".  Answers a value above
// 32 once the program that does it has been started; whether that program
// then succeeds (the user may still refuse the elevation) is not waited for.
HINSTANCE ShellExecute(const std::string& verb, const std::string& file,
                       const std::string& parameters = {});

}  // namespace win
