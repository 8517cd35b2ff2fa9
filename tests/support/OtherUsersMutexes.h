// Named mutexes held by another user: a child process that dropped to
// that user's id (this process must be root) creates the names and holds
// them until the object goes.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/LastError.h"
#include "system/Mutex.h"

class OtherUsersMutexes {
 public:
  OtherUsersMutexes(uid_t uid, const std::vector<std::string>& names) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(hold_) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(hold_[1]);
      HoldAs(uid, names, ready[1]);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char created = 0;
    holding_ = ::read(ready[0], &created, 1) == 1 && created == '1';
    ::close(ready[0]);
  }
  ~OtherUsersMutexes() {
    ::close(hold_[1]);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  OtherUsersMutexes(const OtherUsersMutexes&) = delete;
  OtherUsersMutexes& operator=(const OtherUsersMutexes&) = delete;

  // Whether every name was new to that user and is held now.
  bool Holding() const { return holding_; }

 private:
  [[noreturn]] void HoldAs(uid_t uid, const std::vector<std::string>& names, int ready) const {
    if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(1);
    // A plain process of that user, not one elevated for somebody.
    ::unsetenv("PKEXEC_UID");
    ::unsetenv("SUDO_UID");
    std::vector<win::MutexHandle> held;
    bool created = true;
    for (const std::string& name : names) {
      held.push_back(win::CreateMutex(name));
      created = created && held.back().IsValid() && win::GetLastError() == win::ERROR_SUCCESS;
    }
    const char answer = created ? '1' : '0';
    if (::write(ready, &answer, 1) != 1) ::_exit(1);
    char ignored = 0;
    while (::read(hold_[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }

  pid_t child_ = -1;
  int hold_[2] = {-1, -1};
  bool holding_ = false;
};
