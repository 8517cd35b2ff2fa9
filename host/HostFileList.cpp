/*
 * Keeps the host's file list and the state of one run over it. Add and Remove edit the list
 * between runs. BeginRun picks the run's files and resets them to Waiting; HandOutNext and
 * TakeResult then move one file at a time through InWork to Done or PassedOver, and EndRun marks
 * what was left. inWork_ is the only link between a posted result and its file.
 */
#include "HostFileList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute, the given one is used. Either way lexically_normal
  // folds "a/./b/../c" to "a/c", so two spellings of one path compare equal in Add.
  return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

std::int64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

bool HostFileList::Add(const std::string& path) {
  std::string absolute = Absolute(path);
  // A folder named with a trailing "/" is the same folder.
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  const auto listed = std::find_if(files_.begin(), files_.end(),
                                   [&](const HostFile& file) { return file.path == absolute; });
  if (listed != files_.end()) return false;
  HostFile file;
  file.path = std::move(absolute);
  files_.push_back(std::move(file));
  return true;
}

void HostFileList::Remove(std::vector<std::size_t> indices) {
  // Sorting and deduplicating lets the loop erase from the highest index down, so no erase shifts
  // an index still to be erased. For example, [2, 0, 2] becomes [0, 2]: 2 is erased, then 0.
  // Indices past the end are ignored.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
    if (*index < files_.size()) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(*index));
  }
}

void HostFileList::BeginRun(const std::vector<std::size_t>& chosen) {
  run_.clear();
  for (std::size_t index = 0; index < files_.size(); ++index) {
    // A chosen index past the list's end matches no file and is dropped. Files outside the run
    // keep their state and results.
    if (chosen.empty() || std::find(chosen.begin(), chosen.end(), index) != chosen.end()) {
      run_.push_back(index);
    }
  }
  for (const std::size_t index : run_) {
    HostFile& file = files_[index];
    file = HostFile{file.path, false, -1, FileState::Waiting, 0, 0, std::nullopt, {}};
  }
  nextInRun_ = 0;
  inWork_.reset();
}

std::optional<std::size_t> HostFileList::HandOutNext() {
  // A file still in work when the next one is asked for got no result, so it becomes PassedOver.
  if (inWork_) files_[*inWork_].state = FileState::PassedOver;
  inWork_.reset();
  if (nextInRun_ >= run_.size()) return std::nullopt;
  const std::size_t index = run_[nextInRun_++];
  HostFile& file = files_[index];
  std::error_code error;
  file.folder = std::filesystem::is_directory(file.path, error);
  // Folder and size are read at handout, not when the file is listed. The size is -1 for a folder
  // or an unreadable file.
  file.sizeBefore = file.folder ? -1 : SizeOf(file.path);
  file.state = FileState::InWork;
  inWork_ = index;
  return index;
}

std::optional<std::size_t> HostFileList::TakeResult(std::uint32_t flags, std::int64_t newSize) {
  // The first result clears inWork_, so a second result before the next handout returns nothing
  // and is dropped.
  if (!inWork_) return std::nullopt;
  const std::size_t index = *inWork_;
  inWork_.reset();
  HostFile& file = files_[index];
  file.flags = flags;
  file.newSize = newSize;
  file.state = FileState::Done;
  return index;
}

void HostFileList::SetShown(std::size_t index, std::optional<std::int64_t> matches, std::string status) {
  if (index >= files_.size()) return;
  files_[index].matches = matches;
  files_[index].shownStatus = std::move(status);
}

void HostFileList::EndRun() {
  for (const std::size_t index : run_) {
    HostFile& file = files_[index];
    if (file.state == FileState::InWork || file.state == FileState::Waiting) file.state = FileState::NoResult;
  }
  inWork_.reset();
}

SplitPath SplitForPlugin(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // Only the last "/" splits the path. "/a/b" gives "/a" and "b", "/x" gives an empty folder and
  // "x", and a path without "/" is all name.
  if (slash == std::string::npos) return {{}, path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace host
