// Throughput of the wildcard matcher on a 1 MiB text of mixed words, beside
// a plain find loop that counts the same literal matches (the floor).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "FindMatches.h"
#include "system/TextCodec.h"

namespace {

constexpr std::size_t kTextLength = std::size_t{1} << 20;

// Words as they turn up in workbook cells: names, numbers, codes, mixed
// case, punctuation, and the word looked for with its near relatives.
const std::u16string& SampleText() {
  static const std::u16string text = [] {
    const std::array<std::u16string_view, 40> words = {
        u"the", u"quarterly", u"Report", u"report", u"reports", u"reporter", u"support",
        u"rapport", u"REPORT", u"of", u"sales", u"in", u"Helsinki", u"and", u"Zürich",
        u"2010-10-20", u"€1,250.00", u"total", u"net", u"margin", u"Q3", u"invoice",
        u"#4711", u"customer", u"Müller", u"Straße", u"(draft)", u"see", u"sheet", u"B12",
        u"forecast", u"budget", u"régional", u"office", u"North", u"south", u"a", u"to",
        u"review", u"report_2010"};
    const std::array<std::u16string_view, 6> gaps = {u" ", u" ", u" ", u", ", u". ", u"; "};
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pickWord(0, words.size() - 1);
    std::uniform_int_distribution<std::size_t> pickGap(0, gaps.size() - 1);
    std::u16string sample;
    sample.reserve(kTextLength + 32);
    while (sample.size() < kTextLength) {
      sample += words[pickWord(random)];
      sample += gaps[pickGap(random)];
    }
    sample.resize(kTextLength);
    return sample;
  }();
  return text;
}

void ReportRate(benchmark::State& state, std::size_t matches) {
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(SampleText().size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  state.counters["matches"] = static_cast<double>(matches);
}

void RunFindMatches(benchmark::State& state, std::u16string_view pattern, std::uint32_t flags) {
  const std::u16string& text = SampleText();
  TMatchList matches;
  for (auto _ : state) {
    matches.clear();
    FindMatches(text, pattern, flags, matches);
    benchmark::DoNotOptimize(matches.data());
  }
  ReportRate(state, matches.size());
}

void BM_FindLoopFloor(benchmark::State& state) {
  const std::u16string& text = SampleText();
  const std::u16string pattern = u"report";
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (std::size_t at = text.find(pattern); at != std::u16string::npos;
         at = text.find(pattern, at + pattern.size())) {
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  ReportRate(state, count);
}

void BM_FindMatchesLiteral(benchmark::State& state) {
  RunFindMatches(state, u"report", sfCaseSensitive);
}
void BM_FindMatchesLiteralIgnoreCase(benchmark::State& state) {
  RunFindMatches(state, u"report", 0);
}
void BM_FindMatchesQuestion(benchmark::State& state) { RunFindMatches(state, u"rep?rt", 0); }
void BM_FindMatchesStar(benchmark::State& state) { RunFindMatches(state, u"rep*rt", 0); }
void BM_FindMatchesWholeWord(benchmark::State& state) {
  RunFindMatches(state, u"report", sfWholeWord);
}

// A table row's find text of 30 001 characters over a cell of 32 766 alike
// characters: the linear way for fixed texts beside the stepwise state
// machine, which keeps a candidate for every start.
template <auto Find>
void RunLongRow(benchmark::State& state) {
  const std::u16string cell(32766, u'a');
  const std::u16string pattern = std::u16string(30000, u'a') + u"b";
  TMatchList matches;
  for (auto _ : state) {
    matches.clear();
    Find(cell, pattern, 0, matches);
    benchmark::DoNotOptimize(matches.data());
  }
}
void BM_LongRowFixedText(benchmark::State& state) { RunLongRow<FindMatches>(state); }
void BM_LongRowStepwise(benchmark::State& state) { RunLongRow<FindMatchesStepwise>(state); }

}  // namespace

BENCHMARK(BM_LongRowFixedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongRowStepwise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindLoopFloor);
BENCHMARK(BM_FindMatchesLiteral);
BENCHMARK(BM_FindMatchesLiteralIgnoreCase);
BENCHMARK(BM_FindMatchesQuestion);
BENCHMARK(BM_FindMatchesStar);
BENCHMARK(BM_FindMatchesWholeWord);
