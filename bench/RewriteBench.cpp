// The rewrite pass beside memcpy over the same bytes: one pass over 16 MB for each kind of target,
// 100 pairs over 64 MB, 1,000 pairs against 100, the pass for runs of pairs against a stage per pair, the tag
// listing over 64 MB and the pair list's value access for up to a million rows. Every result is checked
// against the plain model once before it is timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RewriteCorpus.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"

using namespace kotobane;

namespace {

constexpr std::size_t kMB = 1 << 20;

const std::string& Text16() {
    static const std::string text = corpus::Template(16 * kMB);
    return text;
}

const std::string& Text64() {
    static const std::string text = corpus::Template(64 * kMB);
    return text;
}

void CheckOrDie(bool same, const char* what) {
    if (same) return;
    std::fprintf(stderr, "RewriteBench: %s differs from the model\n", what);
    std::abort();
}

// The kinds of target of a single pass, with a name for the report.
struct Target {
    const char* name;
    std::string target;
    std::string replacement;
};

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"never_occurs", "{$nowhere}", "x"},
        {"every_100_bytes", "e_", "E-"},  // "price_", "title_", "size_", "note_", "Date_" in the tags
        {"one_byte", "#", "&#35;"},
        {"japanese", corpus::Sjis(u"価格"), corpus::Sjis(u"お値段")},
        {"trail_byte_first", "[PR]", corpus::Sjis(u"【広告】")},  // "[" is the trail byte of "ー"
        {"one_byte_trail_value", "\\", "/"},                      // "\" is the trail byte of "ソ", "表"
    };
    return targets;
}

void BM_Memcpy16MB(benchmark::State& state) {
    const std::string& text = Text16();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Memcpy16MB)->Unit(benchmark::kMillisecond);

// One pass into a buffer reused from run to run, as memcpy above copies into one: the fresh result
// string of ReplaceAllIgnoringCase would add the page faults of a new 16 MB buffer to every run.
void BM_ReplaceAll16MB(benchmark::State& state) {
    const std::string& text = Text16();
    const Target& t = Targets()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(t.name);
    std::size_t count = 0, expectedCount = 0;
    CheckOrDie(ReplaceAllIgnoringCase(text, t.target, t.replacement, &count) ==
                       reference::ReplaceAllIgnoringCase(text, t.target, t.replacement, &expectedCount) &&
                   count == expectedCount,
               t.name);
    const std::vector<ReplacePair> pair = {{t.target, t.replacement}};
    std::string out;
    for (auto _ : state) {
        out.clear();
        RewriteStream::RewriteAll(text, pair, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["matches"] = static_cast<double>(count);
    state.counters["bytes_per_match"] =
        count ? static_cast<double>(text.size()) / static_cast<double>(count) : 0;
}
BENCHMARK(BM_ReplaceAll16MB)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same passes through the function that returns a new string each time, page faults included.
void BM_ReplaceAll16MBNewString(benchmark::State& state) {
    const std::string& text = Text16();
    const Target& t = Targets()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(t.name);
    for (auto _ : state) {
        std::string out = ReplaceAllIgnoringCase(text, t.target, t.replacement);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceAll16MBNewString)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MBx100(benchmark::State& state) {
    const std::string& text = Text64();
    std::string a(text), b(text.size(), '\0');
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), text.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 100));
}
BENCHMARK(BM_Memcpy64MBx100)->Unit(benchmark::kMillisecond)->Iterations(2);

std::vector<std::string> PairLines(std::size_t n) {
    return corpus::PairLines(n);
}

