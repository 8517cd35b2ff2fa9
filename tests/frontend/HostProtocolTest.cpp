/*
 * Checks the host message layer's fixed pieces: the two message numbers, how a message code is
 * taken from the low word of wParam, the flags word for each result code, the 32-byte result
 * record and how a file's full path is built. The record tests look at raw bytes through BytesOf,
 * so they pin the byte layout the host reads and not just the fields. The path cases pin the
 * 255-byte cut of the folder, which never leaves half a UTF-8 character behind.
 */
#include "HostProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "TestNames.h"
#include "tables.h"

namespace {

// Copies the record's first 32 bytes so a test can compare the whole layout at once; this relies
// on THostFileResult being at least 32 bytes.
std::array<std::uint8_t, 32> BytesOf(const THostFileResult& record) {
  std::array<std::uint8_t, 32> bytes{};
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

// HostMessageCode keeps only the low 16 bits, so 0xFFFF0005 gives 5 and 0x10000 gives 0 whatever
// the high word holds.
TEST(HostMessages, NumbersAndLowWordOfWParam) {
  EXPECT_EQ(WM_PLUGIN_NOTIFY, 0x429u);
  EXPECT_EQ(WM_HOST_REPLY, 0x42Au);
  EXPECT_EQ(HostMessageCode(0x10001), hrNextFile);
  EXPECT_EQ(HostMessageCode(0xFFFF0005), hrSettingsFile);
  EXPECT_EQ(HostMessageCode(0x10000), 0u);
}

struct FlagsCase {
  std::int32_t resultCode;
  std::uint32_t flags;
};

class HostResultFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(HostResultFlagsTest, FlagsWordByResultCode) {
  EXPECT_EQ(HostResultFlags(GetParam().resultCode), GetParam().flags)
      << "result code " << GetParam().resultCode;
}

// Any code outside the five named ones, such as 0, 4 or 32, gets the same word as rcFailed.
INSTANTIATE_TEST_SUITE_P(ResultCodes, HostResultFlagsTest,
                         ::testing::Values(FlagsCase{rcFailed, 0x82}, FlagsCase{rcSuccess, 0x52},
                                           FlagsCase{rcUnchanged, 0xD2},
                                           FlagsCase{rcNotSupported, 0xD2},
                                           FlagsCase{rcProtected, 0x12},
                                           // Codes no one reports pass as failures.
                                           FlagsCase{0, 0x82}, FlagsCase{4, 0x82},
                                           FlagsCase{32, 0x82}));

// The flags word fills byte 0 with bytes 1 to 15 zero, NewSize fills bytes 16 to 23 lowest byte
// first, and bytes 24 to 31 stay zero.
TEST(HostResultRecord, LittleEndianFieldsBetweenZeroBytes) {
  THostFileResult record;
  SetHostResult(record, rcSuccess, 0x0102030405060708);
  const std::array<std::uint8_t, 32> expected{
      0x52, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BytesOf(record), expected);
}

// A size of -1 is written as eight 0xFF bytes, so it is never cut to 32 bits, and the bytes after
// it stay zero.
TEST(HostResultRecord, NegativeSizeTravelsAtFullWidth) {
  THostFileResult record;
  SetHostResult(record, rcNotSupported, -1);
  EXPECT_EQ(record.Flags, 0xD2u);
  EXPECT_EQ(record.NewSize, -1);
  const auto bytes = BytesOf(record);
  for (std::size_t i = 16; i < 24; ++i) EXPECT_EQ(bytes[i], 0xFF) << "byte " << i;
  for (std::size_t i = 24; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// rcFailed never writes NewSize: a fresh record shows 0, and after a 4096 from rcUnchanged it
// still shows 4096; any later code that is not a failure writes its size again.
TEST(HostResultRecord, FailedFileKeepsTheSizeReportedBeforeIt) {
  THostFileResult record;
  SetHostResult(record, rcFailed, 555);
  EXPECT_EQ(record.Flags, 0x82u);
  EXPECT_EQ(record.NewSize, 0);

  SetHostResult(record, rcUnchanged, 4096);
  SetHostResult(record, rcFailed, 555);
  EXPECT_EQ(record.Flags, 0x82u);
  EXPECT_EQ(record.NewSize, 4096);

  SetHostResult(record, rcProtected, 10);
  EXPECT_EQ(record.Flags, 0x12u);
  EXPECT_EQ(record.NewSize, 10);
}

struct PathCase {
  const char* what;
  std::string folder;
  const char* name;
  std::string expected;
};

// Prints only the description, so gtest output shows the case's purpose instead of a dump of its
// 255-byte strings.
void PrintTo(const PathCase& pathCase, std::ostream* out) { *out << pathCase.what; }

class HostFilePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostFilePathTest, BuildsThePath) {
  const PathCase& c = GetParam();
  const THostFileItem item{c.name, c.folder.c_str()};
  EXPECT_EQ(HostFilePath(item), c.expected) << c.what;
}

// The cut-off cases are built from these: 254 or 255 one-byte characters put the next character
// exactly across the 255-byte limit.
const std::string k254(254, 'a');
const std::string k255(255, 'b');
const std::string kEuro = "\xE2\x82\xAC";   // three bytes
const std::string kEAcute = "\xC3\xA9";     // two bytes

INSTANTIATE_TEST_SUITE_P(
    Items, HostFilePathTest,
    ::testing::Values(
        PathCase{"folder and name", "/home/u/docs", "a.xlsx", "/home/u/docs/a.xlsx"},
        PathCase{"trailing separator doubled", "/home/u/docs/", "a.xlsx", "/home/u/docs//a.xlsx"},
        PathCase{"empty folder", "", "a.xlsx", "/a.xlsx"},
        PathCase{"folder of 255 bytes whole", k255, "n", k255 + "/n"},
        PathCase{"folder cut at 255 bytes", k255 + "cdef", "n", k255 + "/n"},
        PathCase{"two-byte character split by the cut", k254 + kEAcute + "x", "n", k254 + "/n"},
        PathCase{"two-byte character ending at 255", k254.substr(1) + kEAcute + "x", "n",
                 k254.substr(1) + kEAcute + "/n"},
        PathCase{"three-byte character split after its first byte", k254 + kEuro, "n",
                 k254 + "/n"},
        PathCase{"three-byte character split after its second byte",
                 k254.substr(1) + kEuro, "n", k254.substr(1) + "/n"},
        PathCase{"name taken whole", "/f", "a very long name.xlsx", "/f/a very long name.xlsx"}),
    [](const ::testing::TestParamInfo<PathCase>& item) { return TestCaseName(item.param.what); });

// Only the folder is cut; the name is added whole, here all 400 bytes.
TEST(HostFilePath, LongNameIsNotCut) {
  const std::string name(400, 'n');
  const THostFileItem item{name.c_str(), "/f"};
  EXPECT_EQ(HostFilePath(item), "/f/" + name);
}

// A null name gives a path that ends in the separator, and a null folder gives one that starts
// with it, as an empty string would.
TEST(HostFilePath, MissingTextsCountAsEmpty) {
  EXPECT_EQ(HostFilePath(THostFileItem{nullptr, "/f"}), "/f/");
  EXPECT_EQ(HostFilePath(THostFileItem{"n", nullptr}), "/n");
}

}  // namespace
