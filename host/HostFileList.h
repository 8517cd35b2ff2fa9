// The host's list of files and what became of each in the last run: the
// files are handed out one at a time, each result belongs to the file
// handed out last, and a file that the plug-in passed over (a folder) has
// none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class FileState : std::uint8_t {
  Listed,     // not part of a run yet
  Waiting,    // chosen for the run, not handed out yet
  InWork,     // handed out, its result not in yet
  Done,       // its result came
  PassedOver, // the plug-in asked for the next file without a result for it
  NoResult,   // the run ended while it was handed out or before it was
};

struct HostFile {
  std::string path;  // absolute
  bool folder = false;
  std::int64_t sizeBefore = -1;  // when handed out; -1 when unreadable
  FileState state = FileState::Listed;
  std::uint32_t flags = 0;
  std::int64_t newSize = 0;
  // What the plug-in's own window showed for the file, when it could be read.
  std::optional<std::int64_t> matches;
  std::string shownStatus;
};

class HostFileList {
 public:
  // The path made absolute; false when the list holds it already.
  bool Add(const std::string& path);
  void Remove(std::vector<std::size_t> indices);
  void Clear() { files_.clear(); }

  const std::vector<HostFile>& Files() const { return files_; }
  std::size_t Size() const { return files_.size(); }

  // A new run over the chosen files (every file when none is chosen), in
  // list order; their results of earlier runs are forgotten.
  void BeginRun(const std::vector<std::size_t>& chosen);
  // The next file for the plug-in, now in work; nothing when none is left.
  std::optional<std::size_t> HandOutNext();
  // The result of the file in work; nothing when none is in work.
  std::optional<std::size_t> TakeResult(std::uint32_t flags, std::int64_t newSize);
  void SetShown(std::size_t index, std::optional<std::int64_t> matches, std::string status);
  // The run is over: files still in work or waiting got no result.
  void EndRun();

  std::optional<std::size_t> InWork() const { return inWork_; }
  const std::vector<std::size_t>& RunFiles() const { return run_; }

 private:
  std::vector<HostFile> files_;
  std::vector<std::size_t> run_;
  std::size_t nextInRun_ = 0;
  std::optional<std::size_t> inWork_;
};

// A path split the way the protocol carries it: the folder without a
// trailing "/" (empty for the root) and the name.
struct SplitPath {
  std::string folder;
  std::string name;
};
SplitPath SplitForPlugin(const std::string& path);

}  // namespace host
