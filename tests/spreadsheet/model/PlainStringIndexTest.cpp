// The plain strings' index: a text is found again under the entry that
// first took it, through the index's growth, among texts whose hash bits
// agree (where only the texts tell them apart) and texts that wrap round
// the end of the slots.
#include "model/PlainStringIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/KeyedTextHash.h"

namespace sheet {
namespace {

// Entries numbered as the table numbers them, each text appended once its
// index took it.
struct Table {
  std::function<std::uint64_t(std::u16string_view)> hashOf;
  PlainStringIndex index;
  std::vector<std::u16string> texts;

  std::size_t Add(std::u16string_view text) {
    const std::size_t held =
        index.FindOrAdd(text, hashOf(text), texts.size(), [this](std::size_t i) { return std::u16string_view(texts[i]); });
    if (held == texts.size()) texts.emplace_back(text);
    return held;
  }
};

std::u16string TextOf(std::size_t n) { return u"text " + std::u16string(n % 7, u'x') + std::u16string(1, char16_t(u'A' + n)); }

struct HashCase {
  const char* name;
  std::function<std::uint64_t(std::u16string_view)> hashOf;
};

class PlainStringIndexTest : public ::testing::TestWithParam<HashCase> {};

// Thousands of texts make the slots double many times; every one is then
// found under its first entry, and none is taken twice.
TEST_P(PlainStringIndexTest, EveryTextIsFoundAgainThroughGrowth) {
  Table table{GetParam().hashOf, {}, {}};
  const std::size_t count = 3000;
  for (std::size_t n = 0; n < count; ++n) ASSERT_EQ(table.Add(TextOf(n)), n) << n;
  for (std::size_t n = 0; n < count; ++n) EXPECT_EQ(table.Add(TextOf(n)), n) << n;
  EXPECT_EQ(table.texts.size(), count);
  EXPECT_EQ(table.Add(u"one more"), count);
  EXPECT_EQ(table.Add(u""), count + 1);
  EXPECT_EQ(table.Add(u""), count + 1);
}

// Once cleared, the index knows no text until it is told of it again.
TEST_P(PlainStringIndexTest, AClearedIndexTakesEachTextAnew) {
  Table table{GetParam().hashOf, {}, {}};
  table.Add(u"alpha");
  table.Add(u"beta");
  table.index.Clear();
  table.texts.clear();
  EXPECT_EQ(table.Add(u"beta"), 0u);
  EXPECT_EQ(table.Add(u"alpha"), 1u);
  EXPECT_EQ(table.Add(u"beta"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, PlainStringIndexTest,
    ::testing::Values(HashCase{"Keyed", [](std::u16string_view text) { return KeyedTextHash(text); }},
                      // the same low bits for all: only the texts tell them apart
                      HashCase{"AllAlike", [](std::u16string_view) { return std::uint64_t{0xFFFFFFFF00000000}; }},
                      // every text at the last slots, so that probes wrap round
                      HashCase{"AtTheEnd", [](std::u16string_view text) { return std::uint64_t{0xFFFFFFFF} - text.size() % 2; }}),
    [](const ::testing::TestParamInfo<HashCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sheet
