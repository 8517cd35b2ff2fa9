// Test helpers for code that works on real files: a private temporary
// folder, whole-file reads and writes, and steps run in a forked child
// (another process holding a file, an unprivileged user, lowered limits).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "system/FileApi.h"

namespace fixtures {

// A fresh folder below $TMPDIR (else /tmp), removed with all it holds.
// Its mode lets an unprivileged child reach what lies inside.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fennick-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed for " << pattern;
      return;
    }
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Bytes that differ from one position to the next, so a chunk copied to
// the wrong place shows.
inline std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 7 + k / 251) & 0xFF);
  return bytes;
}

inline bool Exists(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

// Runs step in a forked child and answers its exit code (0 to 255), or -1
// when the child did not exit normally.
inline int RunInChild(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(step() & 0xFF);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same as an unprivileged user: the child drops to nobody first
// (exit code 254 when it cannot).
inline int RunAsNobody(const std::function<int()>& step) {
  return RunInChild([&step] {
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobodyUser = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGroup) != 0 ||
        ::setuid(kNobodyUser) != 0) {
      return 254;
    }
    return step();
  });
}

// Another process that holds a file open with the given access and share
// mode until this object goes.
class FileHolder {
 public:
  FileHolder(const std::string& name, win::DWORD access, win::DWORD shareMode) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      win::FileHandle file = win::CreateFile(name, access, shareMode, win::OPEN_EXISTING, 0);
      const char opened = file.IsValid() ? 1 : 0;
      char ignored = 0;
      if (::write(ready[1], &opened, 1) == 1) static_cast<void>(::read(release[0], &ignored, 1));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char opened = 0;
    opened_ = child_ > 0 && ::read(ready[0], &opened, 1) == 1 && opened == 1;
    ::close(ready[0]);
  }
  ~FileHolder() {
    if (release_ >= 0) ::close(release_);  // the child's read returns and it ends
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool Opened() const { return opened_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

}  // namespace fixtures
