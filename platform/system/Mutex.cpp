#include "Mutex.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <mutex>

#include "LastError.h"
#include "WinTypes.h"

namespace win {

// The socket that holds a name for this process; shared by every handle of
// the process that created or opened the name.
struct HeldMutexName {
  HeldMutexName(std::string heldName, int heldSocket)
      : name(std::move(heldName)), socket(heldSocket) {}
  ~HeldMutexName();
  HeldMutexName(const HeldMutexName&) = delete;
  HeldMutexName& operator=(const HeldMutexName&) = delete;

  std::string name;
  int socket;
};

namespace {

// Keeps the names apart from every other program's abstract sockets.
constexpr char kNamePrefix[] = "orvanta-mutex:";

// Names this process holds, so that a second create or an open of one of
// them shares it, as a second handle to the same Windows object would.
struct HeldNames {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<HeldMutexName>> names;
};

HeldNames& Held() {
  static HeldNames held;
  return held;
}

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The user whose session this process belongs to: its own, or, for a
// process that the elevation command made root, the user who asked for it.
uid_t SessionUser() {
  const uid_t self = ::getuid();
  if (self != 0) return self;
  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(text, &end, 10);
    if (errno == 0 && *end == '\0' && uid <= 0xFFFFFFFEul) return static_cast<uid_t>(uid);
  }
  return self;
}

// The name as the session's user sees it; the key of the names this
// process holds, too, so that a forked child that became another user
// does not take its parent's names for its own.
std::string SessionName(const std::string& name) {
  // The session's user is part of the name, as Windows keeps a session's
  // names apart from those of other sessions.
  return std::to_string(SessionUser()) + ":" + name;
}

SocketAddress AbstractAddress(const std::string& sessionName) {
  const std::string scoped = kNamePrefix + sessionName;
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  // A leading zero byte puts the name in the abstract namespace: no file,
  // and the kernel drops it when the last socket bound to it closes.
  static_assert(sizeof kNamePrefix + 11 + MAX_MUTEX_NAME < sizeof result.address.sun_path);
  std::memcpy(result.address.sun_path + 1, scoped.data(), scoped.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + scoped.size());
  return result;
}

int NewSocket() {
  // Close-on-exec: a program started from here (the elevated copy above
  // all) must not inherit the name and keep it alive after we end.
  return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

bool NameTooLong(const std::string& name) {
  if (name.size() <= MAX_MUTEX_NAME) return false;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

std::shared_ptr<HeldMutexName> HeldLocked(HeldNames& held, const std::string& name) {
  const auto found = held.names.find(name);
  return found == held.names.end() ? nullptr : found->second.lock();
}

// Whether some live process has the name bound: a datagram connect reaches
// a bound socket without disturbing it, and is refused when none is bound.
bool NameExistsElsewhere(const std::string& sessionName, DWORD& error) {
  const int probe = NewSocket();
  if (probe < 0) {
    error = SetLastErrorFromErrno();
    return false;
  }
  const SocketAddress address = AbstractAddress(sessionName);
  const bool connected =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0;
  const int saved = errno;
  ::close(probe);
  if (connected) return true;
  error = saved == ECONNREFUSED ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(saved);
  return false;
}

}  // namespace

HeldMutexName::~HeldMutexName() {
  ::close(socket);
  HeldNames& held = Held();
  std::lock_guard guard(held.lock);
  const auto found = held.names.find(name);
  // A newer holder of the same name may have taken the slot meanwhile.
  if (found != held.names.end() && found->second.expired()) held.names.erase(found);
}

void MutexHandle::Close() {
  valid_ = false;
  name_.reset();
}

MutexHandle CreateMutex(const std::string& name) {
  if (name.empty()) {
    SetLastError(ERROR_SUCCESS);
    return MutexHandle(nullptr);
  }
  if (NameTooLong(name)) return MutexHandle();
  const std::string session = SessionName(name);
  HeldNames& held = Held();
  std::lock_guard guard(held.lock);
  if (auto shared = HeldLocked(held, session)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return MutexHandle(std::move(shared));
  }
  const int socket = NewSocket();
  if (socket < 0) {
    SetLastErrorFromErrno();
    return MutexHandle();
  }
  const SocketAddress address = AbstractAddress(session);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    const int saved = errno;
    ::close(socket);
    if (saved == EADDRINUSE) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return MutexHandle(nullptr);
    }
    SetLastError(ErrorFromErrno(saved));
    return MutexHandle();
  }
  auto created = std::make_shared<HeldMutexName>(session, socket);
  held.names[session] = created;
  SetLastError(ERROR_SUCCESS);
  return MutexHandle(std::move(created));
}

MutexHandle OpenMutex(const std::string& name) {
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return MutexHandle();
  }
  if (NameTooLong(name)) return MutexHandle();
  const std::string session = SessionName(name);
  HeldNames& held = Held();
  std::lock_guard guard(held.lock);
  if (auto shared = HeldLocked(held, session)) {
    SetLastError(ERROR_SUCCESS);
    return MutexHandle(std::move(shared));
  }
  DWORD error = ERROR_SUCCESS;
  if (!NameExistsElsewhere(session, error)) {
    SetLastError(error);
    return MutexHandle();
  }
  SetLastError(ERROR_SUCCESS);
  return MutexHandle(nullptr);
}

bool CloseHandle(MutexHandle& mutex) {
  const bool wasValid = mutex.IsValid();
  mutex.Close();
  if (!wasValid) SetLastError(ERROR_INVALID_HANDLE);
  return wasValid;
}

}  // namespace win
