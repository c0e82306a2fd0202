// The window with a pair list of 10,000 rows: opening the pair file, repainting and scrolling the grid,
// editing a cell, and the rewrite of a large text by the list (through the toolbar command, and the
// worker's part and the window's part alone). Prints the time of each step.
//
//   window-pairs-bench [size of the text in MB, default 64] [rows, default 10000] [list]
//
// The list is `glossary` (the default: distinct targets that touch no other) or `generator`: the
// rewrite benchmark's list over its shop template, whose thousands of "{$extra_N}=x" rows interact
// with each other.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "app/RewriteJob.h"
#include "bench/RewriteCorpus.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/LineCascade.h"
#include "rewrite/LinePieces.h"
#include "rewrite/RewriteReport.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Runs a step `times` times and prints the time of one, and the processor time of all threads of
// the process in it (the machine may be busy with other work).
template <class Step>
void Measure(const char* name, int times, Step&& step) {
    Settle();
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    for (int i = 0; i < times; ++i) step(i);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / times;
    const double cpuMs = static_cast<double>(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / times;
    std::printf("%-28s %10.3f ms, cpu %10.3f ms%s\n", name, ms, cpuMs, times > 1 ? " each" : "");
    std::fflush(stdout);
}

// CP932 lines of about 100 bytes, some with a tag or a term of the list.
std::string Template(std::size_t bytes) {
    const std::string line = Cp932FromUnicode(
        u"東京タワーの高さは333メートルです。kotobane {$field42} ｶﾀｶﾅ <p class=\"x\">旧用語7</p>\r\n");
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    const std::string list = argc > 3 ? argv[3] : "glossary";
    if (list != "glossary" && list != "generator") {
        std::fprintf(stderr, "unknown list %s: glossary or generator\n", list.c_str());
        return 2;
    }
    const bool generator = list == "generator";
    SetMessageBoxHook([](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::YesRole) button->click();
        if (box.isVisible()) box.done(-1);
    });

    QTemporaryDir folder;
    const std::vector<std::string> lines = generator ? corpus::PairLines(static_cast<std::size_t>(rows))
                                                     : corpus::GlossaryLines(static_cast<std::size_t>(rows));
    const std::string pairFile =
        QFile::encodeName(folder.filePath(QStringLiteral("pairs.txt"))).toStdString();
    {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        QFile file(QString::fromStdString(pairFile));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0)
            return 1;
    }

    TForm1 form;
    form.show();
    Settle();
    TValueListEditor& grid = *form.ValueListEditor1;
    std::printf("pair list %d rows (%s), text %zu MB\n", rows, list.c_str(), mb);
    if (generator) {
        // Its word pairs repeat targets, which a pair file may not: the rows go into the grid directly.
        Measure("fill the grid", 1, [&](int) {
            grid.SetStrings(lines);
            grid.viewport()->repaint();
        });
    } else {
        Measure("open the pair file", 1, [&](int) {
            form.OpenPairFile(pairFile);
            grid.viewport()->repaint();
        });
    }
    if (grid.Strings().size() != lines.size()) return 1;
    Measure("repaint the grid", 50, [&](int) { grid.viewport()->repaint(); });
    QScrollBar* bar = grid.verticalScrollBar();
    Measure("scroll a page and repaint", 100, [&](int i) {
        bar->setValue((i * bar->pageStep()) % bar->maximum());
        grid.viewport()->repaint();
    });
    Measure("scroll to the end", 1, [&](int) {
        grid.scrollToBottom();
        grid.viewport()->repaint();
    });
    QAbstractItemModel& model = *grid.model();
    Measure("edit a value and repaint", 100, [&](int i) {
        const int row = rows - 1 - i;
        grid.setCurrentIndex(model.index(row, 1));
        model.setData(model.index(row, 1), QStringLiteral("edited%1").arg(i), Qt::EditRole);
        grid.viewport()->repaint();
    });
    Measure("edit a key and repaint", 100, [&](int i) {
        const int row = rows - 1 - i;
        grid.setCurrentIndex(model.index(row, 0));
        model.setData(model.index(row, 0), QStringLiteral("newkey%1").arg(i), Qt::EditRole);
        grid.viewport()->repaint();
    });
    Measure("insert and delete a row", 100, [&](int i) {
        grid.InsertRow(i * 10);
        grid.DeleteRow(i * 10);
    });

    std::string text = generator ? corpus::Template(mb * 1024 * 1024) : Template(mb * 1024 * 1024);
    const std::vector<std::string> pairs = grid.Strings();
    std::optional<RewriteOutcome> outcome;
    std::optional<OutcomeView> view;
    Measure("worker: rewrite with report", 1, [&](int) {
        TRewriteJob job(text, pairs, TextEncoding::Cp932);
        job.MakeView(true);  // as the window's rewrite does
        job.Start();
        job.Wait();
        outcome = job.TakeOutcome();
        if (outcome) view = job.TakeView();
    });
    if (!outcome || !view) return 1;
    std::printf("  result %zu bytes, %zu changed places, %zu tags left\n", view->text.Bytes.size(),
                outcome->changes.size(), outcome->leftoverTags.size());
    // The worker's parts: the rewrite with its counts and changed places, and the rows' interactions.
    Measure("  the rewrite alone", 1, [&](int) {
        const LineCascade cascade(pairs, TextEncoding::Cp932);
        RewriteOutcome alone;
        if (cascade.Applies()) RewriteInLinePieces(text, cascade, TextEncoding::Cp932, {}, alone);
    });
    Measure("  the rows' interactions", 1, [&](int) { (void)RowInteractionNotes(pairs); });
    // The window's part alone: the after-editor, its change marks and the grid's notes, then one paint.
    Measure("window: show the result", 1, [&](int) {
        form.ShowRewriteOutcome(std::move(*outcome), std::move(*view), pairs);
        form.edAfterRewrite->viewport()->repaint();
        grid.viewport()->repaint();
    });
    form.edAfterRewrite->SetText({});  // F5 starts from an empty after-editor, as the first rewrite does
    form.edBeforeRewrite->SetText(std::move(text));
    // The first rewrite by the list finds its rows' notes beside the rewrite; the next one takes them as
    // they were kept (as it does once the window has found them a moment after the list was loaded).
    ForgetRowNotes();
    Measure("window: F5 to the result", 1, [&](int) { form.tbRewrite->trigger(); });
    form.edAfterRewrite->SetText({});
    Measure("window: F5, the notes kept", 1, [&](int) { form.tbRewrite->trigger(); });
    return 0;
}
