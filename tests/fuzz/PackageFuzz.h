// One input of the fuzz target over the package reader and the save: the
// bytes are opened as a workbook, searched and changed as a replace run
// does it (cell texts, fonts over characters, fills, hyperlink addresses),
// saved and opened again.  A workbook that opened must be written back
// sound: the saved file opens, and every cell the run did not write reads
// as it did before.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

struct RunResult {
  bool opened = false;                 // the application took the input
  std::optional<std::string> problem;  // what went wrong, or nothing
};

// An input that does not open is no finding: refusing a damaged file is
// the application's job.  `folder` receives the run's files (the input and
// its saved copy), overwritten by the next run.
RunResult RunPackage(std::string_view bytes, const std::filesystem::path& folder);

// Whole-file reads and writes of inputs; a file that cannot be read reads
// as nothing.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fuzz
