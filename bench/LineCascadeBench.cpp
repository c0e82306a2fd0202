// The pair list run line by line beside the cascade (RewriteText) on the same input in one run: the
// generated template with 0, 100, 1,000 and 10,000 pairs of the generator, over 16 MB and 64 MB, cut
// into pieces after line feeds as the batch tool and the window cut it; plain, and with the counts
// and the changed places. The output is checked against the cascade's (result and counts) once per
// text and list before it is timed. Also what the batch tool gives it of a long list: the lines after
// the list's head over the head's result.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/RewriteCorpus.h"
#include "cli/LinePieceRewrite.h"
#include "rewrite/LineCascade.h"
#include "rewrite/Rewrite.h"

using namespace kotobane;

namespace {

constexpr std::size_t kMB = 1 << 20;
constexpr std::size_t kPiece = 256 * 1024;

const std::string& Text(std::size_t megabytes) {
    static std::map<std::size_t, std::string> texts;
    std::string& text = texts[megabytes];
    if (text.empty()) text = corpus::Template(megabytes * kMB);
    return text;
}

std::vector<std::string> Lines(std::int64_t pairs) {
    if (pairs == 0) return {};
    return corpus::PairLines(static_cast<std::size_t>(pairs));
}

struct Run {
    std::string result;
    std::vector<PairOutcome> pairs;
    std::vector<ChangedRange> changes;
};

void RunPieces(const LineCascade& cascade, const std::string& text, bool report, Run& run) {
    run.result.clear();
    run.result.reserve(text.size() + text.size() / 4);
    run.pairs.assign(cascade.PairCount(), {});
    run.changes.clear();
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = LinePieceEnd(text, from, kPiece);
        cascade.Rewrite(std::string_view(text).substr(from, end - from), run.result,
                        report ? &run.pairs : nullptr, report ? &run.changes : nullptr);
        from = end;
    }
}

// Once per text and list: the line cascade gives the cascade's result and counts.
void CheckOnce(std::size_t megabytes, std::int64_t pairs) {
    static std::map<std::pair<std::size_t, std::int64_t>, bool> checked;
    if (checked[{megabytes, pairs}]) return;
    checked[{megabytes, pairs}] = true;
    const std::string& text = Text(megabytes);
    const std::vector<std::string> lines = Lines(pairs);
    std::vector<std::size_t> counts;
    const std::string want = RewriteText(text, lines, &counts);
    const LineCascade cascade(lines);
    Run run;
    RunPieces(cascade, text, true, run);
    bool same = run.result == want && cascade.Applies();
    for (std::size_t i = 0; same && i < counts.size(); ++i) same = run.pairs[i].count == counts[i];
    if (same) return;
    std::fprintf(stderr, "LineCascadeBench: %zu MB with %lld pairs differs from the cascade\n", megabytes,
                 static_cast<long long>(pairs));
    std::abort();
}

void BM_Cascade(benchmark::State& state) {
    const std::string& text = Text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> lines = Lines(state.range(1));
    for (auto _ : state) {
        std::string out = RewriteText(text, lines);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void LineCascadeCase(benchmark::State& state, bool report) {
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    CheckOnce(megabytes, state.range(1));
    const std::string& text = Text(megabytes);
    const LineCascade cascade(Lines(state.range(1)));
    Run run;
    RunPieces(cascade, text, report, run);  // the output's pages touched before the timing
    for (auto _ : state) {
        RunPieces(cascade, text, report, run);
        benchmark::DoNotOptimize(run.result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LineCascade(benchmark::State& state) {
    LineCascadeCase(state, false);
}

void BM_LineCascadeReport(benchmark::State& state) {
    LineCascadeCase(state, true);
}

void Cases(benchmark::internal::Benchmark* b) {
    for (const std::int64_t megabytes : {16, 64})
        for (const std::int64_t pairs : {0, 100, 1000, 10000}) b->Args({megabytes, pairs});
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

void CascadeCases(benchmark::internal::Benchmark* b) {
    for (const std::int64_t pairs : {0, 100, 1000, 10000}) b->Args({16, pairs});
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);
}

// The lines after LineHead of the generator's list, over the 64 MB template rewritten by the head.
void BM_LineCascadeTail(benchmark::State& state) {
    const std::vector<std::string> lines = Lines(state.range(0));
    const auto head = static_cast<std::ptrdiff_t>(LineHead(lines, TextEncoding::Cp932));
    const std::string text = RewriteText(Text(64), {lines.begin(), lines.begin() + head});
    const std::vector<std::string> tail(lines.begin() + head, lines.end());
    std::vector<std::size_t> counts;
    const std::string want = RewriteText(text, tail, &counts);
    const LineCascade cascade(tail);
    Run run;
    RunPieces(cascade, text, true, run);
    bool same = run.result == want;
    for (std::size_t i = 0; same && i < counts.size(); ++i) same = run.pairs[i].count == counts[i];
    if (!same) {
        std::fprintf(stderr, "LineCascadeBench: the tail of %lld pairs differs from the cascade\n",
                     static_cast<long long>(state.range(0)));
        std::abort();
    }
    for (auto _ : state) {
        RunPieces(cascade, text, false, run);
        benchmark::DoNotOptimize(run.result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A glossary of 10,000 terms whose targets share long first bytes by thousands ("{$field12",
// "{$field123", ...), over CP932 lines of about 100 bytes that each hold two of them.
void BM_LineCascadeGlossary(benchmark::State& state) {
    static const std::string text = [] {
        const std::string line = corpus::Sjis(
            u"東京タワーの高さは333メートルです。kotobane {$field42} ｶﾀｶﾅ <p class=\"x\">旧用語7</p>\r\n");
        std::string all;
        while (all.size() < 16 * kMB) all += line;
        return all;
    }();
    const std::vector<std::string> lines = corpus::GlossaryLines(10000);
    const LineCascade cascade(lines);
    Run run;
    RunPieces(cascade, text, true, run);
    if (run.result != RewriteText(text, lines)) {
        std::fprintf(stderr, "LineCascadeBench: the glossary differs from the cascade\n");
        std::abort();
    }
    for (auto _ : state) {
        RunPieces(cascade, text, true, run);
        benchmark::DoNotOptimize(run.result.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Cascade)->Apply(CascadeCases);
BENCHMARK(BM_LineCascadeGlossary)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LineCascadeTail)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LineCascade)->Apply(Cases);
BENCHMARK(BM_LineCascadeReport)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
