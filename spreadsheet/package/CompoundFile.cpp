/*
 * Inspects the bytes of a compound file and reports what it holds: an encrypted package, a legacy
 * workbook, an encrypted workbook, another document, or damage together with the first problem
 * found. The reader checks the header, gathers the allocation-table sectors from the header and
 * the DIFAT chain, reads the directory, and then searches the root's children for EncryptedPackage
 * before Workbook or Book. A workbook stream is checked to lie whole in the file before its first
 * records are read. Nothing is copied: every read is an offset into the given view.
 */
#include "CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace sheet {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
// Ids above this one are markers, such as end of chain, not real sectors.
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
// The header takes the place of one sector at the front, whatever the sector size, which is why
// OffsetOf adds 1 to a sector id.
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
// The header itself lists only the first 109 allocation sectors; any further ones come from the
// DIFAT chain.
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;

// Numbers are read little-endian, with no bounds check: the caller must make sure that at + 2 (or
// at + 4 for Read32) lies within bytes.
std::uint32_t Read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// The fields of one 128-byte directory entry that the reader needs; the defaults stand for no
// sibling, no child and an empty chain.
struct Entry {
  std::u16string name;
  std::uint8_t type = 0;
  std::uint32_t left = kNoEntry;
  std::uint32_t right = kNoEntry;
  std::uint32_t child = kNoEntry;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

// Compound files compare names without regard to case.
bool SameName(const std::u16string& name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    char16_t unit = name[k];
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    char ascii = wanted[k];
    if (ascii >= 'a' && ascii <= 'z') ascii = static_cast<char>(ascii - 'a' + 'A');
    if (unit != static_cast<char16_t>(ascii)) return false;
  }
  return true;
}

// Every walk is bounded by the number of sectors the file can hold, so a
// chain that loops is damage, not a hang.
class CompoundReader {
 public:
  explicit CompoundReader(std::string_view bytes) : bytes_(bytes) {}

  CompoundFileReport Inspect() {
    // Each step relies on the previous one, so the first step that fails stops the inspection.
    if (!ReadHeader() || !CollectFatSectors() || !ReadDirectory()) return Damaged();
    std::vector<const Entry*> top = RootChildren();
    // RootChildren records a broken tree in problem_ and returns empty, so problem_ is what must
    // be tested here.
    if (!problem_.empty()) return Damaged();
    for (const Entry* entry : top) {
      // An encrypted package wins over any workbook stream that sits beside it.
      if (entry->type == kStreamEntry && SameName(entry->name, "EncryptedPackage")) {
        return {CompoundContent::EncryptedPackage, {}};
      }
    }
    for (const Entry* entry : top) {
      if (entry->type != kStreamEntry) continue;
      if (!SameName(entry->name, "Workbook") && !SameName(entry->name, "Book")) continue;
      // Not even the first record of a workbook; where such a stream
      // "starts" need not lie in the file at all.
      if (entry->size < 4) {
        Problem("its workbook stream is empty");
        return Damaged();
      }
      if (!StreamIsWhole(*entry)) return Damaged();
      return {StartsWithFilePass(*entry) ? CompoundContent::EncryptedWorkbook : CompoundContent::Workbook, {}};
    }
    return {CompoundContent::OtherDocument, {}};
  }

 private:
  CompoundFileReport Damaged() const { return {CompoundContent::Damaged, problem_}; }

  // Only the first problem is kept, and the function returns false so that bool steps can simply
  // return Problem(...).
  bool Problem(std::string text) {
    if (problem_.empty()) problem_ = std::move(text);
    return false;
  }

