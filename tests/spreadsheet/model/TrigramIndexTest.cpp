// The index of a sheet's three-unit sequences: whatever the order the cells
// come in, and whether they come before the first search or after it, a
// search's candidates are every cell whose text holds its runs, in row
// order, each once.
#include "model/TrigramIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/UpperCase.h"

namespace sheet {
namespace {

using UpperRuns = std::vector<std::u16string>;
using CellTexts = std::map<CellPos, std::u16string>;

std::vector<CellPos> Positions(TrigramIndex::Cells cells) {
  std::vector<CellPos> positions;
  for (const TrigramIndex::Key key : cells) positions.push_back(TrigramIndex::PosOf(key));
  return positions;
}

std::vector<CellPos> CandidatesOf(TrigramIndex& index, const UpperRuns& runs) {
  return Positions(index.Candidates(runs));
}

// The text by the overload a sheet uses for it: bytes when every unit is
// one, else units.
void AddText(TrigramIndex& index, CellPos pos, const std::u16string& text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
    index.Add(pos, std::string(text.begin(), text.end()));
  } else {
    index.Add(pos, text);
  }
}

bool Holds(const std::u16string& text, const UpperRuns& runs) {
  const std::u16string upper = UpperCased(text);
  return std::all_of(runs.begin(), runs.end(),
                     [&](const std::u16string& run) { return upper.find(run) != std::u16string::npos; });
}

// Random short words over a few letters in either case, now and then one
// beyond ASCII, so that sequences repeat within and across cells.
class RandomSheet {
 public:
  explicit RandomSheet(unsigned seed) : random_(seed) {}

  std::u16string Text() {
    static const std::u16string kUnits = u"abcdABCD \u00e4\u00c4\u00df";
    std::u16string text;
    const int length = Pick(10);
    for (int i = 0; i < length; ++i) text += kUnits[static_cast<std::size_t>(Pick(Narrow() ? 9 : 12))];
    return text;
  }
  // UpperRuns of the same units, in upper case, as a pattern's literal runs.
  UpperRuns SomeRuns() {
    UpperRuns runs;
    const int count = 1 + Pick(2);
    for (int r = 0; r < count; ++r) runs.push_back(UpperCased(Text().substr(0, static_cast<std::size_t>(3 + Pick(3)))));
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const std::u16string& run) { return run.size() < 3; }),
               runs.end());
    if (runs.empty()) runs.push_back(u"ABC");
    return runs;
  }
  CellTexts Cells(int rows, int columns) {
    CellTexts texts;
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        if (Pick(5) > 0) texts[CellPos{row, column}] = Text();
      }
    }
    return texts;
  }
  int Pick(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }

 private:
  bool Narrow() { return Pick(4) > 0; }
  std::mt19937 random_;
};

// The cells listed for `runs` must hold every cell of `texts` that holds
// them, in row order, without repeats.
void ExpectCandidates(TrigramIndex& index, const CellTexts& texts, const UpperRuns& runs, const std::string& what) {
  const std::vector<CellPos> found = CandidatesOf(index, runs);
  EXPECT_TRUE(std::adjacent_find(found.begin(), found.end(),
                                 [](CellPos a, CellPos b) { return !(a < b); }) == found.end())
      << what << ": not ascending";
  for (const auto& [pos, text] : texts) {
    if (Holds(text, runs)) {
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), pos)) << what << ": " << CellPosText(pos) << " left out";
    }
  }
}

TEST(TrigramIndexTest, CandidatesHoldEveryCellWithTheRuns) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    RandomSheet sheet(seed);
    const CellTexts texts = sheet.Cells(40, 7);
    TrigramIndex index(texts.size());
    for (const auto& [pos, text] : texts) AddText(index, pos, text);
    for (int n = 0; n < 50 && !testing::Test::HasFailure(); ++n) {
      ExpectCandidates(index, texts, sheet.SomeRuns(), "seed " + std::to_string(seed));
    }
  }
}

