// How much longer a long pair list can make a text, worked out before a line-by-line rewrite starts:
// ResultGrowthBound (one pass, the interactions of the rows that can grow only) beside the bound by
// rounds over every interaction, on the generator's lists of 1,000 and 10,000 pairs and a glossary of
// 10,000 distinct targets, as it is and the other way round; and ForEachInteraction over the same lists, as
// the report and the runs of pairs ask for it. Both bounds are checked to agree once before they are timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RewriteCorpus.h"
#include "cli/LinePieceRewrite.h"
#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"
#include "tests/cli/GrowthBoundModel.h"

using namespace kotobane;

namespace {

// 0: the generator's list of `rows` pairs; 1: a glossary of `rows` pairs; 2: the glossary the other
// way round, each old term written twice (every row grows its text).
const std::vector<std::string>& Lines(std::int64_t kind, std::int64_t rows) {
    static std::vector<std::string> lists[3][3];
    const std::size_t n = static_cast<std::size_t>(rows);
    std::vector<std::string>& lines = lists[kind][n == 1000 ? 0 : n == 10000 ? 1 : 2];
    if (!lines.empty()) return lines;
    lines = kind == 0 ? corpus::PairLines(n) : corpus::GlossaryLines(n);
    if (kind == 2)
        for (std::string& line : lines) {
            const std::size_t equals = line.find('=');
            const std::string target = line.substr(0, equals);
            line = line.substr(equals + 1) + "=" + target + target;
        }
    return lines;
}

void Label(benchmark::State& state) {
    static const char* const names[] = {"generator ", "glossary ", "glossary growing "};
    state.SetLabel(names[state.range(0)] + std::to_string(state.range(1)));
}

void BM_ResultGrowthBound(benchmark::State& state) {
    const std::vector<std::string>& lines = Lines(state.range(0), state.range(1));
    const double bound = ResultGrowthBound(lines, TextEncoding::Cp932);
    if (bound != reference::GrowthBoundByRounds(lines, TextEncoding::Cp932)) {
        std::fprintf(stderr, "GrowthBench: the bound %g differs from the one by rounds\n", bound);
        std::abort();
    }
    for (auto _ : state) benchmark::DoNotOptimize(ResultGrowthBound(lines, TextEncoding::Cp932));
    Label(state);
}

void BM_GrowthBoundByRounds(benchmark::State& state) {
    const std::vector<std::string>& lines = Lines(state.range(0), state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(reference::GrowthBoundByRounds(lines, TextEncoding::Cp932));
    Label(state);
}

void BM_ForEachInteraction(benchmark::State& state) {
    const std::vector<std::string>& lines = Lines(state.range(0), state.range(1));
    std::vector<ReplacePair> pairs;
    for (const std::string& line : lines) pairs.push_back(SplitPairLine(line));
    for (auto _ : state) {
        std::size_t noted = 0;
        ForEachInteraction(pairs, [&](std::size_t, std::size_t, InteractionKind, bool) { ++noted; });
        benchmark::DoNotOptimize(noted);
        state.counters["interactions"] = static_cast<double>(noted);
    }
    Label(state);
}

#define KOTOBANE_GROWTH_CASES \
    ->Args({0, 1000})->Args({0, 10000})->Args({1, 10000})->Args({2, 10000})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ResultGrowthBound) KOTOBANE_GROWTH_CASES;
BENCHMARK(BM_GrowthBoundByRounds) KOTOBANE_GROWTH_CASES;
BENCHMARK(BM_ForEachInteraction) KOTOBANE_GROWTH_CASES;

}  // namespace

BENCHMARK_MAIN();
