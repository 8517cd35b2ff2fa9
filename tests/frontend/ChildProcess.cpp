/*
 * Helpers for tests that need a second process. ChildHoldingFile forks a child that opens a file
 * with the share mode it is given and keeps it open until the parent's object is destroyed. Two
 * pipes set the order: the child reports one byte, '1' or '0', on the ready pipe, then blocks on
 * the release pipe until the parent closes its write end. RunAsNobody forks a child that gives up
 * its user and groups for those of nobody, runs the given step and sends the string it returns
 * back through a pipe. It gives back nullopt if the fork fails, or if the child does not exit with
 * status 0.
 */
#include "ChildProcess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "system/FileApi.h"

namespace {

// Each end stays at −1 until Open succeeds, and CloseIfOpen relies on that to skip ends that were
// never opened.
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
};

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

// Loops over partial writes until every byte is sent; a write that returns 0 or an error makes it
// give up with false.
bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until end of file, which comes only when every write end is closed; an error also ends the
// loop, keeping what was read so far.
std::string ReadAll(int descriptor) {
  std::string bytes;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t n = ::read(descriptor, chunk.data(), chunk.size());
    if (n <= 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

bool ExitedCleanly(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  // A child killed by a signal, or one that exits with a non-zero code such as 2 or 3 from
  // RunAsNobody, counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DropToNobody() {
  // The supplementary groups and the gid are changed first, while the process still has root
  // rights; after setuid those calls would fail. The last check confirms the effective uid really
  // changed.
  return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyGid()) == 0 &&
         ::setuid(NobodyUid()) == 0 && ::geteuid() == NobodyUid();
}

}  // namespace

ChildHoldingFile::ChildHoldingFile(const std::string& path, win::DWORD shareMode) {
  Pipe ready;
  Pipe release;
  if (!ready.Open()) return;
  if (!release.Open()) {
    CloseIfOpen(ready.read);
    CloseIfOpen(ready.write);
    return;
  }
  // If the fork fails, child_ is negative: no status byte is read, and the destructor does not
  // wait.
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready.read);
    ::close(release.write);
    win::FileHandle file = win::CreateFile(path, win::GENERIC_READ | win::GENERIC_WRITE, shareMode,
                                           win::OPEN_EXISTING, 0);
    // The status is sent before blocking, so the parent's constructor returns only once the file
    // is open or has failed to open.
    const char status = file.IsValid() ? '1' : '0';
    (void)!::write(ready.write, &status, 1);
    char ignored = 0;
    // This read returns 0 only when the parent closes release_, which is the signal to let go of
    // the file; _exit then ends the child without running the parent's exit handlers.
    while (::read(release.read, &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  // The parent must close its copy of release.read, and the child its copy of release.write, or
  // the child would never see end of file.
  CloseIfOpen(ready.write);
  CloseIfOpen(release.read);
  release_ = release.write;
  char status = '0';
  if (child_ > 0 && ::read(ready.read, &status, 1) == 1) holding_ = status == '1';
  CloseIfOpen(ready.read);
}

ChildHoldingFile::~ChildHoldingFile() {
  // Closing the release end ends the child's wait; waitpid then reaps it, so the file is closed by
  // the time the destructor returns.
  CloseIfOpen(release_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

uid_t NobodyUid() {
  const passwd* entry = ::getpwnam("nobody");
  // 65534 is used when there is no passwd entry named nobody.
  return entry != nullptr ? entry->pw_uid : 65534;
}

gid_t NobodyGid() {
  const passwd* entry = ::getpwnam("nobody");
  return entry != nullptr ? entry->pw_gid : 65534;
}

// The user switch needs root, and there must be a passwd entry for nobody.
bool CanRunAsNobody() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

std::optional<std::string> RunAsNobody(const std::function<std::string()>& step) {
  Pipe result;
  if (!result.Open()) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result.read);
    // Exit code 2 marks a failed switch of user and 3 a failed write; the parent treats both as no
    // answer.
    if (!DropToNobody()) ::_exit(2);
    const bool written = WriteAll(result.write, step());
    ::_exit(written ? 0 : 3);
  }
  CloseIfOpen(result.write);
  if (child < 0) {
    CloseIfOpen(result.read);
    return std::nullopt;
  }
  // The answer is read to the end before waitpid, so a long answer cannot leave the child blocked
  // on a full pipe while the parent waits for it to exit.
  std::string answer = ReadAll(result.read);
  CloseIfOpen(result.read);
  if (!ExitedCleanly(child)) return std::nullopt;
  return answer;
}
