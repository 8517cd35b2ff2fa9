// The runs of a text held open for font changes, against the plain way of
// doing the same on a list of runs (split at both ends, change what lies
// between, merge equal neighbours), over many random changes in any order.
#include <gtest/gtest.h>

#include <random>

#include "model/EditableRuns.h"

namespace sheet {
namespace {

using Font = std::optional<FontProps>;

void SplitAt(std::vector<TextRun>& runs, std::size_t at) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t end = start + runs[i].text.size();
    if (at > start && at < end) {
      TextRun tail{runs[i].text.substr(at - start), runs[i].font};
      runs[i].text.resize(at - start);
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return;
    }
    start = end;
  }
}

void MergeEqualNeighbours(std::vector<TextRun>& runs) {
  std::vector<TextRun> merged;
  for (TextRun& run : runs) {
    if (run.text.empty()) continue;
    if (!merged.empty() && merged.back().font == run.font) {
      merged.back().text += run.text;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs = std::move(merged);
}

template <typename Change>
void PlainApply(std::vector<TextRun>& runs, std::size_t from, std::size_t to, const Change& change) {
  SplitAt(runs, from);
  SplitAt(runs, to);
  std::size_t start = 0;
  for (TextRun& run : runs) {
    const std::size_t end = start + run.text.size();
    if (start >= from && end <= to && end > start) run.font = change(run.font);
    start = end;
  }
  MergeEqualNeighbours(runs);
}

FontProps Sized(double size) {
  FontProps font;
  font.size = size;
  return font;
}

TEST(EditableRunsTest, AgreeWithSplittingAListOfRuns) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    // A text of a few runs, some of them empty or equal to their neighbour.
    RichString text;
    const int pieces = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < pieces; ++p) {
      const std::size_t length = random() % 9;
      Font font;
      if (random() % 2) font = Sized(static_cast<double>(8 + random() % 3));
      text.runs.push_back(TextRun{std::u16string(length, static_cast<char16_t>(u'a' + p)), font});
    }
    if (text.Text().empty()) text.runs.push_back(TextRun{u"z", std::nullopt});
    std::vector<TextRun> plain = text.runs;
    MergeEqualNeighbours(plain);
    EditableRuns open(text);
    const std::size_t length = open.Text().size();

    for (int change = 0; change < 60; ++change) {
      const std::size_t from = random() % length;
      const std::size_t to = from + 1 + random() % (length - from);
      FontProps properties;
      if (random() % 2) {
        properties.bold = random() % 2 == 0;
      } else {
        properties.size = static_cast<double>(8 + random() % 4);
      }
      const FontProps cellFont = Sized(11);
      const auto apply = [&](const Font& font) -> Font {
        return (font ? *font : cellFont).MergedWith(properties);
      };
      PlainApply(plain, from, to, apply);
      open.Apply(from, to, cellFont, properties, apply);
      ASSERT_EQ(open.ToRichString(), RichString{plain}) << "round " << round << ", change " << change;
    }
    ASSERT_EQ(open.ToRichString().Text(), text.Text());

    // The fonts of the runs that a span touches.
    const std::size_t from = random() % length;
    const std::size_t to = from + 1 + random() % (length - from);
    std::vector<Font> touched;
    open.ForEachRunOver(from, to, [&](const Font& font) { touched.push_back(font); });
    std::vector<Font> expected;
    std::size_t start = 0;
    for (const TextRun& run : plain) {
      const std::size_t end = start + run.text.size();
      if (end > from && start < to) expected.push_back(run.font);
      start = end;
    }
    EXPECT_EQ(touched, expected) << "round " << round;
  }
}

TEST(EditableRunsTest, EveryRunKeepsItsOwnFontAmongThousands) {
  // A text whose every character has a size of its own, all changed one
  // by one; no two runs may end up sharing a font.
  RichString text;
  for (std::size_t k = 0; k < 20000; ++k) text.runs.push_back(TextRun{u"x", Sized(1 + static_cast<double>(k) * 0.01)});
  EditableRuns open(text);
  FontProps properties;
  properties.bold = true;
  for (std::size_t k = 0; k < 20000; ++k) {
    open.Apply(k, k + 1, Sized(11), properties, [&](const Font& font) -> Font {
      return font->MergedWith(properties);
    });
  }
  const RichString result = open.ToRichString();
  ASSERT_EQ(result.runs.size(), 20000u);
  for (std::size_t k = 0; k < result.runs.size(); k += 997) {
    EXPECT_EQ(result.runs[k].font->bold, true) << k;
    EXPECT_EQ(result.runs[k].font->size, 1 + static_cast<double>(k) * 0.01) << k;
  }
}

}  // namespace
}  // namespace sheet
