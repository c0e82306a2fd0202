// The rewrite with its report beside the plain rewrite on the same text in one run: the generated
// template of 4 MB and 64 MB with its 100 pairs, and 16 MB with five pairs that change a place every
// few bytes; the count pass and the changed places of that dense case on their own. Every report is
// checked against the separate calls once before it is timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/RewriteCorpus.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteOutcome.h"

using namespace kotobane;

namespace {

constexpr std::size_t kMB = 1 << 20;

const std::string& Text(std::size_t megabytes) {
    static std::string texts[65];
    std::string& text = texts[megabytes];
    if (text.empty()) text = corpus::Template(megabytes * kMB);
    return text;
}

// 0: the template's 100 pairs; 1: five pairs with a hit every few bytes; 2: the generator's 10,000 pairs.
std::vector<std::string> Lines(std::int64_t kind) {
    if (kind == 0) return corpus::PairLines(100);
    if (kind == 2) return corpus::PairLines(10000);
    return {"e_=E-", "<=&lt;", ">=&gt;", "\\=/", corpus::Sjis(u"の=ノ")};
}

void CheckOrDie(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "ReportBench: %s differs\n", what);
    std::abort();
}

void BM_RewriteText(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    for (auto _ : state) {
        std::string out = RewriteText(text, lines);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RewriteWithReport(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    {
        const std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines);
        std::string result;
        const std::vector<PairOutcome> pairs = CountPairs(text, lines, &result);
        CheckOrDie(outcome && outcome->result == RewriteText(text, lines) && outcome->result == result,
                   "the result");
        for (std::size_t i = 0; i < pairs.size(); ++i)
            CheckOrDie(
                pairs[i].count == outcome->pairs[i].count && pairs[i].refused == outcome->pairs[i].refused,
                "a count");
        CheckOrDie(outcome->changes == ChangedRanges(text, lines), "the changed places");
        state.counters["changes"] = static_cast<double>(outcome->changes.size());
        state.counters["tags_left"] = static_cast<double>(outcome->leftoverTags.size());
    }
    for (auto _ : state) {
        std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines);
        benchmark::DoNotOptimize(outcome->result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CountPairs(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    for (auto _ : state) {
        std::vector<PairOutcome> pairs = CountPairs(text, lines);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ChangedRanges(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    for (auto _ : state) {
        std::vector<ChangedRange> changes = ChangedRanges(text, lines);
        benchmark::DoNotOptimize(changes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_FindInteractions(benchmark::State& state) {
    const std::vector<std::string> lines = corpus::PairLines(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<PairInteraction> interactions = FindInteractions(lines);
        found = interactions.size();
        benchmark::DoNotOptimize(interactions.data());
    }
    state.counters["interactions"] = static_cast<double>(found);
}

void BM_LeftoverTags(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<LeftoverTag> tags = LeftoverTags(text);
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// {megabytes, pair list}: the plain rewrite and the report side by side for each.
#define KOTOBANE_REPORT_CASES ->Args({4, 0})->Args({64, 0})->Args({16, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RewriteText) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_RewriteWithReport) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_CountPairs)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangedRanges)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindInteractions)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LeftoverTags)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
