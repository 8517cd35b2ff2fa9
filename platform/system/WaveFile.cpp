/*
 * Checks a RIFF/WAVE file's header once, at construction, then streams its sample data. ReadHeader
 * walks the chunks from byte 12 and lets ReadFormatChunk parse the first "fmt " chunk in place. It
 * stops at the "data" chunk, leaving the stream at that chunk's first byte, and ReadFrames reads
 * on from there while counting remaining_ down. Every modulo by blockAlign relies on IsPlayable
 * having accepted the format.
 */
#include "WaveFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace win {

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Bytes 2 to 15 of every sub-format GUID of an extensible header; bytes 0
// and 1 are the format tag (1 for PCM).
constexpr std::array<unsigned char, 14> kSubFormatTail{
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::size_t kPlainFormatSize = 16;
constexpr std::size_t kExtensibleFormatSize = 40;
constexpr std::uint16_t kExtensionSize = 22;
constexpr std::uint16_t kMaxChannels = 8;
constexpr std::uint32_t kMaxSamplesPerSecond = 768000;

std::uint16_t Le16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Each byte is widened before it is shifted, so the top byte's shift by 24 does not overflow int.
std::uint32_t Le32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool IsChunk(const unsigned char* bytes, const char (&id)[5]) {
  return std::memcmp(bytes, id, 4) == 0;
}

// True only when every requested byte arrived; a read that reaches the end of the file answers
// false.
bool Read(std::ifstream& file, unsigned char* buffer, std::size_t count) {
  file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(file.gcount()) == count;
}

bool IsPcmSubFormat(const unsigned char* guid) {
  return Le16(guid) == kFormatPcm &&
         std::memcmp(guid + 2, kSubFormatTail.data(), kSubFormatTail.size()) == 0;
}

// blockAlign must match exactly: 2 channels of 16 bits give 4. Since channels is at least 1 and
// bitsPerSample at least 8, blockAlign is never 0.
bool IsPlayable(const WaveFormat& format) {
  const bool knownWidth = format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                          format.bitsPerSample == 24 || format.bitsPerSample == 32;
  return knownWidth && format.channels >= 1 && format.channels <= kMaxChannels &&
         format.samplesPerSecond >= 1 && format.samplesPerSecond <= kMaxSamplesPerSecond &&
         format.blockAlign == format.channels * format.bitsPerSample / 8;
}

}  // namespace

WaveFile::WaveFile(const std::string& fileName) : file_(fileName, std::ios::binary) {
  valid_ = file_.is_open() && ReadHeader();
}

bool WaveFile::ReadHeader() {
  file_.seekg(0, std::ios::end);
  const std::streamoff end = file_.tellg();
  // Also catches the -1 that tellg answers on failure.
  if (end < 12) return false;
  fileSize_ = static_cast<std::uint64_t>(end);
  file_.seekg(0);
  std::array<unsigned char, 12> riff{};
  if (!Read(file_, riff.data(), riff.size())) return false;
  // The RIFF size is often wrong in files that play; the chunks decide.
  if (!IsChunk(riff.data(), "RIFF") || !IsChunk(riff.data() + 8, "WAVE")) return false;
  bool haveFormat = false;
  std::uint64_t offset = 12;
  // Only a whole 8-byte chunk header is read; a shorter tail ends the walk, and without a data
  // chunk the file is not valid.
  while (offset + 8 <= fileSize_) {
    file_.seekg(static_cast<std::streamoff>(offset));
    std::array<unsigned char, 8> header{};
    if (!Read(file_, header.data(), header.size())) return false;
    const std::uint64_t body = offset + 8;
    const std::uint32_t size = Le32(header.data() + 4);
    const std::uint64_t available = fileSize_ - body;
    if (IsChunk(header.data(), "data")) {
      if (!haveFormat) return false;
      // Cut to the file, then to whole frames: a claim of 1000 bytes with 999 left and blockAlign
      // 4 gives 996.
      const std::uint64_t whole = std::min<std::uint64_t>(size, available);
      format_.dataSize = whole - whole % format_.blockAlign;
      remaining_ = format_.dataSize;
      return true;
    }
    // Any other chunk must fit the file, which keeps the next offset within it.
    if (size > available) return false;
    if (IsChunk(header.data(), "fmt ")) {
      // ReadFormatChunk reads from the chunk's body, where the stream now stands.
      if (haveFormat || !ReadFormatChunk(size)) return false;
      haveFormat = true;
    }
    // Chunks are padded to an even length.
    offset = body + size + (size & 1u);
  }
  return false;
}

bool WaveFile::ReadFormatChunk(std::uint32_t chunkSize) {
  if (chunkSize < kPlainFormatSize) return false;
  std::array<unsigned char, kExtensibleFormatSize> bytes{};
  const std::size_t length = std::min<std::size_t>(chunkSize, bytes.size());
  if (!Read(file_, bytes.data(), length)) return false;
  const std::uint16_t tag = Le16(bytes.data());
  if (tag == kFormatExtensible) {
    // An extensible header needs all 40 bytes, an extension size of at least 22 at offset 16 and a
    // PCM sub-format at offset 24.
    if (length < kExtensibleFormatSize || Le16(bytes.data() + 16) < kExtensionSize ||
        !IsPcmSubFormat(bytes.data() + 24)) {
      return false;
    }
  } else if (tag != kFormatPcm) {
    return false;
  }
  format_.channels = Le16(bytes.data() + 2);
  format_.samplesPerSecond = Le32(bytes.data() + 4);
  format_.blockAlign = Le16(bytes.data() + 12);
  format_.bitsPerSample = Le16(bytes.data() + 14);
  return IsPlayable(format_);
}

std::size_t WaveFile::ReadFrames(std::byte* buffer, std::size_t capacity) {
  if (!valid_) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, remaining_));
  // capacity 1000, remaining 5000 and blockAlign 6 read 996 bytes; a capacity below one frame
  // reads nothing.
  const std::size_t frames = wanted - wanted % format_.blockAlign;
  if (frames == 0) return 0;
  file_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(frames));
  const auto got = static_cast<std::size_t>(file_.gcount());
  // A file that shrank under us ends the data where it now ends.
  remaining_ = got == frames ? remaining_ - frames : 0;
  // A short read counts only its whole frames.
  return got - got % format_.blockAlign;
}

}  // namespace win
