// The shell: opening a document or a web address with the desktop's
// program for it, and starting a program again with elevated rights.
//   "open":  through the desktop's services when the process has a GUI
//            application, else through xdg-open.
//   "runas": the elevation command ($ORVANTA_ELEVATE, else pkexec) starts
//            the program with the parameters.
// No shell ever reads a file name or the parameters: every argument is
// passed to the started program as it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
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

// A program started through the elevation command as a child of this
// process, so that the starter sees when the command ends and how: a
// refused or failed elevation is a command that exits non-zero.  Neither
// waited for nor stopped when the object goes: the elevated program may
// outlive its starter.
class ElevatedProcess {
 public:
  ElevatedProcess() = default;
  ElevatedProcess(const ElevatedProcess&) = delete;
  ElevatedProcess& operator=(const ElevatedProcess&) = delete;

  // The exit code once the command has ended (128 + the signal's number
  // when a signal ended it); nothing while it runs or when none was started.
  std::optional<int> ExitCode();
  // Waits for the end; -1 when none was started.
  int WaitForExit();

 private:
  friend HINSTANCE ShellExecuteElevated(const std::string&, const std::string&, ElevatedProcess&);
  bool Reap(int options);

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// "runas" as ShellExecute does it, with the elevation command started as a
// child that `process` then watches.
HINSTANCE ShellExecuteElevated(const std::string& file, const std::string& parameters,
                               ElevatedProcess& process);

}  // namespace win