// Cells in row order before the first search are placed at once; any
// other order, and cells after a search, grow their lists one by one.
// Both must list the same cells.
TEST(TrigramIndexTest, EveryOrderOfAddingListsTheSameCells) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    RandomSheet sheet(seed);
    const CellTexts texts = sheet.Cells(30, 5);
    const std::vector<std::pair<CellPos, std::u16string>> inOrder(texts.begin(), texts.end());
    const UpperRuns probe = sheet.SomeRuns();

    TrigramIndex placed(texts.size());
    for (const auto& [pos, text] : inOrder) AddText(placed, pos, text);
    TrigramIndex reversed(texts.size());
    for (auto at = inOrder.rbegin(); at != inOrder.rend(); ++at) AddText(reversed, at->first, at->second);
    // Half placed by a search halfway, the rest grown after it.
    TrigramIndex halves(texts.size());
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
      if (i == inOrder.size() / 2) halves.Candidates(probe);
      AddText(halves, inOrder[i].first, inOrder[i].second);
    }
    // Shuffled, with every cell added twice in a row.
    std::vector<std::pair<CellPos, std::u16string>> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    TrigramIndex twice(texts.size());
    for (const auto& [pos, text] : shuffled) {
      AddText(twice, pos, text);
      AddText(twice, pos, text);
    }

    for (int n = 0; n < 40 && !testing::Test::HasFailure(); ++n) {
      const UpperRuns runs = sheet.SomeRuns();
      const std::vector<CellPos> expected = CandidatesOf(placed, runs);
      const std::string what = "seed " + std::to_string(seed) + ", search " + std::to_string(n);
      EXPECT_EQ(CandidatesOf(reversed, runs), expected) << what << ", in reverse";
      EXPECT_EQ(CandidatesOf(halves, runs), expected) << what << ", in halves";
      EXPECT_EQ(CandidatesOf(twice, runs), expected) << what << ", shuffled twice";
    }
  }
}

// A cell written after searches is added again with its new text; searches
// in between find the new texts wherever the cell lies.
TEST(TrigramIndexTest, CellsWrittenBetweenSearches) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    RandomSheet sheet(seed);
    CellTexts texts = sheet.Cells(30, 5);
    TrigramIndex index(texts.size());
    for (const auto& [pos, text] : texts) AddText(index, pos, text);
    for (int step = 0; step < 200 && !testing::Test::HasFailure(); ++step) {
      if (sheet.Pick(3) == 0) {
        const CellPos pos{1 + sheet.Pick(32), 1 + sheet.Pick(6)};
        texts[pos] = sheet.Text();
        AddText(index, pos, texts[pos]);
      } else {
        ExpectCandidates(index, texts, sheet.SomeRuns(), "seed " + std::to_string(seed) + ", step " + std::to_string(step));
      }
    }
  }
}

// A cell is listed once under a sequence however often its texts hold it,
// both while cells come in row order and after a search.
TEST(TrigramIndexTest, ACellIsListedOnceUnderASequence) {
  const UpperRuns abc{u"ABC"};
  TrigramIndex index(10);
  index.Add(CellPos{1, 1}, std::string_view("abcabcABC"));
  index.Add(CellPos{1, 1}, std::u16string_view(u"xabc\u00e4"));
  index.Add(CellPos{2, 3}, std::string_view("ABCab"));
  EXPECT_EQ(CandidatesOf(index, abc), (std::vector<CellPos>{{1, 1}, {2, 3}}));
  index.Add(CellPos{2, 3}, std::string_view("abc"));
  index.Add(CellPos{1, 2}, std::string_view("aBc abc"));
  index.Add(CellPos{1, 2}, std::string_view("cabc"));
  EXPECT_EQ(CandidatesOf(index, abc), (std::vector<CellPos>{{1, 1}, {1, 2}, {2, 3}}));
}

// CellTexts too short to hold a sequence are not listed at all.
TEST(TrigramIndexTest, ShortTextsAreNotListed) {
  TrigramIndex index(4);
  index.Add(CellPos{1, 1}, std::string_view("ab"));
  index.Add(CellPos{1, 2}, std::u16string_view(u"c"));
  index.Add(CellPos{1, 3}, std::string_view(""));
  index.Add(CellPos{2, 1}, std::string_view("abc"));
  EXPECT_EQ(CandidatesOf(index, UpperRuns{u"ABC"}), (std::vector<CellPos>{{2, 1}}));
  EXPECT_FALSE(TrigramIndex::Narrows(UpperRuns{u"AB", u"C"}));
  EXPECT_TRUE(TrigramIndex::Narrows(UpperRuns{u"AB", u"CDE"}));
}

// A sequence that few cells hold lists few of them: the index narrows a
// search of a large sheet to about the cells that can match.
TEST(TrigramIndexTest, ARareSequenceListsFewCells) {
  const int rows = 4000;
  TrigramIndex index(static_cast<std::size_t>(rows) * 2);
  for (int row = 1; row <= rows; ++row) {
    index.Add(CellPos{row, 1}, std::string_view("lorem ipsum dolor"));
    index.Add(CellPos{row, 2}, std::string_view(row % 1000 == 0 ? "sit zqxjv amet" : "sit amet"));
  }
  const std::vector<CellPos> found = CandidatesOf(index, UpperRuns{u"ZQXJV"});
  EXPECT_EQ(found, (std::vector<CellPos>{{1000, 2}, {2000, 2}, {3000, 2}, {4000, 2}}));
}

}  // namespace
}  // namespace sheet
