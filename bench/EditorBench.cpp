// The editor with a large CP932 text. Run with QT_QPA_PLATFORM=offscreen. Besides the times, the
// counters report the process's resident memory after each step and its peak, in MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qtplatform/Editor.h"
#include "qtplatform/HtmlFountain.h"
#include "textutil/CodePage.h"

using namespace kotobane;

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

// A minified HTML page of 10 MB (or KOTOBANE_BENCH_LINE_MB) on one line: tags, attributes, web
// addresses, Japanese text, character references and placeholders, with no line break anywhere.
const std::string& LongLine() {
    static const std::string text = [] {
        const char* mb = std::getenv("KOTOBANE_BENCH_LINE_MB");
        const std::size_t bytes = (mb ? std::strtoul(mb, nullptr, 10) : 10u) << 20;
        const std::string wide = Cp932FromUnicode(u"日本語のテキスト");
        std::string t;
        t.reserve(bytes + 256);
        for (int n = 0; t.size() < bytes; ++n) {
            t += "<div class=\"item\"><a href=\"http://example.jp/p/" + std::to_string(n) + "\">" + wide +
                 " {$Name}</a><span style=\"color:red\">&amp; x" + std::to_string(n % 97) + "</span></div>";
        }
        return t;
    }();
    return text;
}

void SendKey(TEditor& editor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&editor, &press);
}

void BM_LongLineOpen(benchmark::State& state) {
    const std::string& text = LongLine();
    THTMLFountain fountain;
    for (auto _ : state) {
        state.PauseTiming();
        TEditor editor;
        editor.SetFountain(&fountain);
        editor.resize(800, 600);
        state.ResumeTiming();
        editor.SetText(text);
    }
    state.counters["text_MB"] = text.size() / 1048576.0;
}

void BM_LongLineFirstPaint(benchmark::State& state) {
    const std::string& text = LongLine();
    THTMLFountain fountain;
    for (auto _ : state) {
        state.PauseTiming();
        TEditor editor;
        editor.SetFountain(&fountain);
        editor.resize(800, 600);
        editor.SetText(text);
        state.ResumeTiming();
        editor.grab();
    }
}

// End, then Home, each with the paint that follows it; state.range(0) 1 times End, 0 times Home.
void BM_LongLineHomeEnd(benchmark::State& state) {
    const bool toEnd = state.range(0) == 1;
    const std::string& text = LongLine();
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(800, 600);
    editor.SetText(text);
    editor.grab();
    for (auto _ : state) {
        state.PauseTiming();
        SendKey(editor, toEnd ? Qt::Key_Home : Qt::Key_End);
        editor.grab();
        state.ResumeTiming();
        SendKey(editor, toEnd ? Qt::Key_End : Qt::Key_Home);
        editor.grab();
    }
    state.counters["caret"] = static_cast<double>(editor.CaretPosition());
}

// The same with word wrap on at 80 columns: the line's 130,000-odd rows.
void BM_LongLineWrappedEnd(benchmark::State& state) {
    const std::string& text = LongLine();
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(800, 600);
    editor.SetWrapByte(80);
    editor.SetWordWrap(true);
    editor.SetText(text);
    editor.grab();
    for (auto _ : state) {
        state.PauseTiming();
        SendKey(editor, Qt::Key_Home, Qt::ControlModifier);
        editor.grab();
        state.ResumeTiming();
        SendKey(editor, Qt::Key_End, Qt::ControlModifier);
        editor.grab();
    }
    state.counters["rows"] = editor.RowCount();
}

// Counts the pixels the editor's viewport is asked to paint.
class PaintCounter : public QObject {
public:
    long long Pixels = 0;
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            Pixels += static_cast<long long>(r.width()) * r.height();
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The shown editor with the caret blinking at the end of the long line, left alone for three seconds:
// the process's CPU time in that span, and the pixels painted per blink.
void BM_LongLineIdle(benchmark::State& state) {
    const std::string& text = LongLine();
    THTMLFountain fountain;
    TEditor editor;
    editor.SetFountain(&fountain);
    editor.resize(800, 600);
    editor.SetText(text);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    SendKey(editor, Qt::Key_End);
    // Opening and the idle-time work done: the line's state known, then a second more.
    QElapsedTimer waited;
    waited.start();
    while (editor.KnownStateLines() < editor.LineCount() && waited.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    PaintCounter counter;
    editor.viewport()->installEventFilter(&counter);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        cpu = ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000 / 3;
    state.counters["paints"] = counter.Paints;
    state.counters["px_per_paint"] =
        counter.Paints ? static_cast<double>(counter.Pixels) / counter.Paints : 0;
}

}  // namespace

BENCHMARK(BM_LongLineOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongLineFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongLineHomeEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongLineWrappedEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongLineIdle)->Unit(benchmark::kMillisecond)->Iterations(1);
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
