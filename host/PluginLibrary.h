// One plug-in library loaded into the host's process and known by its five
// exports.  A library that lacks one of them, or whose magic number is not
// the host's, is no plug-in of this host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "system/Messages.h"

namespace host {

inline constexpr std::int32_t kPluginMagicNumber = 23;
// The types of PluginParameters.
inline constexpr std::int32_t kParameterLanguage = 1;
inline constexpr std::int32_t kParameterSettingsFile = 2;

class PluginLibrary {
 public:
  using ParametersFunction = std::int32_t (*)(std::int32_t type, const char* value);
  using NumberFunction = std::int32_t (*)();
  using TitleFunction = const char* (*)();
  using StartFunction = bool (*)(win::HWND hostMainWindow, win::HWND hostNotifyWindow);

  // The library loaded and checked, or nothing with `why` set.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& why);

  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Title() const { return title_; }
  std::int32_t Info() const { return info_; }

  std::int32_t SetParameter(std::int32_t type, const std::string& value) const;
  // Runs the plug-in modally on this thread (the one that loaded it).
  bool Start(win::HWND hostMainWindow, win::HWND hostNotifyWindow) const;

 private:
  explicit PluginLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::string path_;
  std::string title_;
  std::int32_t info_ = 0;
  ParametersFunction parameters_ = nullptr;
  StartFunction start_ = nullptr;
};

}  // namespace host
