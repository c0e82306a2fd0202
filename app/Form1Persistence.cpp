// The main window's persistence: the settings store created with the window,
// the saved layout brought back before the window is first shown, and the
// layout written whenever the window is asked to close. Kept between runs: the
// window's normal rectangle and the pair grid's width; nothing else.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QSessionManager>

#include "app/Form1.h"
#include "app/FormPos.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/ZTIniFile.h"

namespace {

// Qt lays a window out only when it first shows it, while the grid's width is read and written before
// that: the window's layout is applied now and every control is told its size, parents first, as the
// first show would do.
void LayOutBeforeShow(QWidget* window) {
    if (window->layout()) window->layout()->activate();
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->testAttribute(Qt::WA_PendingResizeEvent)) continue;
        control->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resize(control->size(), QSize());
        QCoreApplication::sendEvent(control, &resize);
    }
}

}  // namespace

void TForm1::CreateSettingsStore() {
    FIniFile = std::make_unique<TZTIniFile>();
    // Logging off or shutting down writes the layout as a close does.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        bool canClose = true;
        FormCloseQuery(canClose);
    });
}

void TForm1::RestoreSettings() {
    LayOutBeforeShow(this);
    // 1. The grid's width is restored by loading, so it is registered first.
    FIniFile->StockComponent(ValueListEditor1, "width", skPlain, "");
    // 2. The settings file, when there is one.
    FIniFile->LoadFromFile();
    // 3. The window's bounds; numbers missing from the entry keep the designed
    // ones.
    ReadFormPos(*FIniFile, this, false);
    // 4. The key column at half the grid's width; the value column takes the
    // rest.
    ValueListEditor1->SetDefaultColWidth(ValueListEditor1->Width() / 2);
    // The recent pair files, offered by the pair-list commands; the pairs themselves are not kept.
    RestoreRecentPairFiles();
}

void TForm1::FormCloseQuery(bool& canClose) {
    WriteFormPos(*FIniFile, this);
    StoreRecentPairFiles();
    // A file that cannot be written is not reported: the window closes all the
    // same.
    FIniFile->SaveToFile();
    canClose = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
