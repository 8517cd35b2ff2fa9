// The host program as the tests run it: in a folder of the test's own (its
// folder is where it looks for plug-ins and language files), as a process
// of its own, with its exit code and both outputs kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host_testing {

// The build's bin/ folder, which holds the real host and its libraries.
std::string BinaryFolder();
// Where the test plug-ins were built.
std::string TestPluginFolder();
// <build>/screenshots/<name>, created.
std::string ScreenshotFolder(const std::string& name);

// A private copy of the host: the program copied into the folder, the
// libraries beside it linked, so that the running program's folder is this
// one.
class HostFolder {
 public:
  explicit HostFolder(const std::string& path);
  const std::string& Path() const { return path_; }
  std::string Program() const { return path_ + "/orvanta"; }
  // Copies a file into the folder under a name.
  void Put(const std::string& source, const std::string& name) const;
  // Links a library of bin/ into the folder (a plug-in the host should see).
  void LinkFromBin(const std::string& name) const;

 private:
  std::string path_;
};

struct HostRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::vector<std::string> lines;  // standard output
  std::string errors;              // standard error
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the program with the arguments and these variables added to this
// process's environment (offscreen windows unless the caller says other).
HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment);

// A program left running in the background, its output dropped; killed
// and waited for when the object goes.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const Environment& environment);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  int Pid() const { return pid_; }
  // Whether it still runs (has not ended, whatever the reason).
  bool Running();

 private:
  int pid_ = -1;
  bool ended_ = false;
};

// The lines of a text file; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace host_testing
