// A part deflated as it is written, so that a rewritten part never exists
// whole in its inflated form: the zip takes the deflated bytes as they are
// (see ZipArchive's ArchiveEdits), with the checksum and size they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

namespace sheet {

struct DeflatedPart {
  std::string bytes;  // raw deflate, as a zip entry holds it
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // inflated
};

class PartDeflater {
 public:
  // `sizeHint` is the size the part is expected to have (its stored size,
  // or nothing for a new part): it picks the first level, and the level
  // follows CompressionLevelFor as the part grows.
  explicit PartDeflater(std::size_t sizeHint = 0);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  void Write(std::string_view bytes);
  // The part once everything is written; the deflater is done with then.
  DeflatedPart Finish();

 private:
  // Deflates the pending input with `flush`, growing the output as needed.
  void Pump(int flush);
  void UseLevel(int level);
  void OutputSpace();

  z_stream stream_{};
  DeflatedPart part_;
  std::size_t used_ = 0;  // of part_.bytes
  int level_;
};

// The whole of `bytes` deflated.
DeflatedPart DeflatePart(std::string_view bytes);

}  // namespace sheet
