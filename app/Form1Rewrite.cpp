// The rewrite on a worker: the window's part of it. The controls are read once, the job runs on its own
// thread while a local event loop keeps the window painting, and the commands that would change the
// rewrite's text, pairs or output wait until it is done. A bar at the foot of the window shows the
// progress of a rewrite that takes longer than a moment, with a Cancel button.

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <utility>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/ValueListEditor.h"
#include "rewrite/LinePieces.h"
#include "settings/QtText.h"
#include "textutil/Exception.h"

namespace kotobane {

void TForm1::CreateRewriteBar() {
    RewriteBar = new QToolBar(this);
    RewriteBar->setObjectName(QStringLiteral("RewriteBar"));
    RewriteBar->setMovable(false);
    RewriteBar->setFloatable(false);
    addToolBar(Qt::BottomToolBarArea, RewriteBar);
    lbRewriteState = new QLabel(RewriteBar);
    lbRewriteState->setObjectName(QStringLiteral("lbRewriteState"));
    lbRewriteState->setContentsMargins(4, 0, 8, 0);
    RewriteBar->addWidget(lbRewriteState);
    RewriteProgress = new QProgressBar(RewriteBar);
    RewriteProgress->setObjectName(QStringLiteral("RewriteProgress"));
    RewriteProgress->setRange(0, 1000);
    RewriteProgress->setTextVisible(true);
    RewriteProgress->setMaximumWidth(320);
    RewriteBar->addWidget(RewriteProgress);
    btCancelRewrite = new QPushButton(QStringFromUnicode(u"キャンセル"), RewriteBar);
    btCancelRewrite->setObjectName(QStringLiteral("btCancelRewrite"));
    btCancelRewrite->setToolTip(QStringFromUnicode(u"書換を中止します (Esc)"));
    btCancelRewrite->setShortcut(QKeySequence(Qt::Key_Escape));
    RewriteBar->addWidget(btCancelRewrite);
    connect(btCancelRewrite, &QPushButton::clicked, this, &TForm1::CancelRewrite);
    RewriteBar->hide();
}

void TForm1::WatchPairsForNotes() {
    FNotesTimer = new QTimer(this);
    FNotesTimer->setSingleShot(true);
    connect(FNotesTimer, &QTimer::timeout, this, [this] {
        if (RewriteRunning()) return;  // the rewrite finds them itself
        if (ValueListEditor1->Strings().size() < kLinePiecePairs) return;
        std::vector<std::string> lines;
        try {
            lines = PairLinesForText();
        } catch (const Exception&) {  // a pair the text's encoding cannot hold: the rewrite says so
            return;
        }
        PrepareRowNotes(lines, TextEncodingOfBefore());
    });
    QAbstractItemModel* model = ValueListEditor1->model();
    const auto changed = [this] { FNotesTimer->start(kNotesDelayMs); };
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
}

void TForm1::CancelRewrite() {
    if (!FRewriteJob) return;
    FRewriteJob->Cancel();
    if (lbRewriteState != nullptr) lbRewriteState->setText(QStringFromUnicode(u"書換を中止しています..."));
    if (btCancelRewrite != nullptr) btCancelRewrite->setEnabled(false);
}

void TForm1::LockForRewrite(bool lock) {
    if (!lock) {
        for (auto& [object, enabled] : FRewriteLocked) {
            if (auto* action = qobject_cast<QAction*>(object)) action->setEnabled(enabled);
            if (auto* widget = qobject_cast<QWidget*>(object)) widget->setEnabled(enabled);
        }
        FRewriteLocked.clear();
        setAcceptDrops(true);
        if (FFocusBeforeRewrite) FFocusBeforeRewrite->setFocus();
        FFocusBeforeRewrite = nullptr;
        return;
    }
    FFocusBeforeRewrite = focusWidget();
    // Another rewrite, the file and pair-list commands, reopening in the other encoding and the tag
    // listing would change what the
    // rewrite read or what it is about to write; the grid and the editors are kept from edits.
    for (QAction* action : {tbRewrite, tbNewFile, tbOpenFile, tbSearchRewriteTags, tbGetColor, tbOpenPairFile,
                            acReopenInOtherEncoding}) {
        FRewriteLocked.emplace_back(action, action->isEnabled());
        action->setEnabled(false);
    }
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ValueListEditor1, edBeforeRewrite, edAfterRewrite, RecentPairMenu}) {
        FRewriteLocked.emplace_back(widget, widget->isEnabled());
        widget->setEnabled(false);
    }
    // A file dropped meanwhile would be opened into the before-editor.
    setAcceptDrops(false);
}

std::optional<RewriteOutcome> TForm1::RunRewrite(std::string text, std::vector<std::string> pairLines,
                                                 TextEncoding encoding, std::optional<OutcomeView>* view) {
    if (RewriteBar == nullptr) CreateRewriteBar();
    FRewriteJob =
        std::make_unique<TRewriteJob>(std::move(text), std::move(pairLines), encoding, FRewriteWork);
    FRewriteJob->MakeView(view != nullptr);
    LockForRewrite(true);

    // The bar shows only for a rewrite that takes longer than a moment; then it follows the progress.
    lbRewriteState->setText(QStringFromUnicode(u"書き換えています..."));
    RewriteProgress->setValue(0);
    btCancelRewrite->setEnabled(true);
    QTimer showBar;
    showBar.setSingleShot(true);
    connect(&showBar, &QTimer::timeout, this, [this] {
        RewriteProgress->setValue(FRewriteJob->Permille());
        RewriteBar->show();
    });
    QTimer followProgress;
    connect(&followProgress, &QTimer::timeout, this, [this] {
        if (RewriteBar->isVisible()) RewriteProgress->setValue(FRewriteJob->Permille());
    });

    std::optional<RewriteOutcome> outcome;
    std::exception_ptr error;
    try {
        FRewriteJob->Start();
        showBar.start(kRewriteBarDelayMs);
        followProgress.start(100);
        FRewriteJob->Wait();
        outcome = FRewriteJob->TakeOutcome();
        if (outcome && view != nullptr) *view = FRewriteJob->TakeView();
    } catch (...) {
        error = std::current_exception();
    }
    showBar.stop();
    followProgress.stop();
    RewriteBar->hide();
    FRewriteJob.reset();
    LockForRewrite(false);
    if (std::exchange(FCloseAfterRewrite, false)) {
        // The close that came meanwhile cancelled the rewrite; it goes on now, as it would have.
        close();
        return std::nullopt;
    }
    if (error) std::rethrow_exception(error);
    return outcome;
}

}  // namespace kotobane
