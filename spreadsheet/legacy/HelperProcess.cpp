/*
 * Starts a helper with posix_spawn, wiring one end of a socket pair to its standard input and
 * output and keeping the other end for Send and ReadLine. ReadLine buffers what the helper writes
 * and hands it out one line at a time, holding any partial line for the next call. End shuts the
 * write side, waits, kills the helper's whole process group and reaps it. The destructor calls
 * End, and reaped_ makes every later End return at once. Until End reaps it, Exited only peeks at
 * the child, so pid_ keeps naming the helper.
 */
#include "HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace sheet {

namespace {

// A helper that writes more than this without a line break is broken.
constexpr std::size_t kLongestLine = 64 * 1024;
// The grace the destructor gives the helper to exit by itself: 15 seconds.
constexpr std::chrono::milliseconds kDestructorGrace{15000};

// Spawn attributes: a process group of its own, no blocked signals, and
// every signal at its default (this process may ignore SIGPIPE, say).
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes_, &signals);
    // Every signal goes back to its default action in the child, so a signal this process ignores
    // is not ignored by the helper.
    sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes_, &signals);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

class SpawnActions {
 public:
  explicit SpawnActions(int socket) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawn_file_actions_adddup2(&actions_, socket, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions_, socket, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::unique_ptr<HelperProcess> HelperProcess::Start(const std::vector<std::string>& command,
                                                    std::string& error) {
  if (command.empty()) {
    error = "no helper program was named";
    return nullptr;
  }
  int sockets[2];
  // SOCK_CLOEXEC keeps both ends out of the helper; only the dup2 copies on descriptors 0 and 1
  // survive the exec, because dup2 clears that flag on the copy.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    error = std::string("no socket for the helper: ") + std::strerror(errno);
    return nullptr;
  }
  std::vector<char*> arguments;
  // posix_spawn takes non-const argv; the strings are still owned by command, which outlives the
  // call.
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const SpawnActions actions(sockets[1]);
  const SpawnAttributes attributes;
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno. Closing the parent's copy of
  // the child's end right after the spawn leaves the helper as its only holder, so the helper's
  // exit reads as end of file here.
  const int failed = ::posix_spawn(&pid, command.front().c_str(), actions.Get(), attributes.Get(),
                                   arguments.data(), environ);
  ::close(sockets[1]);
  if (failed != 0) {
    ::close(sockets[0]);
    error = "\"" + command.front() + "\" cannot be started: " + std::strerror(failed);
    return nullptr;
  }
  return std::unique_ptr<HelperProcess>(new HelperProcess(pid, sockets[0]));
}

HelperProcess::~HelperProcess() { End(kDestructorGrace); }

// Looks without reaping, so that the helper's process id, which is also
// its group's, cannot be taken by another process before the group is
// killed.
bool HelperProcess::Exited() const {
  if (reaped_) return true;
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped. For a running child, WNOHANG returns 0 with si_pid still 0
  // from the zeroed info, which is why the pid check is needed.
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

bool HelperProcess::Alive() const {
  if (socket_ < 0 || Exited()) return false;
  // POLLRDHUP shows that the helper closed or shut down its end; a poll result of 0 means no such
  // event has happened yet.
  pollfd watch{socket_, POLLRDHUP, 0};
  return ::poll(&watch, 1, 0) == 0;
}

bool HelperProcess::Send(const std::string& line) {
  std::size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE. The
    // loop continues after partial sends until every byte is out.
    const ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

HelperProcess::Read HelperProcess::ReadLine(std::string& line, Clock::time_point deadline) {
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return Read::Line;
    }
    // The bytes stay buffered, so every later call returns Ended as well.
    if (buffer_.size() > kLongestLine) return Read::Ended;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The deadline is checked before each poll, so once it has passed, TimedOut is returned even
    // if unread data is waiting in the socket.
    if (left.count() <= 0) return Read::TimedOut;
    pollfd watch{socket_, POLLIN, 0};
    // Each wait is capped at 60 seconds to fit poll's int timeout; a longer deadline just loops.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready < 0 && errno != EINTR) return Read::Ended;
    // A zero result or an EINTR goes back to the top to check the deadline again.
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(socket_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // A read of zero bytes means the helper closed its end.
    if (n <= 0) return Read::Ended;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void HelperProcess::End(std::chrono::milliseconds grace) {
  if (reaped_) return;
  // Shutting the write side tells the helper that its input has ended, so it can exit within the
  // grace.
  if (socket_ >= 0) ::shutdown(socket_, SHUT_WR);
  const auto deadline = Clock::now() + grace;
  while (!Exited() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Whatever the helper started and left behind goes with the group.
  ::kill(-pid_, SIGKILL);
  // The helper stays unreaped until this point, so its group id could not belong to another
  // process when kill ran. The wait retries only when a signal interrupts it.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

}  // namespace sheet
