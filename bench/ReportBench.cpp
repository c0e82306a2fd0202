// The rewrite with its report beside the plain rewrite on the same text in one run: the generated
// template of 4 MB and 64 MB with its 100 pairs, and 16 MB with five pairs that change a place every
// few bytes; the count pass and the changed places of that dense case on their own. Long lists of
// 10,000 pairs (the generator's, and a glossary of distinct targets) over 64 MB: the report, its
// rewrite in pieces on one and two threads, its interactions and the left-over tags on their own.
// The same texts and pairs in UTF-8 (the template converted, so about a third longer) beside them.
// Every report is checked against the separate calls once before it is timed (for a long list on
// its first megabytes, and over the whole text against one line cascade).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/RewriteCorpus.h"
#include "rewrite/LinePieces.h"
#include "rewrite/Rewrite.h"
#include "rewrite/RewriteOutcome.h"
#include "rewrite/RewriteTrace.h"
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

// 0: the template's 100 pairs; 1: five pairs with a hit every few bytes; 2: the generator's 10,000
// pairs; 3: a glossary of 10,000 distinct targets; 4: the template's first 16 pairs.
std::vector<std::string> Lines(std::int64_t kind, TextEncoding encoding = TextEncoding::Cp932) {
    std::vector<std::string> lines;
    if (kind == 0)
        lines = corpus::PairLines(100);
    else if (kind == 2)
        lines = corpus::PairLines(10000);
    else if (kind == 3)
        lines = corpus::GlossaryLines(10000);
    else if (kind == 4)
        lines = corpus::PairLines(16);
    else
        lines = {"e_=E-", "<=&lt;", ">=&gt;", "\\=/", corpus::Sjis(u"の=ノ")};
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

// The report of `text` by the separate calls: the result, every count and the changed places.
void CheckAgainstSeparateCalls(std::string_view text, const std::vector<std::string>& lines,
                               const RewriteOutcome& outcome, TextEncoding encoding) {
    std::string result;
    const std::vector<PairOutcome> pairs = CountPairs(text, lines, &result, encoding);
    CheckOrDie(outcome.result == result, "the result");
    for (std::size_t i = 0; i < pairs.size(); ++i)
        CheckOrDie(pairs[i].count == outcome.pairs[i].count && pairs[i].refused == outcome.pairs[i].refused,
                   "a count");
    CheckOrDie(outcome.changes == ChangedRanges(text, lines, nullptr, encoding), "the changed places");
}

void TimeRewriteWithReport(benchmark::State& state, TextEncoding encoding) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)), encoding);
    const std::vector<std::string> lines = Lines(state.range(1), encoding);
    if (lines.size() < 1000) {
        const std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines, encoding);
        CheckOrDie(outcome && outcome->result == RewriteText(text, lines, nullptr, encoding), "the result");
        CheckAgainstSeparateCalls(text, lines, *outcome, encoding);
    } else {
        // The separate calls go pair after pair, too slow for the whole text with a long list: they
        // check the first megabytes, and one line cascade over the whole text checks the pieces.
        const std::string_view head(text.data(), LinePieceEnd(text, 0, 2 * kMB));
        const std::optional<RewriteOutcome> outcome = RewriteWithReport(head, lines, encoding);
        CheckOrDie(outcome.has_value(), "the head");
        CheckAgainstSeparateCalls(head, lines, *outcome, encoding);
        const std::optional<RewriteOutcome> whole = RewriteWithReport(text, lines, encoding);
        const LineCascade cascade(lines, encoding);
        std::string result;
        std::vector<PairOutcome> pairs(lines.size());
        std::vector<ChangedRange> changes;
        cascade.Rewrite(text, result, &pairs, &changes);
        CheckOrDie(whole && whole->result == result && whole->changes == changes, "the whole");
        for (std::size_t i = 0; i < pairs.size(); ++i)
            CheckOrDie(pairs[i].count == whole->pairs[i].count && pairs[i].refused == whole->pairs[i].refused,
                       "a count of the whole");
    }
    for (auto _ : state) {
        std::optional<RewriteOutcome> outcome = RewriteWithReport(text, lines, encoding);
        benchmark::DoNotOptimize(outcome->result.data());
        state.counters["changes"] = static_cast<double>(outcome->changes.size());
        state.counters["tags_left"] = static_cast<double>(outcome->leftoverTags.size());
        state.counters["interactions"] = static_cast<double>(outcome->interactions.size());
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

// {megabytes, pair list}: the pass pair after pair that shorter lists take, with the changed places.
void BM_TraceRewrite(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    for (auto _ : state) {
        RewriteTrace trace;
        TraceRewrite(text, lines, true, {}, trace);
        benchmark::DoNotOptimize(trace.result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// {megabytes, pair list, threads}: the rewrite part of a long list's report alone, in pieces.
void BM_RewriteInLinePieces(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    const LineCascade cascade(lines);
    for (auto _ : state) {
        RewriteOutcome outcome;
        RewriteInLinePieces(text, cascade, TextEncoding::Cp932, {}, outcome, kLinePiece,
                            static_cast<unsigned>(state.range(2)));
        benchmark::DoNotOptimize(outcome.result.data());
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

// {rows, list}: 0 the generator's list, 1 a glossary of distinct targets.
void BM_FindInteractions(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> lines =
        state.range(1) == 0 ? corpus::PairLines(rows) : corpus::GlossaryLines(rows);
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
// Long lists: the plain rewrite once, the report (its interactions included) and its rewrite part alone
// on one and two threads.
BENCHMARK(BM_RewriteText)->Args({64, 2})->Args({64, 3})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RewriteWithReport)->Args({64, 3})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TraceRewrite)->Args({64, 4})->Args({64, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RewriteInLinePieces)
    ->Args({64, 2, 1})
    ->Args({64, 2, 2})
    ->Args({64, 3, 2})
    ->Args({64, 0, 2})
    ->Args({64, 4, 1})
    ->Args({64, 4, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CountPairs)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangedRanges)->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Utf8RewriteText) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_Utf8RewriteWithReport) KOTOBANE_REPORT_CASES->Iterations(5);
BENCHMARK(BM_FindInteractions)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({3000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LeftoverTags)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
