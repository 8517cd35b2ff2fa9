/*
 * Reads a zip package from memory and writes an edited copy of one, both through libzip.
 * ZipArchive opens the caller's bytes read-only with consistency checks, walks the central
 * directory once into `entries_` (in libzip's index order) and a case-folded name map, and rejects
 * bad names, encryption, duplicates and sizes beyond the limits before any part is read.
 * RewriteArchive deflates the plain edits first, opens a private copy of the original for writing,
 * applies replacements, removals and additions in that order, and reads the new archive back from
 * the source after `zip_close`. DeflatedSource hands libzip bytes that are already deflated, so
 * they are stored without being compressed again.
 */
#include "ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "PackageLimits.h"
#include "PartName.h"
#include "SpreadsheetError.h"

namespace sheet {

namespace {

// Fast levels: deflating the rewritten parts was a third of a save at
// zlib's default level, for a few per cent of size (libzip's own default
// is its slowest level); a large part, whose deflate dominates the save of
// a big workbook, takes the fastest, and grows by about a tenth.
constexpr zip_uint32_t kCompressionLevel = 3;
constexpr zip_uint32_t kLargePartCompressionLevel = 1;
// 1 << 20 is 1 MiB; a part of exactly that size already takes the large-part level.
constexpr std::size_t kLargePart = std::size_t{1} << 20;

}  // namespace

// A 500000-byte part gets level 3; a 1048576-byte part gets level 1.
zip_uint32_t CompressionLevelFor(std::size_t partSize) {
  return partSize >= kLargePart ? kLargePartCompressionLevel : kCompressionLevel;
}

namespace {

// Used where libzip itself refuses the bytes, with libzip's reason in parentheses; the size and
// name limits raise their own messages through Fail.
[[noreturn]] void Damaged(const std::string& why) {
  Fail("The file is not a valid workbook: the zip archive is damaged (" + why + ")");
}

// zip_error_strerror's text belongs to the error struct, so it is copied into a string before
// zip_error_fini runs.
std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

std::string ArchiveErrorText(zip_t* archive) { return zip_strerror(archive); }

// A libzip source, freed unless ownership passed to libzip.
struct SourceHolder {
  // Owns the source until a libzip call that takes it succeeds; Release must follow that call, or
  // the source would be freed twice.
  zip_source_t* source = nullptr;
  ~SourceHolder() {
    if (source) zip_source_free(source);
  }
  zip_source_t* Release() { return std::exchange(source, nullptr); }
};

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// `total` runs over the whole directory, so the entry that pushes the sum past the limit is the
// one that fails. The divisor is at least 1: a declared size of 50000000 with compressedSize 0
// gives a ratio of 50000000 rather than a division by zero.
void CheckDeclaredSizes(const ZipArchive::Entry& entry, std::uint64_t& total) {
  if (entry.size > limits::kMaxPartSize) {
    Fail("The file is not a valid workbook: the part \"" + entry.name + "\" would inflate to " +
         std::to_string(entry.size) + " bytes, more than any real workbook holds");
  }
  if (entry.size >= limits::kRatioCheckFrom &&
      entry.size / std::max<std::uint64_t>(entry.compressedSize, 1) > limits::kMaxCompressionRatio) {
    Fail("The file is not a valid workbook: the part \"" + entry.name +
         "\" is compressed far beyond what real content allows (a zip bomb)");
  }
  total += entry.size;
  if (total > limits::kMaxTotalSize) {
    Fail("The file is not a valid workbook: its parts would inflate to more than " +
         std::to_string(limits::kMaxTotalSize) + " bytes (a zip bomb)");
  }
}

}  // namespace

// zip_discard frees the handle without writing anything back.
void ZipArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

// The buffer source is created without ownership (last argument 0), so `bytes_` must outlive
// `archive_`. Members are destroyed in reverse order, and `archive_` is declared after `bytes_`,
// so it goes first.
ZipArchive::ZipArchive(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {
  zip_error_t error;
  zip_error_init(&error);
  SourceHolder source;
  source.source = zip_source_buffer_create(bytes_->data(), bytes_->size(), 0, &error);
  if (!source.source) {
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    Fail("Cannot read the workbook: " + text);
  }
  // ZIP_CHECKCONS has libzip check the archive's consistency as it opens. On failure the holder
  // still owns the source.
  zip_t* archive = zip_open_from_source(source.source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    Damaged(text);
  }
  source.Release();  // the archive owns it now
  zip_error_fini(&error);
  archive_.reset(archive);
  ReadDirectory();
}

ZipArchive::~ZipArchive() = default;

// The count is checked before `reserve`, so a forged count cannot trigger a huge allocation. Each
// entry's position in `entries_` equals its libzip index, which Read depends on.
void ZipArchive::ReadDirectory() {
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0) Damaged(ArchiveErrorText(archive_.get()));
  if (static_cast<std::uint64_t>(count) > limits::kMaxEntries) {
    Fail("The file is not a valid workbook: it holds " + std::to_string(count) +
         " zip entries, more than any real workbook");
  }
  std::uint64_t total = 0;
  entries_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
      Damaged(ArchiveErrorText(archive_.get()));
    }
    // The method is trusted only when libzip marks it valid.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      Fail("The file is not a valid workbook: its zip entries are encrypted");
    }
    Entry entry{st.name, st.size, st.comp_size};
    CheckEntryName(entry.name);
    CheckDeclaredSizes(entry, total);
    // A failed emplace means another entry already folds to the same name, which keeps Find
    // unambiguous.
    if (!byFoldedName_.emplace(FoldCase(entry.name), entries_.size()).second) {
      Fail("The file is not a valid workbook: the part name \"" + entry.name +
           "\" occurs twice");
    }
    entries_.push_back(std::move(entry));
  }
}

