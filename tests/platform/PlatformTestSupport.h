// Helpers of the platform tests: a temporary folder of the test's own, an
// environment variable set for one test, and work done in a child process
// (as root or dropped to the unprivileged user "nobody"), since "access
// denied" and "held by another program" need another process here.
#pragma once

#include <functional>
#include <string>

#include "automation/AutomationError.h"

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with all it
// holds (read-only files too) at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool hadValue_;
  std::string oldValue_;
};

// The code of the automation error that `call` raises; S_OK when none.
inline ole::HRESULT AutomationErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ole::AutomationError& e) {
    return e.Code();
  }
  return ole::S_OK;
}

void WriteTextFile(const std::string& name, const std::string& text);
std::string ReadTextFile(const std::string& name);

// Exit codes of a child that could not run its work at all.
inline constexpr int kChildCouldNotDropRights = 120;
inline constexpr int kChildRaised = 121;

// Runs `work` in a forked child and answers its result (0..119), or one of
// the codes above; -1 when the child did not end normally.
int RunInChild(const std::function<int()>& work);
// The same in a child that has dropped to the user and group "nobody".
int RunAsNobody(const std::function<int()>& work);

// A child that runs `hold` (e.g. opens a file and keeps the handle) and
// stays alive until the object is destroyed.  Ready() tells whether `hold`
// answered true.
class HoldingChild {
 public:
  explicit HoldingChild(const std::function<bool()>& hold);
  ~HoldingChild();
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  bool Ready() const { return ready_; }

 private:
  int pid_ = -1;
  int release_ = -1;
  bool ready_ = false;
};

// A folder made world-readable so that a child running as "nobody" can
// reach what the test puts in it (its contents stay root's).
void OpenForNobody(const std::string& folder);

}  // namespace testing_support
