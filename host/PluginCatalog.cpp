/*
 * Builds the plug-in list in two passes: first the host folder's ".plgn" files in name order, then
 * the registered libraries. Every path goes through Consider, which loads each canonical path at
 * most once and records each failure with its reason.
 */
#include "PluginCatalog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "HostRegistration.h"

namespace host {

namespace {

constexpr char kPluginExtension[] = ".plgn";

std::vector<std::string> LibrariesInFolder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  // With an error code the loop ends quietly, so a missing or unreadable folder yields no paths
  // rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == kPluginExtension) paths.push_back(entry.path().string());
  }
  // Sorting makes the load order the same on every start, and so also which plug-in FindByTitle
  // returns for a shared title.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  // Falls back to the path as given, so a path that cannot be resolved still takes part in the
  // duplicate check by its own text.
  return error ? path : canonical.string();
}

}  // namespace

void PluginCatalog::Discover(const std::string& hostFolder) {
  for (const std::string& path : LibrariesInFolder(hostFolder)) Consider(path);
  for (const RegisteredPlugin& registered : RegisteredPlugins()) {
    if (registered.library.empty()) {
      ignored_.push_back({"registry key " + registered.key, "names no library"});
      continue;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(registered.library, error)) {
      ignored_.push_back({registered.library, "registered as " + registered.key + " but missing"});
      continue;
    }
    Consider(registered.library);
  }
}

void PluginCatalog::Consider(const std::string& path) {
  const std::string canonical = Canonical(path);
  // Marked as seen before the load, so a library that fails is tried and listed as ignored only
  // once, even when it was found both ways.
  if (std::find(seen_.begin(), seen_.end(), canonical) != seen_.end()) return;
  seen_.push_back(canonical);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    ignored_.push_back({path, "not a file"});
    return;
  }
  std::string why;
  std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(path, why);
  if (!library) {
    ignored_.push_back({path, why});
    return;
  }
  plugins_.push_back(std::move(library));
}

const PluginLibrary* PluginCatalog::FindByTitle(std::string_view title) const {
  for (const auto& plugin : plugins_) {
    if (plugin->Title() == title) return plugin.get();
  }
  return nullptr;
}

}  // namespace host
