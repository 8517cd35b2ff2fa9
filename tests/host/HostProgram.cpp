/*
 * Starts the host as a child process for tests. HostFolder gives it a private folder holding a
 * copy of the program, with the build's libraries linked beside it. RunProgram sends the child's
 * standard output and error to files in a fresh temporary folder, waits for the child, reads both
 * files back and deletes the folder. RunningProgram leaves the child running with its output
 * discarded, reaps it in Running or kills it in its destructor. Both fork and then call Exec,
 * which runs only in the child and never returns. Lookups of the build folder throw when
 * FENNICK_BINARY_DIR is unset.
 */
#include "HostProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace host_testing {

namespace fs = std::filesystem;

namespace {

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Throws rather than return an empty path, so a test without a build folder fails at once.
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::string ReadWhole(const std::string& path) {
  std::stringstream content;
  // A file that cannot be opened inserts nothing, so the result is an empty string.
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Runs in the forked child: never returns.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment, const std::string& out, const std::string& err) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // These are set after QT_QPA_PLATFORM, so a caller's own value for that variable wins.
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int input = ::open("/dev/null", O_RDONLY);
  // Exit code 126 marks a file that could not be opened, apart from 127 for a failed exec.
  if (outFile < 0 || errFile < 0 || input < 0) ::_exit(126);
  ::dup2(input, 0);
  ::dup2(outFile, 1);
  ::dup2(errFile, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

std::string BinaryFolder() { return FromEnvironment("FENNICK_BINARY_DIR") + "/bin"; }

std::string TestPluginFolder() { return HOST_TEST_PLUGINS; }

std::string ScreenshotFolder(const std::string& name) {
  const std::string folder = FromEnvironment("FENNICK_BINARY_DIR") + "/screenshots/" + name;
  fs::create_directories(folder);
  return folder;
}

HostFolder::HostFolder(const std::string& path) : path_(path) {
  fs::create_directories(path_);
  fs::copy_file(BinaryFolder() + "/orvanta", Program(), fs::copy_options::overwrite_existing);
  // The program finds its libraries beside itself; plug-ins are left out
  // unless a test puts them there.
  for (const auto& entry : fs::directory_iterator(BinaryFolder())) {
    const std::string name = entry.path().filename().string();
    // Any name holding .so is linked, such as libfoo.so.6, unless its extension is .plgn.
    if (name.find(".so") == std::string::npos || entry.path().extension() == ".plgn") continue;
    // create_symlink throws when the name already exists, so the folder is expected to start
    // without these links.
    fs::create_symlink(entry.path(), path_ + "/" + name);
  }
}

void HostFolder::Put(const std::string& source, const std::string& name) const {
  fs::copy_file(source, path_ + "/" + name, fs::copy_options::overwrite_existing);
}

void HostFolder::LinkFromBin(const std::string& name) const {
  fs::create_symlink(BinaryFolder() + "/" + name, path_ + "/" + name);
}

HostRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment) {
  char pattern[] = "/tmp/orvanta-run-XXXXXX";
  // mkdtemp fills in the X's in place, so folder points into pattern and is valid only within this
  // call.
  const char* folder = ::mkdtemp(pattern);
  if (folder == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string out = std::string(folder) + "/out";
  const std::string err = std::string(folder) + "/err";
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) Exec(program, arguments, environment, out, err);
  int status = 0;
  ::waitpid(child, &status, 0);
  HostRun run;
  // WEXITSTATUS has meaning only for a normal exit, so a child ended by a signal keeps -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.lines = SplitLines(ReadWhole(out));
  run.errors = ReadWhole(err);
  fs::remove_all(folder);
  return run;
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const Environment& environment) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) Exec(program, arguments, environment, "/dev/null", "/dev/null");
}

RunningProgram::~RunningProgram() {
  // Once Running has reaped the child, its pid may belong to another process, so it is neither
  // killed nor waited for again.
  if (ended_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool RunningProgram::Running() {
  if (ended_) return false;
  int status = 0;
  // WNOHANG returns at once: a result equal to the pid means the child ended and is now reaped,
  // while 0 means it still runs.
  ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
  return !ended_;
}

std::vector<std::string> ReadLines(const std::string& path) { return SplitLines(ReadWhole(path)); }

}  // namespace host_testing
