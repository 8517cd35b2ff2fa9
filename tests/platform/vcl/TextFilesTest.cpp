// Text files as string lists and text imports read them: the encoding by
// the byte-order mark, the lines, and the same file written back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileFixtures.h"
#include "system/LastError.h"
#include "system/TextEncoding.h"
#include "vcl/TStrings.h"

namespace {

using fixtures::ReadBytes;
using fixtures::WriteBytes;
using win::TextEncoding;

// A file that starts with this UTF-8 mark is read as UTF-8 and saved with the mark again.
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Only a leading mark decides the encoding: UTF-16 in either byte order, UTF-8, or else Ansi. Ansi
// bytes are still decoded as UTF-8, with an invalid byte becoming U+FFFD. A UTF-16 file whose last
// byte has no partner ends in U+FFFD, and empty input counts as Ansi.
TEST(TextEncoding, TheByteOrderMarkDecides) {
  struct Case {
    std::string bytes;
    std::u16string text;
    TextEncoding encoding;
  };
  for (const Case& c : {
           Case{"caf\xC3\xA9", u"caf\u00e9", TextEncoding::Ansi},
           Case{kUtf8Mark + "caf\xC3\xA9", u"caf\u00e9", TextEncoding::Utf8},
           Case{std::string("\xFF\xFE" "c\0\xE9\0=\xD8\x00\xDE", 10), u"c\u00e9\U0001F600", TextEncoding::Utf16LE},
           Case{std::string("\xFE\xFF\0c\0\xE9", 6), u"c\u00e9", TextEncoding::Utf16BE},
           Case{std::string("\xFF\xFE" "a\0b", 5), u"a\uFFFD", TextEncoding::Utf16LE},
           Case{"caf\xE9", u"caf\uFFFD", TextEncoding::Ansi},
           Case{"", u"", TextEncoding::Ansi},
       }) {
    const win::DecodedText decoded = win::DecodeText(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
}

// Each encoding must round-trip through DecodeText, including a tab and a character outside the
// basic plane; Ansi comes back as Ansi, so it writes no mark. The two single-character checks pin
// the exact mark and byte order.
TEST(TextEncoding, EncodingWritesTheMarkAndReadsBackTheSame) {
  const std::u16string text = u"Fennick \u00e9\u4e2d\U0001F600\tend";
  for (const TextEncoding encoding :
       {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
    const std::string bytes = win::EncodeText(text, encoding);
    const win::DecodedText decoded = win::DecodeText(bytes);
    EXPECT_EQ(decoded.text, text);
    EXPECT_EQ(decoded.encoding, encoding);
  }
  EXPECT_EQ(win::EncodeText(u"A", TextEncoding::Utf16LE), std::string("\xFF\xFE" "A\0", 4));
  EXPECT_EQ(win::EncodeText(u"A", TextEncoding::Utf16BE), std::string("\xFE\xFF\0A", 4));
}

// Each of \r\n, \n and a lone \r ends a line. An empty line between two breaks is kept, but a
// final break adds no empty line, and empty text gives no lines.
TEST(TStrings, LinesSplitAtEveryKindOfBreak) {
  vcl::TStrings strings;
  strings.SetText(u"one\r\ntwo\nthree\rfour\r\n\r\nsix");
  EXPECT_EQ(strings.lines,
            (std::vector<std::u16string>{u"one", u"two", u"three", u"four", u"", u"six"}));
  strings.SetText(u"last line ends\n");
  EXPECT_EQ(strings.lines, std::vector<std::u16string>{u"last line ends"});
  strings.SetText(u"");
  EXPECT_TRUE(strings.lines.empty());
}

// Saving reuses the encoding and line break found at load and ends every line with that break,
// even when the loaded file had no final break, as in the first case.
TEST(TStrings, AFileIsWrittenBackInItsEncodingAndLineBreak) {
  fixtures::TempFolder temp;
  struct Case {
    std::string bytes;
    std::vector<std::u16string> lines;
    std::string saved;  // after the first line became "WORD"
  };
  const std::string utf16 = win::EncodeText(u"word\tw\r\nsecond\r\n", TextEncoding::Utf16LE);
  for (const Case& c : {
           Case{"word\tw\nsecond", {u"word\tw", u"second"}, "WORD\nsecond\n"},
           Case{kUtf8Mark + "word\tw\r\nsecond\r\n", {u"word\tw", u"second"}, kUtf8Mark + "WORD\r\nsecond\r\n"},
           Case{utf16, {u"word\tw", u"second"}, win::EncodeText(u"WORD\r\nsecond\r\n", TextEncoding::Utf16LE)},
           Case{"word\rsecond\r", {u"word", u"second"}, "WORD\rsecond\r"},
       }) {
    const std::string path = temp / "list.txt";
    WriteBytes(path, c.bytes);
    vcl::TStrings strings;
    ASSERT_TRUE(strings.LoadFromFile(path));
    EXPECT_EQ(strings.lines, c.lines);
    strings.lines.front() = u"WORD";
    ASSERT_TRUE(strings.SaveToFile(path));
    EXPECT_EQ(ReadBytes(path), c.saved);
  }
}

// A failed load keeps the old lines and sets the last error; a failed save to a read-only file
// sets access denied and leaves the file's bytes alone.
TEST(TStrings, FailuresLeaveTheListAndSayWhy) {
  fixtures::TempFolder temp;
  vcl::TStrings strings;
  strings.lines = {u"kept"};
  EXPECT_FALSE(strings.LoadFromFile(temp / "missing.txt"));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(strings.lines, std::vector<std::u16string>{u"kept"});
  const std::string readOnly = temp / "read-only.txt";
  WriteBytes(readOnly, "old\n");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  EXPECT_FALSE(strings.SaveToFile(readOnly));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(readOnly), "old\n");
}

// The disk is filled until 20000 bytes remain, while the new text needs about 130000 bytes. The
// save must fail with disk full and leave the old file whole rather than cut short, and the test
// is skipped where the small file system cannot be mounted.
TEST(TStrings, AFullDiskLeavesTheFileWhole) {
  fixtures::TempFolder temp;
  fixtures::SmallDisk disk(temp / "disk", 256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string path = disk / "list.txt";
  const std::string old = "cat\tdog\n" + std::string(60000, 'x') + "\n";
  WriteBytes(path, old);
  vcl::TStrings strings;
  ASSERT_TRUE(strings.LoadFromFile(path));
  strings.lines.emplace_back(70000, u'y');
  disk.FillLeaving(20000);
  EXPECT_FALSE(strings.SaveToFile(path));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DISK_FULL);
  EXPECT_EQ(ReadBytes(path), old);
}

}  // namespace
