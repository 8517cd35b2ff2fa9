/*
 * Reads and writes the language in the host's settings file, finds the settings file's default
 * place, and lists the languages whose files lie in a folder. Every language name read here passes
 * IsLanguageName before it is returned.
 */
#include "HostSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "HostCommandLine.h"
#include "system/SpecialFolders.h"
#include "system/Trace.h"
#include "vcl/TIniFile.h"

namespace host {

namespace {

constexpr char kSection[] = "Orvanta";
constexpr char kLanguageKey[] = "Language";
constexpr char kLanguageExtension[] = ".lnm";

}  // namespace

std::string HostSettings::DefaultFile() {
  std::string appData;
  const bool found = win::SHGetSpecialFolderPath(win::CSIDL_APPDATA, appData, true);
  const std::filesystem::path folder =
      (found ? std::filesystem::path(appData) : std::filesystem::current_path()) / "Orvanta";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return (folder / "ovt.ini").string();
}

std::string HostSettings::Language() const {
  const std::string language = vcl::TIniFile(file_).ReadString(kSection, kLanguageKey, "");
  // A missing key reads as "", and IsLanguageName refuses "", so a missing value and a malformed
  // one both give the empty language.
  return IsLanguageName(language) ? language : std::string();
}

bool HostSettings::SaveLanguage(const std::string& language) {
  try {
    vcl::TIniFile(file_).WriteString(kSection, kLanguageKey, language);
    return true;
  } catch (const vcl::EIniFileException&) {
    win::TraceDroppedError("HostSettings::SaveLanguage");
    return false;
  }
}

std::vector<std::string> LanguagesInFolder(const std::string& folder) {
  std::vector<std::string> languages;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != kLanguageExtension) continue;
    const std::string stem = path.stem().string();
    const std::size_t underscore = stem.rfind('_');
    // The name is what follows the last "_": "x_de.lnm" gives "de", "a_b_fr.lnm" gives "fr", and a
    // stem with no "_" is taken whole.
    const std::string_view name = std::string_view(stem).substr(underscore == std::string::npos ? 0 : underscore + 1);
    if (IsLanguageName(name)) languages.emplace_back(name);
  }
  std::sort(languages.begin(), languages.end());
  languages.erase(std::unique(languages.begin(), languages.end()), languages.end());
  return languages;
}

std::string HostFolder() {
  return std::filesystem::path(win::GetProgramFileName()).parent_path().string();
}

}  // namespace host
