/*
 * Tests win::WaveFile, which reads a wave file's header and then its samples, on byte strings
 * built by the WaveSamples helpers. Riff wraps chunks in a RIFF header, Chunk builds one chunk,
 * and ChunkClaiming builds one whose declared size is given separately from its body. The table
 * shows the header rules: exactly one fmt chunk before data, integer PCM with a consistent block
 * alignment, and other chunks skipped. The plain tests read the samples back only in whole frames.
 */
#include "system/WaveFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "WaveSamples.h"

namespace {

using namespace wavetest;

// dataSize is checked only when valid is true, so failing cases leave it at 0.
struct WaveCase {
  const char* what;
  std::string bytes;
  bool valid;
  std::uint64_t dataSize = 0;
};

void PrintTo(const WaveCase& param, std::ostream* out) { *out << param.what; }

class WaveFileTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveFileTest, ReadsTheHeaderOrRefusesTheFile) {
  const WaveCase& wave = GetParam();
  fixtures::TempFolder scratch;
  hosttest::WriteFile(scratch / "sound.wav", wave.bytes);
  const win::WaveFile file(scratch / "sound.wav");
  EXPECT_EQ(file.IsValid(), wave.valid);
  if (wave.valid) {
    EXPECT_EQ(file.Format().dataSize, wave.dataSize);
  }
}

// kFormat has the default body, which ReadsTheSamplesInWholeFrames shows to be 2 channels of 16
// bits at 8000 per second, a 4-byte frame; Samples(n) is therefore 4n bytes.
const std::string kFormat = Chunk("fmt ", FormatBody({}));
const std::string kData = Chunk("data", Samples(10));  // 40 bytes

// DataClaimsMoreThanTheFile claims far more than the file holds: Samples(5) plus "xy" is 22 bytes,
// and dataSize counts only the 20 in whole frames. DataOfPartFrames likewise drops "ab" and keeps
// 12. EightBitMono keeps all 7 bytes, since its frame is one byte.
INSTANTIATE_TEST_SUITE_P(
    Headers, WaveFileTest,
    ::testing::Values(
        WaveCase{"Plain", PlainWave(10), true, 40},
        WaveCase{"OtherChunksFirst",
                 Riff(Chunk("LIST", "odd") + kFormat + Chunk("fact", Le32(10)) + kData), true, 40},
        WaveCase{"EightBitMono",
                 Riff(Chunk("fmt ", FormatBody({1, 1, 11025, 8})) + Chunk("data", "abcdefg")),
                 true, 7},
        WaveCase{"ExtensiblePcm",
                 Riff(Chunk("fmt ", ExtensibleBody({1, 2, 48000, 24}, 1)) +
                      Chunk("data", std::string(60, '\1'))),
                 true, 60},
        WaveCase{"DataClaimsMoreThanTheFile",
                 Riff(kFormat + ChunkClaiming("data", 0xFFFFFFF0u, Samples(5) + "xy")), true, 20},
        WaveCase{"DataOfPartFrames", Riff(kFormat + Chunk("data", Samples(3) + "ab")), true, 12},
        WaveCase{"Empty", "", false},
        WaveCase{"Short", std::string("RIFF\4\0\0\0WAV", 11), false},
        WaveCase{"NotRiff", "RIFX" + PlainWave(2).substr(4), false},
        WaveCase{"NotWave", Riff(kFormat + kData, "AVI "), false},
        WaveCase{"NoFormat", Riff(kData), false},
        WaveCase{"DataBeforeFormat", Riff(kData + kFormat), false},
        WaveCase{"NoData", Riff(kFormat), false},
        WaveCase{"TwoFormats", Riff(kFormat + kFormat + kData), false},
        WaveCase{"FormatTooShort", Riff(Chunk("fmt ", FormatBody({}).substr(0, 14)) + kData), false},
        WaveCase{"FormatBeyondTheFile", Riff(ChunkClaiming("fmt ", 4000, FormatBody({}))), false},
        WaveCase{"ChunkBeyondTheFile",
                 Riff(kFormat + ChunkClaiming("LIST", 0x7FFFFFFF, "abcd") + kData), false},
        WaveCase{"FloatSamples", Riff(Chunk("fmt ", FormatBody({3, 2, 8000, 32})) + kData), false},
        WaveCase{"CompressedSamples", Riff(Chunk("fmt ", FormatBody({0x55, 2, 8000, 16})) + kData),
                 false},
        WaveCase{"ExtensibleFloat",
                 Riff(Chunk("fmt ", ExtensibleBody({1, 2, 8000, 32}, 3)) + kData), false},
        WaveCase{"ExtensibleCutShort",
                 Riff(Chunk("fmt ", ExtensibleBody({1, 2, 8000, 16}, 1).substr(0, 30)) + kData),
                 false},
        WaveCase{"NoChannels", Riff(Chunk("fmt ", FormatBody({1, 0, 8000, 16})) + kData), false},
        WaveCase{"NineChannels", Riff(Chunk("fmt ", FormatBody({1, 9, 8000, 16})) + kData), false},
        WaveCase{"NoRate", Riff(Chunk("fmt ", FormatBody({1, 2, 0, 16})) + kData), false},
        WaveCase{"TwelveBits", Riff(Chunk("fmt ", FormatBody({1, 2, 8000, 12})) + kData), false},
        WaveCase{"WrongBlockAlign", Riff(Chunk("fmt ", FormatBody({1, 2, 8000, 16, 3})) + kData),
                 false},
        WaveCase{"NoBlockAlign", Riff(Chunk("fmt ", FormatBody({1, 2, 8000, 16, 0})) + kData),
                 false}),
    [](const ::testing::TestParamInfo<WaveCase>& param) { return param.param.what; });

