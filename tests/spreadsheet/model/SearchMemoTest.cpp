// The runs a worksheet's search keeps of the cells found clear: marked runs
// merged where they overlap or touch, broken around a forgotten cell, and
// dropped when a search of another identity begins.
#include "model/SearchMemo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sheet {
namespace {

using Identity = SearchMemo::Identity;
using Kind = SearchTexts::Kind;

const Identity kApple{u"apple", false, false, Kind::Shown};

CellPos Position(const std::string& name) {
  if (name == "first") return SearchMemo::kFirst;
  if (name == "end") return SearchMemo::kEnd;
  const auto pos = ParseCellPos(name);
  if (!pos) throw std::invalid_argument("not a cell: " + name);
  return *pos;
}

std::string Name(CellPos pos) { return pos == SearchMemo::kEnd ? "end" : CellPosText(pos); }

// The runs one after the other, as "B1-D1 A2-end", found through RunFrom
// alone.
std::string Runs(const SearchMemo& memo) {
  std::string runs;
  for (auto run = memo.RunFrom(SearchMemo::kFirst); run; run = memo.RunFrom(run->end)) {
    if (!runs.empty()) runs += " ";
    runs += Name(run->first) + "-" + Name(run->end);
    if (run->end == SearchMemo::kEnd) break;
  }
  return runs;
}

// Steps such as "mark B1 D1; forget C1" run on a memo of one search.
std::string AfterSteps(const std::string& steps) {
  SearchMemo memo;
  memo.Begin(kApple);
  std::istringstream list(steps);
  std::string step;
  while (std::getline(list, step, ';')) {
    std::istringstream words(step);
    std::string verb, first, end;
    words >> verb >> first >> end;
    if (verb == "mark") {
      memo.MarkClear(Position(first), Position(end));
    } else if (verb == "forget") {
      memo.Forget(Position(first));
    } else {
      throw std::invalid_argument("bad step in: " + steps);
    }
  }
  return Runs(memo);
}

struct RunCase {
  const char* steps;
  const char* runs;
};

TEST(SearchMemoTest, RunsAfterMarksAndForgets) {
  const std::vector<RunCase> cases = {
      {"mark B1 D1", "B1-D1"},
      {"mark C1 C1; mark D1 B1", ""},
      {"mark C1 B3", "C1-B3"},
      {"mark B2 end", "B2-end"},
      {"mark first B1", "A1-B1"},
      // Apart, touching, overlapping, inside, bridging.
      {"mark D1 E1; mark A1 B1", "A1-B1 D1-E1"},
      {"mark A1 C1; mark C1 E1", "A1-E1"},
      {"mark C1 E1; mark A1 C1", "A1-E1"},
      {"mark A1 D1; mark B1 F1", "A1-F1"},
      {"mark A1 F1; mark B1 C1", "A1-F1"},
      {"mark A1 B1; mark C1 D1; mark E1 F1; mark B1 E1", "A1-F1"},
      {"mark A1 B1; mark C1 D1; mark E1 F1; mark A2 B2; mark B1 E1", "A1-F1 A2-B2"},
      {"mark Z1 A2; mark A2 B2", "Z1-B2"},
      // A forgotten cell leaves the run; the rest stays clear.
      {"mark A1 F1; forget C1", "A1-C1 D1-F1"},
      {"mark A1 F1; forget A1", "B1-F1"},
      {"mark A1 F1; forget E1", "A1-E1"},
      {"mark A1 F1; forget F1", "A1-F1"},
      {"mark B1 F1; forget A1", "B1-F1"},
      {"mark B1 C1; forget B1", ""},
      {"mark C1 B3; forget A2", "C1-A2 B2-B3"},
      {"mark A2 end; forget C9", "A2-C9 D9-end"},
      {"mark A1 F1; forget C1; forget D1", "A1-C1 E1-F1"},
      {"mark A1 F1; forget C1; mark C1 D1", "A1-F1"},
      {"mark A1 C1; mark D1 F1; forget A1; forget D1", "B1-C1 E1-F1"},
  };
  for (const RunCase& c : cases) EXPECT_EQ(AfterSteps(c.steps), c.runs) << c.steps;
}

TEST(SearchMemoTest, RunFromGivesTheRunHoldingThePlaceElseTheNext) {
  SearchMemo memo;
  memo.Begin(kApple);
  memo.MarkClear(Position("B1"), Position("D1"));
  memo.MarkClear(Position("B2"), Position("C2"));
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"A1", "B1-D1"}, {"B1", "B1-D1"}, {"C1", "B1-D1"}, {"D1", "B2-C2"},
      {"A2", "B2-C2"}, {"B2", "B2-C2"}, {"C2", ""},      {"A3", ""},
  };
  for (const auto& [from, run] : cases) {
    const auto found = memo.RunFrom(Position(from));
    EXPECT_EQ(found ? Name(found->first) + "-" + Name(found->end) : "", run) << from;
  }
}

// Only a search that matches the same texts may use the runs.
TEST(SearchMemoTest, AnotherSearchBeginsWithoutRuns) {
  const std::vector<std::pair<const char*, Identity>> others = {
      {"text", {u"Apple", false, false, Kind::Shown}},
      {"case", {u"apple", true, false, Kind::Shown}},
      {"whole cell", {u"apple", false, true, Kind::Shown}},
      {"look in", {u"apple", false, false, Kind::Formula}},
  };
  for (const auto& [what, other] : others) {
    SearchMemo memo;
    memo.Begin(kApple);
    memo.MarkClear(Position("A1"), Position("end"));
    memo.Begin(kApple);
    EXPECT_EQ(Runs(memo), "A1-end") << what << ": the same search keeps them";
    memo.Begin(other);
    EXPECT_EQ(Runs(memo), "") << what;
    memo.MarkClear(Position("B1"), Position("C1"));
    memo.Begin(kApple);
    EXPECT_EQ(Runs(memo), "") << what << ": nor does the first come back to its own";
  }
}

}  // namespace
}  // namespace sheet
