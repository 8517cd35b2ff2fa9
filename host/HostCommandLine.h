// What the host was asked to do on its command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// How the program ends; the usage text says the same.
enum HostExitCode : int {
  kExitDone = 0,          // every file got a result (or the window was closed)
  kExitUsage = 2,         // the command line makes no sense
  kExitNoPlugin = 3,      // no plug-in of that title
  kExitNotStarted = 4,    // the plug-in's window offered no run, or refused it
  kExitTableCheck = 5,    // the plug-in's translation table failed its check
  kExitNoResult = 6,      // the run ended before every file got a result
  kExitRegistration = 7,  // the registry refused the host's entries
};

struct HostCommandLine {
  std::vector<std::string> files;
  std::optional<std::string> language;  // overrides the setting for this session
  std::string settingsFile;             // empty: the user's own
  std::optional<std::string> runPlugin; // a plug-in's title
  bool unattended = false;
  std::string screenshotFolder;
  bool registerHost = false;
  bool help = false;
};

// The command line read, or nothing with `error` set.
std::optional<HostCommandLine> ParseHostCommandLine(const std::vector<std::string>& arguments,
                                                    std::string& error);

// A language reaches the plug-in as part of a file name beside the host, so
// only a plain name will do: letters, digits, "_", "-" and "." (no folder
// and no climbing out of one).
bool IsLanguageName(std::string_view name);

std::string HostUsage();

}  // namespace host
