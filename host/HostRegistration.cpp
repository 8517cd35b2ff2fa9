#include "HostRegistration.h"

#include "system/Registry.h"
#include "system/Trace.h"
#include "vcl/TRegistry.h"

namespace host {

// Writes the host's registry entries and reads back the plug-ins registered below its key, all
// under HKEY_LOCAL_MACHINE through the TRegistry wrapper.
void RegisterHost(const std::string& hostFolder) {
  vcl::TRegistry registry;
  registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
  std::string folder = hostFolder;
  // The stored folder always ends in one "/": "C:/app" is stored as "C:/app/", and an empty folder
  // becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!registry.OpenKey(kUninstallKey, true)) {
    throw vcl::ERegistryException(std::string("Failed to create key '") + kUninstallKey + "'");
  }
  registry.WriteString(kSourceDirectoryValue, folder);
  if (!registry.OpenKey(kVersionKey, true)) {
    throw vcl::ERegistryException(std::string("Failed to create key '") + kVersionKey + "'");
  }
  registry.WriteInteger(kVersionHiValue, kHostVersionHi);
  registry.WriteInteger(kVersionLoValue, kHostVersionLo);
}

std::vector<RegisteredPlugin> RegisteredPlugins() {
  std::vector<RegisteredPlugin> plugins;
  std::vector<std::string> keys;
  // The key constants start with "\", and the enumeration call gets the path without it. When
  // enumeration fails, the list comes back empty.
  const std::string root = std::string(kPluginsKey).substr(1);
  if (win::RegEnumSubKeys(win::HKEY_LOCAL_MACHINE, root, keys) != win::ERROR_SUCCESS) return plugins;
  for (const std::string& key : keys) {
    vcl::TRegistry registry;
    registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
    RegisteredPlugin plugin{key, {}};
    // A key that cannot be opened, or whose library value cannot be read, is still listed, with an
    // empty library.
    if (registry.OpenKeyReadOnly(std::string(kPluginsKey) + "\\" + key)) {
      try {
        plugin.library = registry.ReadString(kPluginLibraryValue);
      } catch (const vcl::ERegistryException&) {
        // A library named by no text names none.
        win::TraceDroppedError("RegisteredPlugins");
      }
    }
    plugins.push_back(std::move(plugin));
  }
  return plugins;
}

}  // namespace host
