#include "app/Application.h"

#include <QApplication>
#include <cfenv>

#include "app/Form1.h"
#include "app/QtTranslations.h"
#include "qtplatform/MessageBoxes.h"
#include "textutil/CodePage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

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

int RunKotobane(int argc, char** argv) {
    // 1. The floating-point unit.
    SetFloatingPointControl();
    // 2. The application object.
    QApplication application(argc, argv);
    LoadQtTranslations(application);
    // 3. The application title: the caption of the About box and of the exception box. It is kept
    //    apart from Qt's display name, which Qt would append to every window caption.
    SetApplicationTitle(Cp932FromUnicode(u"テキスト書換ツール Kotobane"));
    InstallScrambleErrorBox();
    // 4. The main window; its creation handler runs inside its constructor.
    TForm1 form;
    // 5. The saved layout, before the window is first shown.
    form.RestoreSettings();
    // 6. The message loop shows the window and runs until it has closed.
    form.show();
    const int exitCode = QApplication::exec();
    // 7. Leaving here destroys the window, which runs its destruction handler.
    return exitCode;
}
