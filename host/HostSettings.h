// The host's own settings file, which it also hands to its plug-ins (they
// keep their sections in it), and the language it passes to them.
#pragma once

#include <string>
#include <vector>

namespace host {

class HostSettings {
 public:
  explicit HostSettings(std::string file) : file_(std::move(file)) {}

  // Orvanta/ovt.ini in the user's application-data folder, the folder
  // created when missing.
  static std::string DefaultFile();

  const std::string& File() const { return file_; }

  // The saved language; empty for the plug-ins' own texts.  A saved value
  // that is no plain name counts as none.
  std::string Language() const;
  // False when the file cannot be written.
  bool SaveLanguage(const std::string& language);

 private:
  std::string file_;
};

// The languages for which a file "<prefix>_<name>.lnm" lies in the folder,
// by name, sorted, each once.
std::vector<std::string> LanguagesInFolder(const std::string& folder);

// The folder that holds the running program, without a trailing slash.
std::string HostFolder();

}  // namespace host
