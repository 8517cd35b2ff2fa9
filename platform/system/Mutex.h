// Named mutexes between processes.  A name is held by binding a Linux
// abstract-namespace Unix socket, so it exists exactly while a live process
// holds it and vanishes with that process, as a Windows mutex does with its
// last handle.  Only existence counts here: nobody waits on or owns one.
// Names are per session, as on Windows: the name carries the session's
// user, so that installers of two users never meet.  A process that the
// elevation command made root belongs to the session of the user who asked
// for it (PKEXEC_UID, SUDO_UID), so it meets its unelevated starter.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace win {

struct HeldMutexName;

// A handle to a named mutex; closes itself.  A handle that this process got
// for a name another process holds does not keep that name alive.
class MutexHandle {
 public:
  MutexHandle() = default;
  MutexHandle(MutexHandle&& other) noexcept
      : valid_(std::exchange(other.valid_, false)), name_(std::move(other.name_)) {}
  MutexHandle& operator=(MutexHandle&& other) noexcept {
    if (this != &other) {
      valid_ = std::exchange(other.valid_, false);
      name_ = std::move(other.name_);
    }
    return *this;
  }
  MutexHandle(const MutexHandle&) = delete;
  MutexHandle& operator=(const MutexHandle&) = delete;

  bool IsValid() const { return valid_; }
  void Close();

 private:
  friend MutexHandle CreateMutex(const std::string& name);
  friend MutexHandle OpenMutex(const std::string& name);
  explicit MutexHandle(std::shared_ptr<HeldMutexName> name)
      : valid_(true), name_(std::move(name)) {}

  bool valid_ = false;
  std::shared_ptr<HeldMutexName> name_;  // null unless this process holds the name
};

// Creates the mutex; the last error is then ERROR_SUCCESS for a new one and
// ERROR_ALREADY_EXISTS when a live process (this one included) holds the
// name already; the handle is valid in both cases.  An empty name makes an
// unnamed mutex.  Fails (invalid handle) with ERROR_FILENAME_EXCED_RANGE for
// a name longer than MAX_MUTEX_NAME bytes.
MutexHandle CreateMutex(const std::string& name);

// Opens an existing mutex; ERROR_FILE_NOT_FOUND (invalid handle) when no
// live process holds the name.
MutexHandle OpenMutex(const std::string& name);

bool CloseHandle(MutexHandle& mutex);

inline constexpr std::size_t MAX_MUTEX_NAME = 80;

}  // namespace win
