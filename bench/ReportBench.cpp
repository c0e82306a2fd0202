// The rewrite with its report beside the plain rewrite on the same text in one run: the generated
// template of 4 MB and 64 MB with its 100 pairs, and 16 MB with five pairs that change a place every
// few bytes; the count pass and the changed places of that dense case on their own. The same texts
// and pairs in UTF-8 (the template converted, so about a third longer) beside them. Every report is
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
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"

using namespace kotobane;

namespace {

constexpr std::size_t kMB = 1 << 20;

std::string InUtf8(std::string_view cp932) {
    return Utf8FromUnicode(Cp932ToUnicode(cp932));
}

const std::string& Text(std::size_t megabytes, TextEncoding encoding = TextEncoding::Cp932) {
    static std::string texts[2][65];
    const bool utf8 = encoding == TextEncoding::Utf8;
    std::string& text = texts[utf8][megabytes];
    if (text.empty()) text = utf8 ? InUtf8(Text(megabytes)) : corpus::Template(megabytes * kMB);
    return text;
}

// 0: the template's 100 pairs; 1: five pairs with a hit every few bytes.
std::vector<std::string> Lines(std::int64_t kind, TextEncoding encoding = TextEncoding::Cp932) {
    std::vector<std::string> lines =
        kind == 0 ? corpus::PairLines(100)
                  : std::vector<std::string>{"e_=E-", "<=&lt;", ">=&gt;", "\\=/", corpus::Sjis(u"の=ノ")};
    if (encoding == TextEncoding::Utf8)
        for (std::string& line : lines) line = InUtf8(line);
    return lines;
}

void CheckOrDie(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "ReportBench: %s differs\n", what);
    std::abort();
}

void TimeRewriteText(benchmark::State& state, TextEncoding encoding) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)), encoding);
    const std::vector<std::string> lines = Lines(state.range(1), encoding);
    for (auto _ : state) {
        std::string out = RewriteText(text, lines, nullptr, encoding);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void TimeRewriteWithReport(benchmark::State& state, TextEncoding encoding) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)), encoding);
    const std::vector<std::string> lines = Lines(state.range(1), encoding);
    {
        const std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines, encoding);
        std::string result;
        const std::vector<PairOutcome> pairs = CountPairs(text, lines, &result, encoding);
        CheckOrDie(outcome && outcome->result == RewriteText(text, lines, nullptr, encoding) &&
                       outcome->result == result,
                   "the result");
        for (std::size_t i = 0; i < pairs.size(); ++i)
            CheckOrDie(
                pairs[i].count == outcome->pairs[i].count && pairs[i].refused == outcome->pairs[i].refused,
                "a count");
        CheckOrDie(outcome->changes == ChangedRanges(text, lines, nullptr, encoding), "the changed places");
        state.counters["changes"] = static_cast<double>(outcome->changes.size());
        state.counters["tags_left"] = static_cast<double>(outcome->leftoverTags.size());
    }
    for (auto _ : state) {
        std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines, encoding);
        benchmark::DoNotOptimize(outcome->result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RewriteText(benchmark::State& state) {
    TimeRewriteText(state, TextEncoding::Cp932);
}
void BM_RewriteWithReport(benchmark::State& state) {
    TimeRewriteWithReport(state, TextEncoding::Cp932);
}
void BM_Utf8RewriteText(benchmark::State& state) {
    TimeRewriteText(state, TextEncoding::Utf8);
}
void BM_Utf8RewriteWithReport(benchmark::State& state) {
    TimeRewriteWithReport(state, TextEncoding::Utf8);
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

// {megabytes, pair list}: the plain rewrite and the report side by side for each.
#define KOTOBANE_REPORT_CASES ->Args({4, 0})->Args({64, 0})->Args({16, 1})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RewriteText) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_RewriteWithReport) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_CountPairs)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangedRanges)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Utf8RewriteText) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_Utf8RewriteWithReport) KOTOBANE_REPORT_CASES->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
