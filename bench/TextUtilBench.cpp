// Throughput of the list's text forms and of the whole-file text at 1, 4, 16 and 64 MB: the time per
// byte should stay flat as the size grows (the fitted complexity is printed as O(N)).
//
// glibc maps every buffer above 32 MB freshly, so the 64 MB rows also pay the kernel's page zeroing,
// which on a busy machine can outweigh the work measured. For the algorithm alone run with
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=2147483647

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "textutil/FileIo.h"
#include "textutil/LightStr.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

// A settings-like CP932 text of about `bytes` bytes: lines of 8 to 70 bytes with double-byte
// characters, spaces and commas, every break CR LF. `shortLines` makes lines of 2 to 9 bytes.
const std::string& SampleText(std::size_t bytes, bool shortLines = false) {
    static std::map<std::pair<std::size_t, bool>, std::string> cache;
    std::string& text = cache[{bytes, shortLines}];
    if (!text.empty()) return text;
    text.reserve(bytes + 80);
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    static const char* const pieces[] = {"key",      "=",        "value",    " ", ",",
                                         "\x95\x5C", "\x82\xA0", "\x83\x5C", "42"};
    while (text.size() < bytes) {
        const std::size_t length = shortLines ? 2 + next() % 8 : 8 + next() % 63;
        const std::size_t start = text.size();
        while (text.size() - start < length) text += pieces[(next() >> 8) % 9];
        text += "\r\n";
    }
    return text;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void Finish(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetComplexityN(static_cast<std::int64_t>(bytes));
}

void BM_SetText(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)));
    TLightStrings list("=");
    for (auto _ : state) {
        list.SetText(text);
        benchmark::DoNotOptimize(list.Count());
    }
    Finish(state, text.size());
}

// Far more lines than the 28-byte estimate: the list grows by its 32-slot steps all the way.
void BM_SetTextShortLines(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)), true);
    TLightStrings list("=");
    for (auto _ : state) {
        list.SetText(text);
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["lines"] = list.Count();
    Finish(state, text.size());
}

void BM_GetText(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)));
    TLightStrings list("=");
    list.SetText(text);
    for (auto _ : state) benchmark::DoNotOptimize(list.GetText());
    Finish(state, text.size());
}

void BM_GetCommaText(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)));
    TLightStrings list("=");
    list.SetText(text);
    for (auto _ : state) benchmark::DoNotOptimize(list.GetCommaText());
    Finish(state, text.size());
}

void BM_LoadTextFile(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("kotobane-bench-load.txt");
    // Lone LFs, so that every break is rewritten.
    std::string lf = text;
    std::erase(lf, '\r');
    if (!WriteFileAtomically(path, lf)) state.SkipWithError("cannot write the sample file");
    for (auto _ : state) benchmark::DoNotOptimize(LoadTextFile(path));
    std::filesystem::remove(path);
    Finish(state, lf.size());
}

void BM_SaveTextFile(benchmark::State& state) {
    const std::string& text = SampleText(static_cast<std::size_t>(state.range(0)));
    const std::string path = TempPath("kotobane-bench-save.txt");
    for (auto _ : state)
        if (!SaveTextFile(path, text)) state.SkipWithError("cannot save");
    std::filesystem::remove(path);
    Finish(state, text.size());
}

constexpr std::int64_t MB = 1 << 20;

void Sizes(benchmark::internal::Benchmark* b, std::int64_t largest = 64 * MB) {
    b->RangeMultiplier(4)->Range(MB, largest)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_SetText)->Apply([](auto* b) { Sizes(b); });
BENCHMARK(BM_SetTextShortLines)->Apply([](auto* b) { Sizes(b, 16 * MB); });
BENCHMARK(BM_GetText)->Apply([](auto* b) { Sizes(b); });
BENCHMARK(BM_GetCommaText)->Apply([](auto* b) { Sizes(b); });
BENCHMARK(BM_LoadTextFile)->Apply([](auto* b) { Sizes(b); });
BENCHMARK(BM_SaveTextFile)->Apply([](auto* b) { Sizes(b); });

}  // namespace

BENCHMARK_MAIN();
