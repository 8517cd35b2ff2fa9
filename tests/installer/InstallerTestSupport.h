// What the installer's tests share: a fresh registry folder and host folder
// for each test, the host's registry entries, and the files the build made
// that the installer carries.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "system/Registry.h"

namespace installer_test {

inline constexpr const char* kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta";
inline constexpr const char* kVersionKey = "Software\\Quarnel\\orvnt\\MainProgram";
inline constexpr const char* kPluginKey = "Software\\Quarnel\\OrVNt\\Plugins\\FNMsExcel";

inline const std::vector<std::string>& InstalledNames() {
  static const std::vector<std::string> names = {
      "FNForMsExcel.plgn",          "Fennick_Excel.chm",           "fennick_excel_french.lnm",
      "fennick_excel_Hungarian.lnm", "fennick_excel_Nederlands.lnm", "fennick_excel_Danish.lnm",
      "fennick_excel_spanish.lnm",  "fennick_excel_german.lnm"};
  return names;
}

inline std::string SourceDir() {
  const char* dir = std::getenv("FENNICK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}
inline std::string BinaryDir() {
  const char* dir = std::getenv("FENNICK_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

// Where the build keeps the file that the installer writes as `name`.
inline std::string BuiltFile(const std::string& name) {
  if (name.ends_with(".lnm")) return SourceDir() + "/resources/lang/" + name;
  return BinaryDir() + "/bin/" + name;
}

inline void SetString(const char* key, const char* name, const std::string& text) {
  win::RegistryValue value;
  value.type = win::REG_SZ;
  value.text = text;
  win::RegSetValue(win::HKEY_LOCAL_MACHINE, key, name, value);
}

inline void SetNumber(const char* key, const char* name, win::DWORD number) {
  win::RegistryValue value;
  value.type = win::REG_DWORD;
  value.number = number;
  win::RegSetValue(win::HKEY_LOCAL_MACHINE, key, name, value);
}

// The entries the host's own installer leaves: its folder and its version.
inline void RegisterHost(const std::string& folder, win::DWORD versionHi, win::DWORD versionLo) {
  SetString(kUninstallKey, "SourceDirectory", folder);
  SetNumber(kVersionKey, "VersionHi", versionHi);
  SetNumber(kVersionKey, "VersionLo", versionLo);
}

inline std::optional<win::RegistryValue> PluginValue(const std::string& name) {
  win::RegistryValue value;
  if (win::RegQueryValue(win::HKEY_LOCAL_MACHINE, kPluginKey, name, value) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// A registry folder and a host folder of the test's own; the registry
// folder is the process's (and its children's) registry.
class InstallerFolders {
 public:
  InstallerFolders() {
    std::filesystem::create_directories(Registry());
    std::filesystem::create_directories(Host());
    ::setenv("ORVANTA_REGISTRY", Registry().c_str(), 1);
  }
  bool Valid() const { return root_.Valid(); }
  std::string Registry() const { return root_ / "registry"; }
  std::string Host() const { return root_ / "host"; }
  std::string operator/(const std::string& name) const { return root_ / name; }

 private:
  fixtures::TempFolder root_;
};

}  // namespace installer_test
