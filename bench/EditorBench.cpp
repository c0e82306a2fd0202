// The editor with a large CP932 text. Run with QT_QPA_PLATFORM=offscreen. Besides the times, the
// counters report the process's resident memory after each step and its peak, in MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qtplatform/Editor.h"
#include "qtplatform/HtmlFountain.h"
#include "textutil/CodePage.h"

namespace {

// 64 MB, or the number of MB in KOTOBANE_BENCH_MB.
std::size_t TextBytes() {
    const char* mb = std::getenv("KOTOBANE_BENCH_MB");
    return (mb ? std::strtoul(mb, nullptr, 10) : 64u) << 20;
}

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// HTML-like lines of mixed ASCII and Japanese, about 70 bytes each.
const std::string& LargeText() {
    static const std::string text = [] {
        const std::u16string japanese = u"日本語のテキストを書き換える";
        const std::string wide = Cp932FromUnicode(japanese);
        std::string t;
        t.reserve(TextBytes() + 128);
        for (int n = 0; t.size() < TextBytes(); ++n) {
            t += "<p class=\"row\">";
            t += wide;
            t += " {$Name} " + std::to_string(n) + " http://example.jp/</p>\r\n";
        }
        return t;
    }();
    return text;
}

void BM_SetText(benchmark::State& state) {
    const std::string& text = LargeText();
    const double before = ResidentMb();
    for (auto _ : state) {
        TEditor editor;
        editor.SetText(text);
        state.PauseTiming();
        state.counters["doc_MB"] = ResidentMb() - before;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["text_MB"] = text.size() / 1048576.0;
    state.counters["peak_MB"] = PeakMb();
}

void BM_GetText(benchmark::State& state) {
    const std::string& text = LargeText();
    TEditor editor;
    editor.SetText(text);
    for (auto _ : state) {
        std::string back = editor.GetText();
        benchmark::DoNotOptimize(back.data());
        if (back != text) state.SkipWithError("text changed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["peak_MB"] = PeakMb();
}

void BM_PaintTopThenEnd(benchmark::State& state) {
    const std::string& text = LargeText();
    THTMLFountain fountain;
    for (auto _ : state) {
        state.PauseTiming();
        TEditor editor;
        editor.SetFountain(&fountain);
        editor.resize(800, 600);
        editor.SetText(text);
        state.ResumeTiming();
        state.counters["loaded_MB"] = ResidentMb();
        editor.grab();  // colours the first page
        editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
        editor.grab();  // the lexer states of every line up to the last page, then its colours
        state.counters["painted_MB"] = ResidentMb();
    }
    state.counters["peak_MB"] = PeakMb();
}

// Typing in the middle of the large text, one key at a time with the paint that follows it; every
// tenth key is Return, which adds a line.
void BM_TypeInTheMiddle(benchmark::State& state) {
    const std::string& text = LargeText();
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(800, 600);
    editor.SetText(text);
    editor.SetTopRow(editor.RowCount() / 2);
    editor.SetCaretPosition(editor.LineStart(static_cast<std::size_t>(editor.TopRow()) + 3));
    editor.grab();
    int n = 0;
    for (auto _ : state) {
        const bool enter = ++n % 10 == 0;
        QKeyEvent key(QEvent::KeyPress, enter ? Qt::Key_Return : Qt::Key_A, Qt::NoModifier,
                      enter ? QStringLiteral("\r") : QStringLiteral("a"));
        QApplication::sendEvent(&editor, &key);
        editor.grab();
    }
    state.counters["lines"] = static_cast<double>(editor.LineCount());
    state.counters["peak_MB"] = PeakMb();
}

}  // namespace

BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintTopThenEnd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TypeInTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