// The query is folded the same way as the keys, so "XL/Workbook.xml" finds "xl/workbook.xml".
std::optional<std::size_t> ZipArchive::Find(std::string_view name) const {
  const auto found = byFoldedName_.find(FoldCase(name));
  if (found == byFoldedName_.end()) return std::nullopt;
  return found->second;
}

// at() throws for an index outside the directory. With a declared size of 10, the buffer holds 11:
// reading 11 bytes, or only 9, both end in Damaged.
std::string ZipArchive::Read(std::size_t index) const {
  const Entry& entry = entries_.at(index);
  std::unique_ptr<zip_file_t, FileCloser> file(
      zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) Damaged("\"" + entry.name + "\": " + ArchiveErrorText(archive_.get()));

  // One byte more than declared is read on purpose: getting it means the
  // header lied about the size.
  std::string content(static_cast<std::size_t>(entry.size) + 1, '\0');
  std::uint64_t filled = 0;
  while (filled < content.size()) {
    const zip_int64_t n = zip_fread(file.get(), content.data() + filled, content.size() - filled);
    if (n < 0) Damaged("\"" + entry.name + "\": " + zip_file_strerror(file.get()));
    if (n == 0) break;
    filled += static_cast<std::uint64_t>(n);
  }
  if (filled != entry.size) {
    Damaged("\"" + entry.name + "\" does not inflate to its declared size");
  }
  content.resize(static_cast<std::size_t>(filled));
  return content;
}

namespace {

// Reads everything a written buffer source now holds.
std::string ReadSource(zip_source_t* source) {
  // Called after zip_close, when the source's data is the new archive; its stat gives the size to
  // allocate.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    Fail("Cannot write the workbook: " + ErrorText(zip_source_error(source)));
  }
  if (zip_source_open(source) != 0) {
    Fail("Cannot write the workbook: " + ErrorText(zip_source_error(source)));
  }
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  // A single read must return every byte; a short read is treated as failure.
  const zip_int64_t n = zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  if (n < 0 || static_cast<std::uint64_t>(n) != st.size) {
    Fail("Cannot write the workbook: the new package could not be read back");
  }
  return bytes;
}

// A source of a part deflated already, which libzip stores as it is: it
// takes the method, checksum and size from the source's stat and inflates
// nothing.  The part stays the caller's until the archive is closed.
class DeflatedSource {
 public:
  // The unique_ptr frees the state if the source cannot be created; once it exists, the source
  // owns the state.
  static zip_source_t* Create(zip_t* archive, const DeflatedPart& part) {
    auto state = std::make_unique<DeflatedSource>(part);
    zip_source_t* source = zip_source_function(archive, &DeflatedSource::Callback, state.get());
    if (!source) Fail("Cannot write the workbook: " + ArchiveErrorText(archive));
    state.release();  // freed by the source's ZIP_SOURCE_FREE
    return source;
  }

  // The creation time becomes the entry's modification time.
  explicit DeflatedSource(const DeflatedPart& part) : part_(part), written_(std::time(nullptr)) {
    zip_error_init(&error_);
  }
  ~DeflatedSource() { zip_error_fini(&error_); }
  DeflatedSource(const DeflatedSource&) = delete;
  DeflatedSource& operator=(const DeflatedSource&) = delete;

