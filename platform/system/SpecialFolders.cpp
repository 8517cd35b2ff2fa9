/*
 * Maps a special folder id to its path, taken from an environment variable or a fallback, and can
 * create that folder; it also gives the temporary folder and the running program's path.
 * SHGetSpecialFolderPath first asks FolderPath for the path, then FolderIsThere checks or creates
 * it, and writes the caller's string only when both succeed.
 */
#include "SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace win {

namespace {

// Strips every trailing slash but keeps a lone root: "/home/x//" gives "/home/x", while "/" stays
// "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The rule of the XDG base directories, applied to every variable here: an
// empty or relative value counts as unset, so a stray value cannot move a
// folder relative to whatever the current folder happens to be.
std::string FolderFromEnvironment(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithoutTrailingSlash(value);
  return fallback;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithoutTrailingSlash(home);
  // sysconf answers -1 when the system sets no limit, and the buffer then falls back to 16384
  // bytes.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r can answer 0 with found left null when the user has no entry, so both are checked,
  // and only an absolute home folder is taken; otherwise the root stands in.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return WithoutTrailingSlash(found->pw_dir);
  }
  return "/";
}

bool FolderPath(int csidl, std::string& path) {
  switch (csidl) {
    case CSIDL_PROGRAM_FILES:
      path = FolderFromEnvironment("ORVANTA_PROGRAM_FILES", "/opt");
      return true;
    case CSIDL_APPDATA:
      path = FolderFromEnvironment("XDG_CONFIG_HOME", HomeFolder() + "/.config");
      return true;
    default:
      return false;
  }
}

bool FolderIsThere(const std::string& path, bool create) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  if (!create) return false;
  // Errors of creation are ignored and the folder is checked again, so a folder made at the same
  // moment by another process also counts as there.
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

}  // namespace

bool SHGetSpecialFolderPath(int csidl, std::string& path, bool create) {
  std::string folder;
  if (!FolderPath(csidl, folder) || !FolderIsThere(folder, create)) return false;
  // On failure the caller's path is left as it was.
  path = folder;
  return true;
}

std::string GetTempPath() {
  const std::string folder = FolderFromEnvironment("TMPDIR", "/tmp");
  // The root already ends in a slash, so none is added: TMPDIR "/var/tmp/" becomes "/var/tmp" and
  // then "/var/tmp/", but "/" stays "/".
  return folder == "/" ? folder : folder + "/";
}

std::string GetProgramFileName() {
  std::error_code error;
  // When the link cannot be read, the error_code overload answers an empty path, so the result is
  // an empty string.
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace win
