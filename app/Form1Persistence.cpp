// The main window's persistence: the settings store created with the window,
// the saved layout brought back before the window is first shown, and the
// layout written whenever the window closes. Kept between runs: the
// window's normal rectangle and the pair grid's width; nothing else.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QSessionManager>
#include <QSplitter>
#include <QTabWidget>
#include <optional>

#include "app/Form1.h"
#include "app/FormPos.h"
#include "qtplatform/ValueListEditor.h"
#include "settings/WorkArea.h"
#include "settings/ZTIniFile.h"

namespace kotobane {

namespace {

// Tells a control the size it was given while hidden, as showing it would.
void SendPendingResize(QWidget* control) {
    if (!control->testAttribute(Qt::WA_PendingResizeEvent)) return;
    control->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent resize(control->size(), QSize());
    QCoreApplication::sendEvent(control, &resize);
}

// Qt lays a window out only when it first shows it, while the grid's width is read and written before
// that: the window's layout is applied now and every control is told its size, parents first, as the
// first show would do. The window's own resize lays it out again after its bounds have changed.
void LayOutBeforeShow(QWidget* window) {
    SendPendingResize(window);
    if (window->layout()) window->layout()->activate();
    for (QWidget* control : window->findChildren<QWidget*>()) SendPendingResize(control);
}

// The pair grid's width as the settings file keeps it. Loading only notes the number: it is given to
// the grid once the window's bounds are restored, and then only within the room the window has for it,
// so that a damaged number cannot push the pages out of the window (and be written back at close).
class TStoredListWidth : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    TStoredListWidth(TValueListEditor* grid, QObject* parent) : QObject(parent), FGrid(grid) {}
    int Width() const { return FGrid->Width(); }
    void SetWidth(int width) { FRestored = width; }
    const std::optional<int>& Restored() const { return FRestored; }

private:
    TValueListEditor* FGrid;
    std::optional<int> FRestored;
};

}  // namespace

void TForm1::CreateSettingsStore() {
    FIniFile = std::make_unique<TZTIniFile>();
    // Logging off or shutting down writes the layout as a close does.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { CommitSessionData(); });
}

void TForm1::RestoreSettings() {
    LayOutBeforeShow(this);
    // 1. The grid's width is restored by loading, so it is registered first,
    // under the grid's record.
    auto* listWidth = new TStoredListWidth(ValueListEditor1, this);
    FIniFile->StockComponent(listWidth, "width", skPlain, "ValueListEditor1.width");
    // 2. The settings file, when there is one.
    FIniFile->LoadFromFile();
    // 3. The window's bounds, kept on the screen; numbers missing from the
    // entry keep the designed ones.
    ReadFormPos(*FIniFile, this, false);
    if (listWidth->Restored()) {
        LayOutBeforeShow(this);
        const int reserved = Splitter1->handleWidth() + PageControl1->minimumSizeHint().width();
        ValueListEditor1->SetWidth(PaneWidthWithin(*listWidth->Restored(), Splitter1->width(), reserved));
    }
    // 4. The key column at half the grid's width; the value column takes the
    // rest.
    ValueListEditor1->SetDefaultColWidth(ValueListEditor1->Width() / 2);
    // The recent pair files, offered by the pair-list commands; the pairs themselves are not kept.
    RestoreRecentPairFiles();
}

void TForm1::FormCloseQuery() {
    WriteFormPos(*FIniFile, this);
    StoreRecentPairFiles();
    // A file that cannot be written is not reported: the window closes all the
    // same.
    FIniFile->SaveToFile();
}

void TForm1::CommitSessionData() {
    FSessionEnding = true;
    FormCloseQuery();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (RewriteRunning()) {
        // The rewrite stops first; the close is done again once it has (RunRewrite).
        FCloseAfterRewrite = true;
        CancelRewrite();
        event->ignore();
        return;
    }
    // A changed pair list may keep the window open (and nothing is written then); a close at the end
    // of the session or while the program quits never waits on a question.
    const bool ending = FSessionEnding || qGuiApp->isSavingSession() || QCoreApplication::closingDown();
    if (!ending && !AskToSavePairList()) {
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

}  // namespace kotobane

#include "Form1Persistence.moc"