 private:
  // ZIP_SOURCE_FREE is the last command libzip sends, so the state deletes itself here.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<DeflatedSource*>(state);
    if (command == ZIP_SOURCE_FREE) {
      std::unique_ptr<DeflatedSource> owned(self);
      return 0;
    }
    return self->Answer(data, length, command);
  }

  zip_int64_t Answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // Each open restarts at the first byte, so libzip can read the part more than once.
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // At the end of the bytes n is 0, which libzip takes as end of data.
        const std::size_t n = static_cast<std::size_t>(
            std::min<zip_uint64_t>(length, part_.bytes.size() - offset_));
        std::memcpy(data, part_.bytes.data() + offset_, n);
        offset_ += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        // A stat buffer too small for zip_stat_t falls through to the not-supported error.
        if (length < sizeof(zip_stat_t)) break;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // `size` is the inflated length and `comp_size` the length of the deflated bytes libzip
        // copies out.
        st->size = part_.size;
        st->comp_size = part_.bytes.size();
        st->crc = part_.crc;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = written_;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_SUPPORTS:
        // The list ends at -1; libzip sends only the commands named here.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        break;
    }
    zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
    return -1;
  }

  // A reference: the part must live until zip_close has read it, which RewriteArchive ensures by
  // keeping the deflated maps alive until after the close.
  const DeflatedPart& part_;
  std::time_t written_;
  std::size_t offset_ = 0;
  zip_error_t error_;
};

// zip_name_locate with flags 0 matches the name exactly, case included; a name not in the archive
// fails the save.
void Replace(zip_t* archive, const std::string& name, const DeflatedPart& content) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) Fail("Cannot write the workbook: the part \"" + name + "\" is missing");
  SourceHolder source{DeflatedSource::Create(archive, content)};
  if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source.source, 0) != 0) {
    Fail("Cannot write the workbook: " + ArchiveErrorText(archive));
  }
  source.Release();
  // A part stored without compression would otherwise be inflated again.
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

// zip_file_add fails when the name already exists. ZIP_FL_ENC_UTF_8 marks the name as UTF-8.
void Add(zip_t* archive, const std::string& name, const DeflatedPart& content) {
  SourceHolder source{DeflatedSource::Create(archive, content)};
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source.source, ZIP_FL_ENC_UTF_8);
  if (index < 0) Fail("Cannot write the workbook: " + ArchiveErrorText(archive));
  source.Release();
}

// A name that is not present is ignored.
void Remove(zip_t* archive, const std::string& name) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index >= 0) zip_delete(archive, static_cast<zip_uint64_t>(index));
}

}  // namespace

// Replacements run before removals, so a name both replaced and removed ends up removed. Additions
// come last and land at the end of the directory.
std::string RewriteArchive(const std::string& original, const ArchiveEdits& edits) {
  if (edits.Empty()) return original;
  // Deflated here, all before the archive is closed, which reads them.
  std::map<std::string, DeflatedPart> plainReplaced;
  for (const auto& [name, content] : edits.replaced) plainReplaced.emplace(name, DeflatePart(content));
  std::vector<std::pair<std::string, DeflatedPart>> plainAdded;
  for (const auto& [name, content] : edits.added) plainAdded.emplace_back(name, DeflatePart(content));
  zip_error_t error;
  zip_error_init(&error);
  // The source holds the original bytes as its input and collects the new
  // archive as its output; libzip copies unchanged entries without
  // inflating them.  It gets a copy of its own: when it writes, libzip may
  // share the input's unchanged beginning with the output and later free
  // it, which it must only do to memory it owns.
  void* input = std::malloc(std::max<std::size_t>(original.size(), 1));
  if (!input) Fail(ole::E_OUTOFMEMORY, "Cannot write the workbook: out of memory");
  std::memcpy(input, original.data(), original.size());
  SourceHolder source;
  // With the last argument 1 libzip owns `input`; only when creation fails is it freed here.
  source.source = zip_source_buffer_create(input, original.size(), 1, &error);
  if (!source.source) {
    std::free(input);
    zip_error_fini(&error);
    Fail(ole::E_OUTOFMEMORY, "Cannot write the workbook: out of memory");
  }
  // The extra reference keeps the source alive past zip_close, so ReadSource can read the output;
  // the holder drops that reference on return.
  zip_source_keep(source.source);
  zip_t* archive = zip_open_from_source(source.source, 0, &error);
  if (!archive) {
    zip_source_free(source.source);  // the reference libzip did not take
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    Fail("Cannot write the workbook: " + text);
  }
  zip_error_fini(&error);
  // Any failure while editing discards the archive, so nothing partial is written, and the error
  // is passed on.
  try {
    for (const auto& [name, content] : plainReplaced) Replace(archive, name, content);
    for (const auto& [name, content] : edits.replacedDeflated) Replace(archive, name, content);
    for (const std::string& name : edits.removed) Remove(archive, name);
    for (const auto& [name, content] : plainAdded) Add(archive, name, content);
    for (const auto& [name, content] : edits.addedDeflated) Add(archive, name, content);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  // zip_close writes the new archive into the source; if it fails, the handle is discarded, since
  // it stays open.
  if (zip_close(archive) != 0) {
    const std::string text = ArchiveErrorText(archive);
    zip_discard(archive);
    Fail("Cannot write the workbook: " + text);
  }
  return ReadSource(source.source);
}

}  // namespace sheet
