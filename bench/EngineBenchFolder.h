// The folder of an engine benchmark: below the temporary folder and removed
// with what it holds, with the workbooks a script of bench/ generates into
// "originals", a "work" folder for the copies an iteration changes, and a
// registry of its own in which the spreadsheet application is installed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "server/SpreadsheetRegistration.h"

namespace bench {

// A text as one word of a shell command.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class EngineBenchFolder {
 public:
  // Runs `/usr/bin/python3 bench/<script> <originals> <arguments>`.
  EngineBenchFolder(const std::string& script, const std::string& arguments) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "fennick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(Originals());
    fs::create_directories(Work());
    ::setenv("ORVANTA_REGISTRY", (root_ / "registry").c_str(), 1);
    if (sheet::RegisterSpreadsheetServer(sheet::ServerLibraryBesideProgram()) != ole::S_OK) {
      throw std::runtime_error("cannot register the spreadsheet application");
    }
    const std::string command = "/usr/bin/python3 '" FENNICK_BENCH_SOURCE_DIR "/" + script + "' '" +
                                Originals().string() + "' " + arguments;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the workbooks");
  }
  ~EngineBenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  EngineBenchFolder(const EngineBenchFolder&) = delete;
  EngineBenchFolder& operator=(const EngineBenchFolder&) = delete;

  std::filesystem::path Originals() const { return root_ / "originals"; }
  std::filesystem::path Work() const { return root_ / "work"; }
  // A fresh copy of a generated workbook in the work folder.
  std::string FreshCopy(const std::string& name) const {
    std::filesystem::copy_file(Originals() / name, Work() / name,
                               std::filesystem::copy_options::overwrite_existing);
    return (Work() / name).string();
  }

 private:
  std::filesystem::path root_;
};

}  // namespace bench
