// A helper program that the application starts and talks to in lines: its
// standard input and output are one socket, its standard error is dropped,
// and it runs in a process group of its own so that ending it ends every
// process it started too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace sheet {

class HelperProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts command[0] (an absolute path) with the rest as its arguments,
  // passed as they are; null with `error` set when it cannot be started.
  static std::unique_ptr<HelperProcess> Start(const std::vector<std::string>& command,
                                              std::string& error);
  // Ends the helper as End does, with a short grace.
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The helper has not ended and still listens.
  bool Alive() const;
  // False when the helper no longer reads.
  bool Send(const std::string& line);

  enum class Read { Line, TimedOut, Ended };
  // The next line the helper wrote, without its line break.
  Read ReadLine(std::string& line, Clock::time_point deadline);

  // Closes the helper's input, waits up to `grace` for it to end by itself,
  // then kills its process group; the helper is then gone.
  void End(std::chrono::milliseconds grace);

 private:
  HelperProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
  bool Exited() const;

  pid_t pid_;
  int socket_;
  bool reaped_ = false;
  std::string buffer_;
};

}  // namespace sheet
