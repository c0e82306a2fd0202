#include "app/Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cfenv>
#include <iostream>

#include "app/Form1.h"
#include "app/QtTranslations.h"
#include "kotobane/Version.h"
#include "qtplatform/MessageBoxes.h"
#include "textutil/CodePage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace kotobane {

void SetFloatingPointControl() {
#if defined(__x86_64__) || defined(__i386__)
    // x87: all six exceptions masked, 64-bit precision, round to nearest.
    const unsigned short control = 0x133F;
    asm volatile("fldcw %0" : : "m"(control));
    // SSE: all six exceptions masked, round to nearest, denormals kept.
    _mm_setcsr(0x1F80);
#else
    std::fesetround(FE_TONEAREST);
    std::fedisableexcept(FE_ALL_EXCEPT);
#endif
}

namespace {

constexpr const char* kWindowUsage =
    "Usage: kotobane [FILE]\n"
    "\n"
    "Opens the window of the text rewriting tool; with FILE, opens that text file in it as the Open\n"
    "command does.\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n";

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string>& arguments) {
    WindowArguments result;
    std::vector<std::string> files;
    bool endOfOptions = false;
    for (const std::string& arg : arguments) {
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && arg == "--version") {
            result.Version = true;
        } else if (!endOfOptions && (arg == "-h" || arg == "--help")) {
            result.Help = true;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            if (result.Error.empty()) result.Error = "unknown option " + arg;
        } else {
            files.push_back(arg);
        }
    }
    if (result.Error.empty() && files.size() > 1) result.Error = "only one file can be opened";
    if (result.Error.empty() && !files.empty() && files.front().empty()) result.Error = "empty file name";
    if (result.Error.empty() && !files.empty()) result.File = files.front();
    return result;
}

void OpenStartFile(TForm1& form, const std::string& name) {
    // A name relative to the folder the program was started in, made whole as the open dialog gives it.
    const std::string path =
        QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(name))).absoluteFilePath())
            .toStdString();
    RunGuarded([&form, &path] { form.OpenTextFile(path); });
}

int RunKotobane(int argc, char** argv) {
    // The version and the usage are printed before anything else, without a display.
    const WindowArguments early = ParseWindowArguments(ArgumentsOf(argc, argv));
    if (early.Version || early.Help) {
        std::cout << (early.Version ? "kotobane " KOTOBANE_VERSION "\n" : kWindowUsage);
        return 0;
    }
    // 1. The floating-point unit.
    SetFloatingPointControl();
    // 2. The application object.
    QApplication application(argc, argv);
    LoadQtTranslations(application);
    // 3. The application title: the caption of the About box and of the exception box. It is kept
    //    apart from Qt's display name, which Qt would append to every window caption.
    SetApplicationTitle(Cp932FromUnicode(u"テキスト書換ツール Kotobane"));
    InstallScrambleErrorBox();
    // Qt has taken its own options out of the line; the rest is ours.
    const WindowArguments arguments = ParseWindowArguments(ArgumentsOf(argc, argv));
    if (!arguments.Error.empty()) {
        std::cerr << "kotobane: " << arguments.Error << "\nTry 'kotobane --help'.\n";
        return 2;
    }
    // 4. The main window; its creation handler runs inside its constructor.
    TForm1 form;
    // 5. The saved layout, before the window is first shown.
    form.RestoreSettings();
    // 6. The message loop shows the window and runs until it has closed.
    form.show();
    // A file named on the command line ("Open with" names one) opens once the window is up.
    if (!arguments.File.empty())
        QMetaObject::invokeMethod(
            &form, [&form, file = arguments.File] { OpenStartFile(form, file); }, Qt::QueuedConnection);
    const int exitCode = QApplication::exec();
    // 7. Leaving here destroys the window, which runs its destruction handler.
    return exitCode;
}

}  // namespace kotobane
