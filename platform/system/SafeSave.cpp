#include "SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LastError.h"

namespace win {

namespace {

constexpr std::string_view kTemporarySuffix = ".fennick-tmp";
constexpr std::size_t kLongestName = NAME_MAX;
// The kernel follows at most 40 links in one path; so do we.
constexpr int kMostLinksFollowed = 40;

// A small file of /proc, whole; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsValid()) return {};
  std::string text;
  std::array<char, 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.Descriptor(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// The start time of a process in clock ticks after the boot: field 22 of
// its stat line, counted after the command name, which may itself hold
// blanks and parentheses.
bool StartTimeOf(std::int64_t pid, std::uint64_t& start) {
  const std::string line = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::size_t position = close + 1;
  // Fields 3 to 21 come between the command name and the start time.
  for (int field = 3; field <= 22; ++field) {
    while (position < line.size() && line[position] == ' ') ++position;
    const std::size_t end = line.find(' ', position);
    if (field == 22) {
      const std::string_view text(line.data() + position,
                                  (end == std::string::npos ? line.size() : end) - position);
      return ParseNumber(text, start, 10);
    }
    if (end == std::string::npos) return false;
    position = end;
  }
  return false;
}

// The first 32 bits of the kernel's random boot id; 0 when it is unknown.
std::uint32_t CurrentBoot() {
  const std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  std::uint32_t boot = 0;
  return id.size() >= 8 && ParseNumber(std::string_view(id).substr(0, 8), boot, 16) ? boot : 0;
}

std::uint64_t CurrentPidNamespace() {
  struct stat st {};
  return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

std::string Hex(std::uint64_t value, int width = 0) {
  std::array<char, 17> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + 16, value, 16);
  std::string text(digits.data(), end);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

bool IsHexField(std::string_view text, std::size_t shortest, std::size_t longest) {
  if (text.size() < shortest || text.size() > longest) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

// Certain only when the writer is gone; every doubt keeps its file.
bool WriterIsGone(const WriterIdentity& writer, const WriterIdentity& self) {
  if (self.Boot != 0 && writer.Boot != self.Boot) return true;
  if (writer.PidNamespace != self.PidNamespace) return false;
  if (writer.Pid <= 0 || writer.Pid > INT_MAX) return false;
  const auto pid = static_cast<pid_t>(writer.Pid);
  // EPERM: a process of another user runs under that id.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::uint64_t start = 0;
  if (!StartTimeOf(writer.Pid, start)) return false;
  // The same id with another start time is a later process that reused it.
  return start != writer.StartTime;
}

std::string JoinLink(const std::string& linkPath, const std::string& contents) {
  if (!contents.empty() && contents.front() == '/') return contents;
  const std::string folder = FolderOf(linkPath);
  return folder == "/" ? "/" + contents : folder + "/" + contents;
}

bool ReadLink(const std::string& path, std::string& contents) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      contents.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::uint32_t NextRandom() {
  static std::atomic<std::uint32_t> counter{0};
  const auto now = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint32_t mixed = (counter.fetch_add(1) + 1) * 2654435761u;
  return mixed ^ static_cast<std::uint32_t>(now ^ (now >> 32));
}

// The folder of a missing temporary file's name is what is missing.
void FailCreateFromErrno() {
  SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
}

bool SyncFolder(const std::string& folder) {
  FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsValid()) {
    SetLastErrorFromErrno();
    return false;
  }
  // EINVAL: a file system that cannot sync folders; nothing more to do.
  if (::fsync(handle.Descriptor()) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

}  // namespace

bool ResolveLinkChain(const std::string& path, std::string& target) {
  std::string current = path;
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      target = current;
      if (hop == 0) return true;  // nothing there: a new file of that name
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = current;
      return true;
    }
    std::string contents;
    if (!ReadLink(current, contents)) {
      SetLastErrorFromErrno();
      return false;
    }
    current = JoinLink(current, contents);
  }
  target = current;
  SetLastError(ERROR_CANT_RESOLVE_FILENAME);
  return false;
}

WriterIdentity CurrentWriter() {
  WriterIdentity self;
  self.Pid = ::getpid();
  StartTimeOf(self.Pid, self.StartTime);
  self.Boot = CurrentBoot();
  self.PidNamespace = CurrentPidNamespace();
  return self;
}

std::string TemporaryNameFor(const std::string& finalName, const WriterIdentity& writer,
                             std::uint32_t random) {
  const std::string identity = std::to_string(writer.Pid) + "-" + Hex(writer.StartTime) + "-" +
                               Hex(writer.Boot, 8) + "-" + Hex(writer.PidNamespace) + "-" +
                               Hex(random, 8);
  const std::string tail = "." + identity + std::string(kTemporarySuffix);
  std::string name = NameOf(finalName);
  const std::size_t room = kLongestName - 1 - tail.size();
  if (name.size() > room) {
    std::size_t cut = room;
    // Never half a UTF-8 character: it would show as garbage.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  const std::string folder = FolderOf(finalName);
  return (folder == "/" ? "" : folder) + "/." + name + tail;
}

bool ParseTemporaryName(std::string_view name, WriterIdentity& writer) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view body = name.substr(0, name.size() - kTemporarySuffix.size());
  const std::size_t dot = body.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view rest = body.substr(dot + 1);
  std::array<std::string_view, 5> fields;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::size_t dash = rest.find('-');
    const bool last = k + 1 == fields.size();
    if (last != (dash == std::string_view::npos)) return false;
    fields[k] = rest.substr(0, dash);
    if (!last) rest = rest.substr(dash + 1);
  }
  for (const char c : fields[0]) {
    if (c < '0' || c > '9') return false;
  }
  if (fields[0].empty() || fields[0].size() > 10 || !IsHexField(fields[1], 1, 16) ||
      !IsHexField(fields[2], 8, 8) || !IsHexField(fields[3], 1, 16) ||
      !IsHexField(fields[4], 8, 8)) {
    return false;
  }
  WriterIdentity parsed;
  if (!ParseNumber(fields[0], parsed.Pid, 10) || !ParseNumber(fields[1], parsed.StartTime, 16) ||
      !ParseNumber(fields[2], parsed.Boot, 16) || !ParseNumber(fields[3], parsed.PidNamespace, 16)) {
    return false;
  }
  writer = parsed;
  return true;
}

void RemoveStaleTemporaries(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(descriptor), &::closedir);
  if (!listing) {
    ::close(descriptor);
    return;
  }
  const WriterIdentity self = CurrentWriter();
  while (const dirent* entry = ::readdir(listing.get())) {
    WriterIdentity writer;
    if (!ParseTemporaryName(entry->d_name, writer)) continue;
    struct stat st {};
    if (::fstatat(descriptor, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    if (WriterIsGone(writer, self)) ::unlinkat(descriptor, entry->d_name, 0);
  }
}

void StopPoint(std::string_view name) {
  // Read again in a forked child, which may set the variable for itself;
  // getenv's pointers stay valid, so a race only stores the same one twice.
  static std::atomic<pid_t> readIn{0};
  static std::atomic<const char*> setting{nullptr};
  const pid_t self = ::getpid();
  if (readIn.load() != self) {
    setting.store(std::getenv("ORVANTA_STOP_AT"));
    readIn.store(self);
  }
  const char* wanted = setting.load();
  if (wanted != nullptr && name == wanted) ::kill(self, SIGKILL);
}

TemporaryFile::~TemporaryFile() {
  file_.Close();
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool TemporaryFile::Create(const std::string& finalName, mode_t mode) {
  finalName_ = finalName;
  const WriterIdentity self = CurrentWriter();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameFor(finalName, self, NextRandom());
    FileHandle file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.IsValid()) {
      file_ = std::move(file);
      path_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) {
      FailCreateFromErrno();
      return false;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool TemporaryFile::Write(const void* bytes, std::size_t size) {
  // WriteFile takes 32-bit counts.
  constexpr std::size_t kLargestWrite = std::size_t{1} << 30;
  const auto* in = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const std::size_t chunk = std::min(size, kLargestWrite);
    DWORD written = 0;
    if (!WriteFile(file_, in, static_cast<DWORD>(chunk), written)) return false;
    in += chunk;
    size -= chunk;
  }
  return true;
}

bool TemporaryFile::KeepOwnerAndMode(const struct stat& original) {
  const int descriptor = file_.Descriptor();
  // Only root may give a file away; an ordinary user may still keep the
  // group when it is one of the user's own.
  if (::fchown(descriptor, original.st_uid, original.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = ::fchown(descriptor, static_cast<uid_t>(-1), original.st_gid);
  }
  struct stat now {};
  if (::fstat(descriptor, &now) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  mode_t mode = original.st_mode & 07777;
  if (now.st_uid != original.st_uid) mode &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != original.st_gid) mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
  if (::fchmod(descriptor, mode) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool TemporaryFile::Finish() {
  // EINVAL: a file system that keeps nothing to sync.
  if (::fsync(file_.Descriptor()) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno();
    return false;
  }
  if (!file_.Close()) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool TemporaryFile::ReplaceFinalName() {
  if (::rename(path_.c_str(), finalName_.c_str()) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  path_.clear();
  StopPoint("save-rename");
  return SyncFolderAfterRename();
}

bool TemporaryFile::TakeFreeFinalName() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalName_.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the flag still refuses a link over an
    // existing name; the temporary name then goes as a second step.
    const bool unsupported = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    if (!unsupported || ::link(path_.c_str(), finalName_.c_str()) != 0) {
      SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
      return false;
    }
    ::unlink(path_.c_str());
  }
  path_.clear();
  StopPoint("backup-rename");
  return SyncFolderAfterRename();
}

bool TemporaryFile::SyncFolderAfterRename() { return SyncFolder(FolderOf(finalName_)); }

bool ReplaceFileSafely(const std::string& path, std::string_view bytes) {
  std::string target;
  if (!ResolveLinkChain(path, target)) return false;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  RemoveStaleTemporaries(FolderOf(target));
  TemporaryFile temporary;
  // An existing file's contents may be private: the copy stays private
  // until it has the old file's owner and mode.  A new file takes the
  // usual mode under the umask.
  if (!temporary.Create(target, existed ? 0600 : 0666)) return false;
  if (!temporary.Write(bytes.data(), bytes.size())) return false;
  StopPoint("save-write");
  if (existed && !temporary.KeepOwnerAndMode(old)) return false;
  return temporary.Finish() && temporary.ReplaceFinalName();
}

}  // namespace win