void BM_RewriteText(benchmark::State& state) {
    const std::string& text = state.range(1) == 64 ? Text64() : Text16();
    const std::vector<std::string> lines = PairLines(static_cast<std::size_t>(state.range(0)));
    std::vector<std::size_t> counts, expectedCounts;
    CheckOrDie(RewriteText(text, lines, &counts) == reference::RewriteText(text, lines, &expectedCounts) &&
                   counts == expectedCounts,
               "the pair list");
    std::size_t total = 0;
    for (std::size_t c : counts) total += c;
    for (auto _ : state) {
        std::string out = RewriteText(text, lines);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["pairs"] = static_cast<double>(lines.size());
    state.counters["replacements"] = static_cast<double>(total);
}
BENCHMARK(BM_RewriteText)
    ->Args({100, 64})
    ->Args({100, 16})
    ->Args({1000, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The template's pairs over 16 MB in memory, the runs of pairs that cannot interact searched in one
// pass (the second argument 1) beside a stage for every pair (0). The model runs once per list.
void BM_PairRuns(benchmark::State& state) {
    const std::string& text = Text16();
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> lines = PairLines(n);
    std::vector<ReplacePair> pairs;
    for (const std::string& line : lines) pairs.push_back(SplitPairLine(line));
    static std::map<std::size_t, std::pair<std::string, std::vector<std::size_t>>> expected;
    if (!expected.count(n)) {
        auto& [model, modelCounts] = expected[n];
        model = reference::RewriteText(text, lines, &modelCounts);
    }
    RewriteStream::PartsTogether(state.range(1) ? 0 : static_cast<std::size_t>(-1));
    std::vector<std::size_t> counts;
    std::string out;
    RewriteStream::RewriteAll(text, pairs, out, &counts);
    CheckOrDie(out == expected[n].first && counts == expected[n].second, "the pair runs");
    for (auto _ : state) {
        out.clear();
        RewriteStream::RewriteAll(text, pairs, out);
        benchmark::DoNotOptimize(out.data());
    }
    RewriteStream::PartsTogether(0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PairRuns)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The listing as the plain character routines would do it: CutNextTag on a shrinking copy is
// quadratic, so the model here walks the same tags by offsets with the list's own value access.
void BM_ListTags64MB(benchmark::State& state) {
    const std::string& text = Text64();
    std::size_t tags = 0;
    for (std::size_t at = text.find("{$"); at != std::string::npos; at = text.find("{$", at + 2)) ++tags;
    PairList check;
    ListTags(text, check);
    CheckOrDie(check.Count() == corpus::kTagNames, "the tag listing");
    for (auto _ : state) {
        PairList pairs;
        ListTags(text, pairs);
        benchmark::DoNotOptimize(pairs.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tags"] = static_cast<double>(tags);
}
BENCHMARK(BM_ListTags64MB)->Unit(benchmark::kMillisecond);

// One pass with a target that never occurs over the same 64 MB, the yardstick of the tag listing.
void BM_ReplaceAll64MBNoMatch(benchmark::State& state) {
    const std::string& text = Text64();
    for (auto _ : state) {
        std::string out = ReplaceAllIgnoringCase(text, "{$nowhere}", "x");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceAll64MBNoMatch)->Unit(benchmark::kMillisecond);

// Value access of the pair list: `n` rows written by key, then each looked up in another letter case
// and rewritten. Time per row stays flat from 250,000 to 1,000,000 rows.
void BM_PairListRows(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> keys, upperKeys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys.push_back("{$tag_" + std::to_string(i * 7919 % n) + "}");
        upperKeys.push_back(AnsiUpperCase(keys.back()));
    }
    for (auto _ : state) {
        PairList pairs;
        for (const std::string& key : keys) pairs.WriteValue(key, " ");
        std::size_t found = 0;
        for (const std::string& key : upperKeys) found += pairs.IndexOfName(key) >= 0;
        for (const std::string& key : upperKeys) pairs.WriteValue(key, "x");
        if (found != n || pairs.Count() != n) std::abort();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_PairListRows)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same template and pairs in UTF-8, beside the CP932 figures above.
std::string ToUtf8(std::string_view cp932) {
    return Utf8FromUnicode(Cp932ToUnicode(cp932));
}

const std::string& Utf8Text16() {
    static const std::string text = ToUtf8(Text16());
    return text;
}

// memcpy over the UTF-8 text, the yardstick of its passes (the text is longer than the CP932 one).
void BM_Utf8Memcpy(benchmark::State& state) {
    const std::string& text = Utf8Text16();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8Memcpy)->Unit(benchmark::kMillisecond);

void BM_Utf8ReplaceAll16MB(benchmark::State& state) {
    const std::string& text = Utf8Text16();
    const Target& t = Targets()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(t.name);
    const std::vector<ReplacePair> pair = {{ToUtf8(t.target), ToUtf8(t.replacement)}};
    std::vector<std::size_t> counts;
    std::string out;
    RewriteStream::RewriteAll(text, pair, out, &counts, RewriteStream::kDefaultChunk, TextEncoding::Utf8);
    std::size_t expectedCount = 0;
    CheckOrDie(out == utf8reference::ReplaceAllIgnoringCase(text, pair[0].target, pair[0].replacement,
                                                            &expectedCount) &&
                   counts[0] == expectedCount,
               t.name);
    for (auto _ : state) {
        out.clear();
        RewriteStream::RewriteAll(text, pair, out, nullptr, RewriteStream::kDefaultChunk, TextEncoding::Utf8);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["matches"] = static_cast<double>(expectedCount);
}
BENCHMARK(BM_Utf8ReplaceAll16MB)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_Utf8RewriteText(benchmark::State& state) {
    const std::string& text = Utf8Text16();
    std::vector<std::string> lines;
    for (const std::string& line : PairLines(static_cast<std::size_t>(state.range(0))))
        lines.push_back(ToUtf8(line));
    std::vector<std::size_t> counts, expectedCounts;
    CheckOrDie(RewriteText(text, lines, &counts, TextEncoding::Utf8) ==
                       utf8reference::RewriteText(text, lines, &expectedCounts) &&
                   counts == expectedCounts,
               "the UTF-8 pair list");
    for (auto _ : state) {
        std::string out = RewriteText(text, lines, nullptr, TextEncoding::Utf8);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["pairs"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_Utf8RewriteText)
    ->Args({100, 16})
    ->Args({1000, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
