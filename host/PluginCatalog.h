// The plug-ins the host offers: the libraries named "*.plgn" in its own
// folder, then those that installers registered below the host's key, each
// library once however it was found.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PluginLibrary.h"

namespace host {

struct IgnoredLibrary {
  std::string path;
  std::string reason;
};

class PluginCatalog {
 public:
  void Discover(const std::string& hostFolder);

  const std::vector<std::unique_ptr<PluginLibrary>>& Plugins() const { return plugins_; }
  // What was passed over and why, for the user to see.
  const std::vector<IgnoredLibrary>& Ignored() const { return ignored_; }

  // The first plug-in of that title; nullptr when none has it.
  const PluginLibrary* FindByTitle(std::string_view title) const;

 private:
  void Consider(const std::string& path);

  std::vector<std::unique_ptr<PluginLibrary>> plugins_;
  std::vector<IgnoredLibrary> ignored_;
  std::vector<std::string> seen_;  // canonical paths already considered
};

}  // namespace host