  bool ReadHeader() {
    if (bytes_.size() < kHeaderSize) return Problem("the file ends inside its header");
    if (Read16(bytes_, 0x1C) != 0xFFFE) return Problem("its header has no valid byte order mark");
    const std::uint32_t shift = Read16(bytes_, 0x1E);
    const std::uint32_t miniShift = Read16(bytes_, 0x20);
    // A shift of 9 gives 512-byte sectors and a shift of 12 gives 4096-byte sectors; mini sectors
    // must be 64 bytes.
    if ((shift != 9 && shift != 12) || miniShift != 6) {
      return Problem("its header gives an impossible sector size");
    }
    sectorSize_ = std::size_t{1} << shift;
    // The number of sectors after the header, counting a partly present last sector. For example,
    // 512-byte sectors and a 1600-byte file give (1088 + 511) / 512 = 3, and sector 2 then holds
    // only 64 bytes.
    sectorCount_ = bytes_.size() <= sectorSize_ ? 0 : (bytes_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    fatSectorCount_ = Read32(bytes_, 0x2C);
    firstDirectory_ = Read32(bytes_, 0x30);
    miniCutoff_ = Read32(bytes_, 0x38);
    firstMiniFat_ = Read32(bytes_, 0x3C);
    firstDifat_ = Read32(bytes_, 0x44);
    difatCount_ = Read32(bytes_, 0x48);
    // This comparison also keeps the fatSectors_ loops below bounded.
    if (fatSectorCount_ > sectorCount_) return Problem("it names more allocation sectors than it holds");
    return true;
  }

  std::size_t OffsetOf(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sectorSize_; }

  // The sector lies in the file with at least `needed` of its bytes.
  bool Holds(std::uint32_t sector, std::size_t needed) const {
    // Excluding marker ids and ids at or past sectorCount_ also keeps OffsetOf from overflowing.
    return sector <= kLastRegularSector && sector < sectorCount_ &&
           OffsetOf(sector) + needed <= bytes_.size();
  }

  bool CollectFatSectors() {
    const std::size_t perSector = sectorSize_ / 4;
    for (std::size_t k = 0; k < kHeaderFatEntries && fatSectors_.size() < fatSectorCount_; ++k) {
      fatSectors_.push_back(Read32(bytes_, 0x4C + 4 * k));
    }
    std::uint32_t difat = firstDifat_;
    // walked is counted against difatCount_, so a DIFAT chain that loops ends with a problem
    // instead of running forever.
    for (std::uint32_t walked = 0; fatSectors_.size() < fatSectorCount_; ++walked) {
      if (walked >= difatCount_ || !Holds(difat, sectorSize_)) {
        return Problem("its allocation table is cut short");
      }
      const std::size_t at = OffsetOf(difat);
      // The last 4 bytes of each DIFAT sector link to the next one, so a 512-byte sector lists 127
      // allocation sectors.
      for (std::size_t k = 0; k + 1 < perSector && fatSectors_.size() < fatSectorCount_; ++k) {
        fatSectors_.push_back(Read32(bytes_, at + 4 * k));
      }
      difat = Read32(bytes_, at + 4 * (perSector - 1));
    }
    // Each allocation sector must lie whole in the file, because NextInFat reads from them without
    // checking.
    for (const std::uint32_t sector : fatSectors_) {
      if (!Holds(sector, sectorSize_)) return Problem("its allocation table is cut short");
    }
    return true;
  }

  std::optional<std::uint32_t> NextInFat(std::uint32_t sector) const {
    const std::size_t perSector = sectorSize_ / 4;
    // With 512-byte sectors each allocation sector holds 128 entries, so sector 300 is entry 44 of
    // allocation sector 2.
    const std::size_t index = sector / perSector;
    if (index >= fatSectors_.size()) return std::nullopt;
    return Read32(bytes_, OffsetOf(fatSectors_[index]) + 4 * (sector % perSector));
  }

  // The sectors of a chain in order, at most `limit` of them; empty with a
  // problem noted when the chain leaves the file or loops.
  std::vector<std::uint32_t> Chain(std::uint32_t start, std::size_t limit) {
    std::vector<std::uint32_t> chain;
    // Holds runs first, so sector is always below sectorCount_ when it indexes seen.
    std::vector<bool> seen(sectorCount_, false);
    std::uint32_t sector = start;
    // Once the limit is reached, the chain returns without reaching the end marker.
    while (sector != kEndOfChain && chain.size() < limit) {
      if (!Holds(sector, 1)) {
        Problem("a chain of its sectors runs past the end of the file");
        return {};
      }
      if (seen[sector]) {
        Problem("a chain of its sectors runs in a circle");
        return {};
      }
      seen[sector] = true;
      chain.push_back(sector);
      const std::optional<std::uint32_t> next = NextInFat(sector);
      if (!next) {
        Problem("a chain of its sectors runs past the end of the file");
        return {};
      }
      sector = *next;
    }
    return chain;
  }

  bool ReadDirectory() {
    const std::vector<std::uint32_t> sectors = Chain(firstDirectory_, sectorCount_);
    if (sectors.empty()) return Problem("its directory is missing");
    for (const std::uint32_t sector : sectors) {
      if (!Holds(sector, sectorSize_)) return Problem("its directory is cut short");
      // A 512-byte sector holds 4 entries and a 4096-byte sector holds 32.
      for (std::size_t at = OffsetOf(sector); at < OffsetOf(sector) + sectorSize_; at += kEntrySize) {
        entries_.push_back(ReadEntry(at));
      }
    }
    // entries_ cannot be empty here, because a non-empty chain of whole sectors yields at least 4
    // entries.
    if (entries_.front().type != kRootEntry) return Problem("its directory has no root entry");
    return true;
  }

  Entry ReadEntry(std::size_t at) const {
    Entry entry;
    const std::uint32_t nameBytes = Read16(bytes_, at + 0x40);
    // The byte length includes a terminating null and is at most 64. For example, "Workbook"
    // stores 18 bytes, giving 8 units; a length outside 2–64 gives an empty name.
    const std::size_t units = nameBytes >= 2 && nameBytes <= 64 ? nameBytes / 2 - 1 : 0;
    for (std::size_t k = 0; k < units; ++k) entry.name.push_back(static_cast<char16_t>(Read16(bytes_, at + 2 * k)));
    entry.type = static_cast<std::uint8_t>(bytes_[at + 0x42]);
    entry.left = Read32(bytes_, at + 0x44);
    entry.right = Read32(bytes_, at + 0x48);
    entry.child = Read32(bytes_, at + 0x4C);
    entry.start = Read32(bytes_, at + 0x74);
    // Version 3 files may leave garbage in the upper half of the size.
    entry.size = sectorSize_ == 512 ? Read32(bytes_, at + 0x78)
                                    : (std::uint64_t{Read32(bytes_, at + 0x7C)} << 32) | Read32(bytes_, at + 0x78);
    return entry;
  }

  // The entries directly in the root storage: the tree of siblings below
  // the root's child.
  std::vector<const Entry*> RootChildren() {
    std::vector<const Entry*> children;
    std::vector<bool> seen(entries_.size(), false);
    // A stack walk over the left and right links of the sibling tree; seen stops cycles and shared
    // nodes.
    std::vector<std::uint32_t> pending{entries_.front().child};
    while (!pending.empty()) {
      const std::uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoEntry) continue;
      if (id >= entries_.size() || seen[id]) {
        Problem("its directory tree is broken");
        return {};
      }
      seen[id] = true;
      const Entry& entry = entries_[id];
      // Entries of any other type are not collected, but their siblings are still followed.
      if (entry.type == kStreamEntry || entry.type == kStorageEntry) children.push_back(&entry);
      pending.push_back(entry.left);
      pending.push_back(entry.right);
    }
    return children;
  }

