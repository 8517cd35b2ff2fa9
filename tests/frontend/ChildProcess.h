// Other processes for the tests: one that holds a file open with a given
// share mode, and one that runs a step as the unprivileged user "nobody"
// (we run as root, which file modes do not stop).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "system/WinTypes.h"

class ChildHoldingFile {
 public:
  // Opens the file for reading and writing in a child process and keeps it
  // open until this object goes.
  ChildHoldingFile(const std::string& path, win::DWORD shareMode);
  ~ChildHoldingFile();
  ChildHoldingFile(const ChildHoldingFile&) = delete;
  ChildHoldingFile& operator=(const ChildHoldingFile&) = delete;

  // True once the child holds the file.
  bool Holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// True when this process can drop to "nobody" in a child.
bool CanRunAsNobody();
// "nobody"'s user and group ids.
uid_t NobodyUid();
gid_t NobodyGid();

// Runs the step in a child process as "nobody" and answers its result, or
// nothing when the child could not drop its rights or did not finish.
std::optional<std::string> RunAsNobody(const std::function<std::string()>& step);
