/*
 * Implements the declared test helpers with POSIX calls. RunInChild forks, EndChild turns the
 * work's result or an exception into an exit code, and WaitForChild hands that code back;
 * RunAsNobody drops rights before the work. HoldingChild keeps a child alive over two pipes, one
 * carrying `hold`'s answer, one whose closing releases the child.
 */
#include "PlatformTestSupport.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

int WaitForChild(pid_t pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; any other failure, or a child ended by a signal
  // rather than by exit, gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void EndChild(const std::function<int()>& work) {
  int code = kChildRaised;
  try {
    code = work();
  } catch (...) {
  }
  ::_exit(code);  // no destructors, no test framework teardown in the child
}

// Groups and group id go first: once the user id is dropped, the process may no longer change
// them.
bool DropToNobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGroup) == 0 &&
         ::setuid(kNobodyUser) == 0;
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fennick-platform-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  // Kept apart from oldValue_ so that a variable that was unset is removed again instead of being
  // set to empty text.
  hadValue_ = old != nullptr;
  if (old) oldValue_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

void WriteTextFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ReadTextFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int RunInChild(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) EndChild(work);
  return WaitForChild(pid);
}

int RunAsNobody(const std::function<int()>& work) {
  return RunInChild([&work] { return DropToNobody() ? work() : kChildCouldNotDropRights; });
}

HoldingChild::HoldingChild(const std::function<bool()>& hold) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  // The child reports `hold`'s answer through one pipe, then blocks on the other until the parent
  // closes its write end; it closes release[1] itself, or that read would never see end of file.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const char answer = hold() ? 1 : 0;
    (void)!::write(ready[1], &answer, 1);
    char ignored = 0;
    (void)!::read(release[0], &ignored, 1);  // returns when the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char answer = 0;
  ready_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 1;
  ::close(ready[0]);
}

HoldingChild::~HoldingChild() {
  // Closing first lets the child's read return so it can exit; waiting before closing would block
  // for ever.
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) WaitForChild(pid_);
}

void OpenForNobody(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

}  // namespace testing_support
