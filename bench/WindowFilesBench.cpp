// Drives the main window through Open, Rewrite and Save of one file and prints, for each step, the
// time it took and the peak resident memory while it ran (Linux: /proc/self/status, the peak reset
// before each step through /proc/self/clear_refs).
//
//   window-files-bench <file> <saved copy>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/FileDialogs.h"
#include "qtplatform/MessageBoxes.h"
#include "qtplatform/ValueListEditor.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 when unknown.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

template <class Step>
void Measure(const char* name, double fileMb, Step&& step) {
    Settle();
    ResetPeak();
    const long before = StatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    step();
    Settle();  // the window lays out and paints what the step left
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const long peak = StatusKb("VmHWM");
    std::printf("%-8s %8.2f s   peak %7.1f MB   rss after %7.1f MB   peak/file %5.2f   before %7.1f MB\n",
                name, seconds, peak / 1024.0, StatusKb("VmRSS") / 1024.0, peak / 1024.0 / fileMb,
                before / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-files-bench <file> <saved copy>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string input = QFile::encodeName(QString::fromLocal8Bit(argv[1])).toStdString();
    const std::string output = QFile::encodeName(QString::fromLocal8Bit(argv[2])).toStdString();
    const double fileMb =
        static_cast<double>(QFileInfo(QString::fromLocal8Bit(argv[1])).size()) / (1024.0 * 1024.0);

    // Every question is answered Yes, every other box closed with OK.
    SetMessageBoxHook([](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::YesRole) button->click();
        if (box.isVisible()) box.done(-1);
    });

    TForm1 form;
    form.show();
    Settle();
    std::printf("file     %8.1f MB   window alone %7.1f MB\n", fileMb, StatusKb("VmRSS") / 1024.0);

    Measure("open", fileMb, [&] { form.OpenTextFile(input); });
    form.ValueListEditor1->SetStrings({Cp932FromUnicode(u"東京=大阪"), "kotobane=KOTOBANE", "{$name}=Name"});
    Measure("rewrite", fileMb, [&] { form.tbRewrite->trigger(); });
    form.SaveDialog1->SetFileName(output);
    Measure("save", fileMb, [&] { form.tbSaveFile->trigger(); });

    // Where the time and memory go: the editor's text out, the rewrite pass, the editor's text in.
    std::printf("-- parts of the steps\n");
    std::string text;
    std::string rewritten;
    Measure("gettext", fileMb, [&] { text = form.edBeforeRewrite->GetText(); });
    Measure("pass", fileMb, [&] { rewritten = TForm1::RewriteText(text, form.ValueListEditor1->Strings()); });
    text.clear();
    text.shrink_to_fit();
    form.edAfterRewrite->SetText({});
    Measure("clear", fileMb, [] {});
    Measure("settext", fileMb, [&] { form.edAfterRewrite->SetText(rewritten); });
    return 0;
}
