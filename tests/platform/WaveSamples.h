// Wave files built byte by byte for the sound tests.
#pragma once

#include <cstdint>
#include <string>

namespace wavetest {

inline std::string Le16(std::uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

inline std::string Le32(std::uint32_t value) {
  return Le16(static_cast<std::uint16_t>(value & 0xFFFF)) +
         Le16(static_cast<std::uint16_t>(value >> 16));
}

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string chunk = id + Le32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// A chunk whose size field says `claimed`, whatever follows.
inline std::string ChunkClaiming(const std::string& id, std::uint32_t claimed,
                                 const std::string& body) {
  return id + Le32(claimed) + body;
}

struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int blockAlign = -1;  // -1: the right one
};

inline std::string FormatBody(const Format& format) {
  const auto align = static_cast<std::uint16_t>(
      format.blockAlign >= 0 ? format.blockAlign : format.channels * format.bits / 8);
  return Le16(format.tag) + Le16(format.channels) + Le32(format.rate) +
         Le32(format.rate * align) + Le16(align) + Le16(format.bits);
}

// The extensible header with a sub-format GUID whose first field is `subFormat`.
inline std::string ExtensibleBody(Format format, std::uint16_t subFormat) {
  format.tag = 0xFFFE;
  static const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return FormatBody(format) + Le16(22) + Le16(format.bits) + Le32(3) + Le16(subFormat) + guidTail;
}

inline std::string Riff(const std::string& chunks, const std::string& kind = "WAVE") {
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + kind + chunks;
}

// `frames` frames of a quiet saw tooth, 16-bit stereo.
inline std::string Samples(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto value = static_cast<std::uint16_t>((i % 64) * 16);
    data += Le16(value) + Le16(value);
  }
  return data;
}

inline std::string PlainWave(int frames) {
  return Riff(Chunk("fmt ", FormatBody({})) + Chunk("data", Samples(frames)));
}

}  // namespace wavetest