TEST(WaveFile, AMissingFileIsNotValid) {
  fixtures::TempFolder scratch;
  EXPECT_FALSE(win::WaveFile(scratch / "none.wav").IsValid());
}

TEST(WaveFile, ReadsTheSamplesInWholeFrames) {
  fixtures::TempFolder scratch;
  // 9 frames are 36 bytes; the 2 bytes after them and the trailing LIST chunk must never be read.
  const std::string samples = Samples(9) + "ab";  // a part frame at the end
  hosttest::WriteFile(scratch / "sound.wav",
                      Riff(Chunk("LIST", "x") + kFormat + Chunk("data", samples) +
                           Chunk("LIST", "trailing")));
  win::WaveFile file(scratch / "sound.wav");
  ASSERT_TRUE(file.IsValid());
  EXPECT_EQ(file.Format().channels, 2);
  EXPECT_EQ(file.Format().samplesPerSecond, 8000u);
  EXPECT_EQ(file.Format().bitsPerSample, 16);
  EXPECT_EQ(file.Format().blockAlign, 4);
  std::string read;
  // A 10-byte buffer takes two frames, 8 bytes, per call and never a part frame, so the reads give
  // 8, 8, 8, 8 and 4, which is 36, and then 0.
  std::vector<std::byte> buffer(10);  // room for two and a half frames
  for (std::size_t got; (got = file.ReadFrames(buffer.data(), buffer.size())) > 0;) {
    EXPECT_EQ(got % 4, 0u);
    read.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  EXPECT_EQ(read, samples.substr(0, 36));
  // Once the data is used up, further calls keep answering 0.
  EXPECT_EQ(file.ReadFrames(buffer.data(), buffer.size()), 0u);
}

// An invalid header leaves nothing to read, even though the file holds a data chunk.
TEST(WaveFile, AnInvalidFileReadsNothing) {
  fixtures::TempFolder scratch;
  hosttest::WriteFile(scratch / "sound.wav", Riff(kData + kFormat));
  win::WaveFile file(scratch / "sound.wav");
  std::vector<std::byte> buffer(64);
  EXPECT_EQ(file.ReadFrames(buffer.data(), buffer.size()), 0u);
}

}  // namespace