  // Every byte the stream declares lies in the file.
  bool StreamIsWhole(const Entry& stream) {
    // Streams smaller than the cutoff live in the mini stream, not in regular sectors.
    if (stream.size >= miniCutoff_) return RegularStreamIsWhole(stream.start, stream.size);
    return MiniStreamIsWhole(stream);
  }

  bool RegularStreamIsWhole(std::uint32_t start, std::uint64_t size) {
    if (size == 0) return true;
    // A stream larger than the whole file cannot fit; this also keeps needed within size_t.
    if (size > bytes_.size()) return Problem("its workbook stream is cut short");
    const std::size_t needed = static_cast<std::size_t>((size + sectorSize_ - 1) / sectorSize_);
    const std::vector<std::uint32_t> chain = Chain(start, needed);
    if (chain.size() < needed) return Problem("its workbook stream is cut short");
    // For example, a 1300-byte stream in 512-byte sectors needs 3 sectors, and only 1300 − 1024 =
    // 276 bytes of the last one have to be present.
    const std::size_t lastBytes = static_cast<std::size_t>(size - std::uint64_t{needed - 1} * sectorSize_);
    if (!Holds(chain.back(), lastBytes)) return Problem("its workbook stream is cut short");
    return true;
  }

  // A small stream lives in the mini stream (the root's own stream), in
  // 64-byte sectors chained by the mini allocation table.
  bool MiniStreamIsWhole(const Entry& stream) {
    const Entry& root = entries_.front();
    // The root's own stream holds the mini sectors, so it must be whole first.
    if (!RegularStreamIsWhole(root.start, root.size)) return false;
    // A broken mini allocation chain comes back empty with its problem noted, so every lookup
    // below then fails as cut short.
    const std::vector<std::uint32_t> miniFat = Chain(firstMiniFat_, sectorCount_);
    const std::size_t perSector = sectorSize_ / 4;
    constexpr std::size_t kMiniSector = 64;
    std::uint32_t mini = stream.start;
    const std::size_t needed = static_cast<std::size_t>((stream.size + kMiniSector - 1) / kMiniSector);
    std::vector<bool> seen(static_cast<std::size_t>(root.size / kMiniSector), false);
    for (std::size_t k = 0; k < needed; ++k) {
      // This test also ensures mini < root.size / 64 before mini is used to index seen.
      if (mini > kLastRegularSector || (std::uint64_t{mini} + 1) * kMiniSector > root.size) {
        return Problem("its workbook stream is cut short");
      }
      if (seen[mini]) return Problem("a chain of its sectors runs in a circle");
      seen[mini] = true;
      const std::size_t index = mini / perSector;
      if (index >= miniFat.size() || !Holds(miniFat[index], sectorSize_)) {
        return Problem("its workbook stream is cut short");
      }
      mini = Read32(bytes_, OffsetOf(miniFat[index]) + 4 * (mini % perSector));
    }
    return true;
  }

