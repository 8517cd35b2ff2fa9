// Parts deflated as they are written: what a zip reader inflates from them,
// including parts that cross the size at which the level changes.
#include "package/PartDeflater.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <random>
#include <string>

#include "package/ZipArchive.h"

namespace sheet {
namespace {

// Text that deflate cannot shrink to nothing: words drawn at random.
std::string Words(std::size_t size) {
  static const char* const kWords[] = {"alpha", "beta", "<c r=\"A1\">", "\r\n", "gamma", "&amp;", "\xC3\xA9"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

struct DeflateCase {
  const char* name;
  std::size_t size;
  std::size_t sizeHint;
  std::size_t pieces;  // the writes the text is given in
};

class PartDeflaterCases : public ::testing::TestWithParam<DeflateCase> {};

// An empty part, a small one, and large ones that start at the small
// part's level and go on at the large part's, whole or in pieces.
TEST_P(PartDeflaterCases, ZipReadersInflateTheTextWritten) {
  const DeflateCase& c = GetParam();
  const std::string text = Words(c.size);
  PartDeflater deflater(c.sizeHint);
  const std::size_t piece = text.size() / c.pieces + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) deflater.Write(std::string_view(text).substr(at, piece));
  const DeflatedPart part = deflater.Finish();

  EXPECT_EQ(part.size, text.size());
  EXPECT_EQ(part.crc, crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  const std::string empty("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
  ArchiveEdits edits;
  edits.addedDeflated.emplace_back("xl/part.xml", part);
  const ZipArchive archive(std::make_shared<const std::string>(RewriteArchive(empty, edits)));
  ASSERT_EQ(archive.Entries().size(), 1u);
  EXPECT_EQ(archive.Entries()[0].compressedSize, part.bytes.size());
  EXPECT_EQ(archive.Read(0), text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartDeflaterCases,
                         ::testing::Values(DeflateCase{"empty", 0, 0, 1}, DeflateCase{"small", 5000, 0, 1},
                                           DeflateCase{"growsLarge", 3 << 20, 0, 1},
                                           DeflateCase{"growsLargeInPieces", 3 << 20, 0, 97},
                                           DeflateCase{"largeFromTheStart", 3 << 20, 4 << 20, 13}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace sheet
