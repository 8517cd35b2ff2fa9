// A wave file (RIFF/WAVE) of integer PCM samples, read for playback.  Every
// size in the header is checked against the file, so a damaged or hostile
// file ends as not valid, never in a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace win {

struct WaveFormat {
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSecond = 0;
  std::uint16_t bitsPerSample = 0;  // 8 (unsigned), 16, 24 or 32 (signed)
  std::uint16_t blockAlign = 0;     // bytes per frame: channels * bitsPerSample / 8
  std::uint64_t dataSize = 0;       // whole frames of sample data in the file
};

class WaveFile {
 public:
  // Opens the file and reads its header.  Not valid for a missing file, one
  // that is not RIFF/WAVE, one whose samples are not integer PCM of 1 to 8
  // channels, or one whose header is damaged.  A data chunk that claims
  // more than the file holds is cut to what is there.
  explicit WaveFile(const std::string& fileName);

  bool IsValid() const { return valid_; }
  const WaveFormat& Format() const { return format_; }

  // Reads the next whole frames of sample data, at most `capacity` bytes;
  // answers the bytes read, 0 at the end or after a read error.
  std::size_t ReadFrames(std::byte* buffer, std::size_t capacity);

 private:
  bool ReadHeader();
  bool ReadFormatChunk(std::uint32_t chunkSize);

  std::ifstream file_;
  std::uint64_t fileSize_ = 0;
  WaveFormat format_;
  std::uint64_t remaining_ = 0;
  bool valid_ = false;
};

}  // namespace win