  // The first bytes of a stream that is whole, at most one mini sector.
  std::string_view StreamStart(const Entry& stream) {
    constexpr std::size_t kMiniSector = 64;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(stream.size, kMiniSector));
    if (stream.size >= miniCutoff_) return bytes_.substr(OffsetOf(stream.start), length);
    const Entry& root = entries_.front();
    const std::size_t position = std::size_t{stream.start} * kMiniSector;
    // Only the root sectors up to the one holding the position are followed. For example, mini
    // sector 10 is at byte 640, which is root sector index 1, offset 128, with 512-byte sectors.
    const std::vector<std::uint32_t> container = Chain(root.start, position / sectorSize_ + 1);
    if (container.size() <= position / sectorSize_) return {};
    return bytes_.substr(OffsetOf(container[position / sectorSize_]) + position % sectorSize_, length);
  }

  // Excel puts the FILEPASS record of an encrypted workbook right after
  // the first BOF record.
  bool StartsWithFilePass(const Entry& stream) {
    constexpr std::uint32_t kFilePass = 0x002F;
    const std::string_view start = StreamStart(stream);
    if (start.size() < 4) return false;
    // The second record starts after the 4-byte header and the body of the first one: a first
    // length of 16 puts it at byte 20, so 22 bytes must be present.
    const std::size_t second = 4 + Read16(start, 2);
    return second + 2 <= start.size() && Read16(start, second) == kFilePass;
  }

  std::string_view bytes_;
  std::string problem_;
  // The defaults here hold only until ReadHeader replaces them with the header's own values.
  std::size_t sectorSize_ = 512;
  std::size_t sectorCount_ = 0;
  std::uint32_t fatSectorCount_ = 0;
  std::uint32_t firstDirectory_ = kEndOfChain;
  std::uint32_t miniCutoff_ = 4096;
  std::uint32_t firstMiniFat_ = kEndOfChain;
  std::uint32_t firstDifat_ = kEndOfChain;
  std::uint32_t difatCount_ = 0;
  std::vector<std::uint32_t> fatSectors_;
  std::vector<Entry> entries_;
};

}  // namespace

// The bytes are only viewed, so they must stay alive for the duration of this call.
CompoundFileReport InspectCompoundFile(std::string_view bytes) { return CompoundReader(bytes).Inspect(); }

}  // namespace sheet
