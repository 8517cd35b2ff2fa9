// A zip package read from memory with libzip.  The directory is checked
// against the limits when the archive opens; every entry is inflated with
// its declared size as a hard cap, so a lying header cannot grow a part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PartDeflater.h"

struct zip;

namespace sheet {

class ZipArchive {
 public:
  struct Entry {
    std::string name;
    std::uint64_t size = 0;            // inflated, as the directory declares it
    std::uint64_t compressedSize = 0;
  };

  // Raises an automation error for a damaged archive, a name that climbs
  // out, two names that differ only in case, an encrypted entry, or a
  // directory beyond the limits.
  explicit ZipArchive(std::shared_ptr<const std::string> bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  // The entry of that name, without regard to ASCII case.
  std::optional<std::size_t> Find(std::string_view name) const;
  // The inflated content of an entry.
  std::string Read(std::size_t index) const;
  const std::string& Bytes() const { return *bytes_; }

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };

  void ReadDirectory();

  std::shared_ptr<const std::string> bytes_;
  std::unique_ptr<zip, Closer> archive_;
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t> byFoldedName_;
};

// What a save changes in a package: entries whose content is replaced,
// entries appended at the end (first those given inflated, then those
// deflated already), entries dropped.  Every other entry is copied as it
// is stored, compressed bytes and all.
struct ArchiveEdits {
  std::map<std::string, std::string> replaced;
  std::vector<std::pair<std::string, std::string>> added;
  std::map<std::string, DeflatedPart> replacedDeflated;
  std::vector<std::pair<std::string, DeflatedPart>> addedDeflated;
  std::set<std::string> removed;

  bool Empty() const {
    return replaced.empty() && added.empty() && replacedDeflated.empty() && addedDeflated.empty() &&
           removed.empty();
  }
};

// The deflate level a rewritten part of that size is written with.
std::uint32_t CompressionLevelFor(std::size_t partSize);

// The bytes of `original` with the edits applied.
std::string RewriteArchive(const std::string& original, const ArchiveEdits& edits);

}  // namespace sheet
