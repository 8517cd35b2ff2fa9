// The host's entries in the registry, as its own installer writes them, and
// the plug-ins that their installers registered below the host's key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// All under HKEY_LOCAL_MACHINE.
inline constexpr char kUninstallKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta";
inline constexpr char kSourceDirectoryValue[] = "SourceDirectory";
inline constexpr char kVersionKey[] = "\\Software\\Quarnel\\orvnt\\MainProgram";
inline constexpr char kVersionHiValue[] = "VersionHi";
inline constexpr char kVersionLoValue[] = "VersionLo";
inline constexpr char kPluginsKey[] = "\\Software\\Quarnel\\OrVNt\\Plugins";
// The value of a plug-in's key that names its library.
inline constexpr char kPluginLibraryValue[] = "SourceFile1";

inline constexpr std::int32_t kHostVersionHi = 2;
inline constexpr std::int32_t kHostVersionLo = 0;

// Writes the uninstall entry with the host's folder (with a trailing "/":
// installers append their file names to it directly) and the version key.
// Raises vcl::ERegistryException when the registry refuses a write.
void RegisterHost(const std::string& hostFolder);

struct RegisteredPlugin {
  std::string key;      // the plug-in's key below kPluginsKey
  std::string library;  // its SourceFile1; empty when missing
};

// Every key below kPluginsKey, in stored order.
std::vector<RegisteredPlugin> RegisteredPlugins();

}  // namespace host
