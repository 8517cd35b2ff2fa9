/*
 * Works out which settings file to use. It tries ovt.ini in the given folder first. Only when that
 * folder refuses access does it fall back to an OVT subfolder of the user's application-data
 * folder, which it creates when it is missing.
 */
#include "OVTfunctions.h"

#include "OrvantaFunctions.h"
#include "system/FileApi.h"
#include "system/LastError.h"
#include "system/SpecialFolders.h"

namespace {

constexpr const char* kSettingsName = "ovt.ini";
constexpr const char* kFallbackFolder = "OVT";

std::string WithTrailingSlash(const std::string& folder) {
  // An empty folder gives "/", "dir/" stays as it is, and "dir" becomes "dir/", so no slash is
  // ever doubled.
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + '/';
}

// "OVT/ovt.ini" under the application-data folder, or empty when that
// folder is unknown or OVT can be neither found nor made in it.
std::string ApplicationDataSettings() {
  std::string appData;
  if (!win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, appData, false)) return {};
  const std::string folder = WithTrailingSlash(appData) + kFallbackFolder;
  if (!PathExists(folder)) win::CreateDirectory(folder);
  // Checked again after the create attempt, so that a failed CreateDirectory yields empty and the
  // caller keeps the program-folder path.
  if (!PathExists(folder)) return {};
  return folder + '/' + kSettingsName;
}

}  // namespace

std::string GetSettingsFileName(const std::string& Folder) {
  const std::string path = WithTrailingSlash(Folder) + kSettingsName;
  if (CanOpenExclusive(path)) return path;
  win::DWORD error = win::GetLastError();
  // A missing file gets one create attempt, and only that attempt's error replaces the open's
  // error, so a folder that refuses creation still reaches the access-denied fallback.
  if (error == win::ERROR_FILE_NOT_FOUND && !CanCreateFile(path)) error = win::GetLastError();
  if (error == win::ERROR_ACCESS_DENIED) {
    std::string fallback = ApplicationDataSettings();
    if (!fallback.empty()) return fallback;
  }
  return path;
}
