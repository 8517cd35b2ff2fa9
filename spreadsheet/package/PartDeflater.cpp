#include "PartDeflater.h"

#include <algorithm>

#include "SpreadsheetError.h"
#include "ZipArchive.h"

namespace sheet {

namespace {

// Room added to the output at a time; the string grows geometrically
// beyond it.
constexpr std::size_t kOutputStep = std::size_t{64} << 10;
// Input given to zlib at once (its counts are 32 bits wide).
constexpr std::size_t kInputStep = std::size_t{1} << 30;

[[noreturn]] void DeflateFailed() { Fail(ole::E_OUTOFMEMORY, "Cannot write the workbook: a part cannot be compressed"); }

}  // namespace

PartDeflater::PartDeflater(std::size_t sizeHint) : level_(static_cast<int>(CompressionLevelFor(sizeHint))) {
  // Raw deflate (negative window bits): the zip entry holds no zlib header.
  if (deflateInit2(&stream_, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) DeflateFailed();
}

PartDeflater::~PartDeflater() { deflateEnd(&stream_); }

void PartDeflater::OutputSpace() {
  if (part_.bytes.size() - used_ < kOutputStep) part_.bytes.resize(used_ + kOutputStep);
  stream_.next_out = reinterpret_cast<Bytef*>(part_.bytes.data() + used_);
  stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(part_.bytes.size() - used_, kInputStep));
}

void PartDeflater::Pump(int flush) {
  for (;;) {
    OutputSpace();
    const int result = deflate(&stream_, flush);
    used_ = static_cast<std::size_t>(reinterpret_cast<char*>(stream_.next_out) - part_.bytes.data());
    if (result == Z_STREAM_ERROR) DeflateFailed();
    if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_out != 0) return;
  }
}

// A part that grows past the size of a large part goes on at the large
// part's level; zlib ends the block it is in with the old one.
void PartDeflater::UseLevel(int level) {
  for (;;) {
    OutputSpace();
    const int result = deflateParams(&stream_, level, Z_DEFAULT_STRATEGY);
    used_ = static_cast<std::size_t>(reinterpret_cast<char*>(stream_.next_out) - part_.bytes.data());
    if (result == Z_OK) break;
    if (result != Z_BUF_ERROR) DeflateFailed();
  }
  level_ = level;
}

void PartDeflater::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::string_view piece = bytes.substr(0, kInputStep);
    bytes.remove_prefix(piece.size());
    const int level = static_cast<int>(CompressionLevelFor(static_cast<std::size_t>(part_.size) + piece.size()));
    if (level != level_) UseLevel(level);
    part_.crc = static_cast<std::uint32_t>(
        crc32(part_.crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    part_.size += piece.size();
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    Pump(Z_NO_FLUSH);
  }
}

DeflatedPart PartDeflater::Finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  Pump(Z_FINISH);
  part_.bytes.resize(used_);
  part_.bytes.shrink_to_fit();
  used_ = 0;
  return std::move(part_);
}

DeflatedPart DeflatePart(std::string_view bytes) {
  PartDeflater deflater(bytes.size());
  deflater.Write(bytes);
  return deflater.Finish();
}

}  // namespace sheet
