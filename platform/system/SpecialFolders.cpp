#include "SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "LastError.h"

namespace win {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Relative values are ignored, as the desktop's base-directory rules say.
std::string ApplicationDataFolder() {
  const std::string configured = Environment("XDG_CONFIG_HOME");
  if (!configured.empty() && configured.front() == '/') return configured;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string ProgramFilesFolder() {
  const std::string configured = Environment("ORVANTA_PROGRAM_FILES");
  return configured.empty() ? std::string("/opt") : configured;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool SHGetSpecialFolderPath(int csidl, std::string& path, bool create) {
  std::string folder;
  if (csidl == CSIDL_APPDATA) folder = ApplicationDataFolder();
  else if (csidl == CSIDL_PROGRAM_FILES) folder = ProgramFilesFolder();
  if (folder.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  folder = WithoutTrailingSlash(folder);
  if (!IsFolder(folder)) {
    std::error_code error;
    if (!create || !std::filesystem::create_directories(folder, error) || !IsFolder(folder)) {
      SetLastError(error ? ErrorFromErrno(error.value()) : ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  path = folder;
  return true;
}

std::string GetTempPath() {
  const std::string configured = Environment("TMPDIR");
  const std::string folder = WithoutTrailingSlash(configured.empty() ? "/tmp" : configured);
  return folder == "/" ? folder : folder + '/';
}

std::string GetProgramFileName() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

}  // namespace win
