// Helpers of the tests of the platform's host services: the tests' temporary
// folder, environment variables set for one test, files written and
// waited for.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace hosttest {

// Sets (or, with nullopt, removes) an environment variable until the end of
// the scope, then puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

inline void WriteFile(const std::string& path, const std::string& content, bool executable = false) {
  std::ofstream(path, std::ios::binary) << content;
  if (executable) ::chmod(path.c_str(), 0755);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A script that writes each of its arguments as one line to the file named
// by $RECORD_FILE; the file appears whole, once the script has written it.
inline void WriteArgumentRecorder(const std::string& path) {
  WriteFile(path,
            "#!/bin/sh\n"
            ": > \"$RECORD_FILE.part\"\n"
            "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> \"$RECORD_FILE.part\"; done\n"
            "mv \"$RECORD_FILE.part\" \"$RECORD_FILE\"\n",
            true);
}

// The lines of a file that a started program writes; waits for it to appear
// (the programs are started detached), and gives up after a generous bound
// so that a program that never runs fails the test instead of hanging it.
inline std::optional<std::vector<std::string>> AwaitLines(const std::string& path) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > giveUp) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> lines;
  std::istringstream content(ReadFile(path));
  for (std::string line; std::getline(content, line);) lines.push_back(line);
  return lines;
}

}  // namespace hosttest
