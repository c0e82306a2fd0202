// The editors' everyday commands: the find bar (Ctrl+F, F3), go to line (Ctrl+G) and the right-click
// menu with the editing commands. The search is rewrite/FindText, matching as the rewrite does.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <algorithm>
#include <climits>
#include <functional>

#include "app/Form1.h"
#include "qtplatform/Editor.h"
#include "qtplatform/MessageBoxes.h"
#include "rewrite/FindText.h"
#include "settings/QtText.h"

namespace kotobane {

// Builds the find bar, docked at the bottom and hidden until needed. Adds the window's editing
// shortcuts and an Esc action scoped to the bar. Replaces the right-click menu of both editors'
// viewports. edBeforeRewrite and edAfterRewrite must already exist, since the loop at the end
// dereferences them.
void TForm1::CreateEditingCommands() {
    FindBar = new QToolBar(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindBar->setMovable(false);
    FindBar->setFloatable(false);
    addToolBar(Qt::BottomToolBarArea, FindBar);
    FindBar->addWidget(new QLabel(QStringFromUnicode(u"検索: "), FindBar));
    edFindText = new QLineEdit(FindBar);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setToolTip(
        QStringFromUnicode(u"探す文字列（大文字と小文字は区別しません） Enter・F3: 次を検索 Esc: 閉じる"));
    FindBar->addWidget(edFindText);
    lbFindState = new QLabel(FindBar);
    lbFindState->setObjectName(QStringLiteral("lbFindState"));
    FindBar->addWidget(lbFindState);
    FindBar->hide();

    // Each action is added to the window with WindowShortcut, so its key works whichever child has
    // focus. Its tooltip carries the key, e.g. "検索 (Ctrl+F)". Its handler runs through RunGuarded.
    const auto command = [this](const char* name, std::u16string_view text, const QKeySequence& key,
                                std::function<void()> run) {
        auto* action = new QAction(QStringFromUnicode(text), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(QStringFromUnicode(text) + QStringLiteral(" (") +
                           key.toString(QKeySequence::PortableText) + QLatin1Char(')'));
        addAction(action);
        connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
        return action;
    };
    acFind = command("acFind", u"検索", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { acFindClick(); });
    acFindNext = command("acFindNext", u"次を検索", QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    acGoToLine = command("acGoToLine", u"指定行へ移動", QKeySequence(Qt::CTRL | Qt::Key_G),
                         [this] { acGoToLineClick(); });
    acNextChange = command("acNextChange", u"次の変更箇所へ移動", QKeySequence(Qt::Key_F8),
                           [this] { GoToChange(true); });
    acPreviousChange = command("acPreviousChange", u"前の変更箇所へ移動",
                               QKeySequence(Qt::SHIFT | Qt::Key_F8), [this] { GoToChange(false); });

    // Enter in the find field does what F3 does.
    connect(edFindText, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { FindNext(); }); });
    auto* close = new QAction(FindBar);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // WidgetWithChildrenShortcut limits Esc to focus inside the bar, such as in edFindText, so Esc
    // pressed in an editor is not taken by this action.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FindBar->addAction(close);
    connect(close, &QAction::triggered, this, [this] {
        FindBar->hide();
        // Focus returns to the editor of the current tab, not necessarily the one searched before.
        ActiveEditor()->setFocus();
    });

    for (TEditor* editor : {edBeforeRewrite, edAfterRewrite}) {
        // The viewport reports a position relative to itself, which is mapped to screen
        // coordinates before the menu pops up.
        editor->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor->viewport(), &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint& at) {
                    ShowEditorMenu(editor, editor->viewport()->mapToGlobal(at));
                });
    }
}

TEditor* TForm1::ActiveEditor() const {
    // Every page other than tsAfterRewrite counts as the before-text's page.
    return PageControl1->currentWidget() == tsAfterRewrite ? edAfterRewrite : edBeforeRewrite;
}

// The previous search text stays in the field unless a one-line selection replaces it. selectAll
// lets typing overwrite it at once.
void TForm1::acFindClick() {
    FindBar->show();
    lbFindState->clear();
    TEditor* editor = ActiveEditor();
    // A selection of one line is what the user looks for.
    if (editor->HasSelection()) {
        const std::string selected = editor->SelectedText();
        // A selection with a line break leaves the field as it was, since the field holds one
        // line. The selected bytes are turned into characters from the editor's own encoding.
        if (selected.find_first_of("\r\n") == std::string::npos)
            edFindText->setText(QStringFromUnicode(ToUnicode(selected, editor->Encoding())));
    }
    edFindText->setFocus();
    edFindText->selectAll();
}

bool TForm1::FindNext() {
    // F3 with the bar closed opens it as Ctrl+F does. It searches at once only when the field then
    // holds text, for example from a selection; otherwise it returns false and leaves the user
    // typing.
    if (FindBar->isHidden()) {
        acFindClick();
        if (edFindText->text().isEmpty()) return false;
    }
    TEditor* editor = ActiveEditor();
    // The text looked for in the editor's encoding; a character CP932 cannot hold is in no CP932 text.
    const TextEncoding encoding = editor->Encoding();
    const QString wanted = edFindText->text();
    QStringList lost;
    // For a CP932 editor, characters with no CP932 form go into lost. The search is then skipped
    // and reported as not found.
    const std::string target =
        encoding == TextEncoding::Cp932
            ? Cp932FromOutsideText(wanted, &lost)
            : FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(wanted.utf16()),
                                              static_cast<std::size_t>(wanted.size())),
                          encoding);
    bool wrapped = false;
    // The search starts at the selection's end, so a repeated F3 moves past the match it just
    // selected. wrapped is set when the search went on from the start of the text.
    const std::size_t at = lost.isEmpty() ? FindIgnoringCase(editor->GetText(), target,
                                                             editor->SelectionEnd(), &wrapped, encoding)
                                          : std::string::npos;
    if (at == std::string::npos) {
        lbFindState->setText(QStringFromUnicode(u" 見つかりません"));
        return false;
    }
    lbFindState->setText(wrapped ? QStringFromUnicode(u" 先頭から検索しました") : QString());
    // Offsets are bytes of the editor's text, so the match spans target.size() bytes in its
    // encoding.
    editor->SetSelection(at, at + target.size());
    return true;
}

void TForm1::GoToLine(int line) {
    TEditor* editor = ActiveEditor();
    // An empty text counts as one line. The wanted line is clamped into 1..lines and made 0-based.
    // For example, 0 or -5 goes to index 0, and 500 in a 120-line text goes to index 119.
    const std::size_t lines = std::max<std::size_t>(1, editor->LineCount());
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, line)), lines) - 1;
    editor->SetCaretPosition(editor->LineStart(index));
    editor->setFocus();
}

void TForm1::acGoToLineClick() {
    TEditor* editor = ActiveEditor();
    // QInputDialog::getInt takes int, so the count is capped at INT_MAX.
    const int lines =
        static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(1, editor->LineCount()), INT_MAX));
    // LineOf is 0-based, and the dialog shows lines from 1.
    const int current = static_cast<int>(editor->LineOf(editor->CaretPosition())) + 1;
    bool ok = false;
    const int line = QInputDialog::getInt(
        this, QStringFromUnicode(u"指定行へ移動"),
        QStringFromUnicode(u"行番号（1～") + QString::number(lines) + QStringFromUnicode(u"）:"),
        std::min(current, lines), 1, lines, 1, &ok);
    // ok is false when the dialog was cancelled, and then the caret stays put.
    if (ok) GoToLine(line);
}

bool TForm1::GoToChange(bool next) {
    // Change marks are only on the after-rewrite editor, so its tab is shown first.
    PageControl1->setCurrentWidget(tsAfterRewrite);
    edAfterRewrite->setFocus();
    return next ? edAfterRewrite->GoToNextChange() : edAfterRewrite->GoToPreviousChange();
}

void TForm1::ShowEditorMenu(TEditor* editor, const QPoint& globalPos) {
    // The previous menu is deleted only when the next one is built. WA_DeleteOnClose is off, so
    // the menu and its actions outlive the popup until then.
    delete EditorMenu;
    EditorMenu = new QMenu(this);
    EditorMenu->setObjectName(QStringLiteral("EditorMenu"));
    EditorMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    // The key after the tab is only shown as the item's shortcut text; it sets no shortcut. Each
    // item's enabled state is taken when the menu opens.
    const auto add = [this](std::u16string_view text, const char* key, bool enabled, auto&& run) {
        QAction* action =
            EditorMenu->addAction(QStringFromUnicode(text) + QLatin1Char('\t') + QString::fromLatin1(key));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [run] { RunGuarded(run); });
        return action;
    };
    const bool selection = editor->HasSelection();
    add(u"元に戻す(&U)", "Ctrl+Z", editor->CanUndo(), [editor] { editor->Undo(); });
    add(u"やり直し(&R)", "Ctrl+Y", editor->CanRedo(), [editor] { editor->Redo(); });
    EditorMenu->addSeparator();
    add(u"切り取り(&T)", "Ctrl+X", selection, [editor] { editor->Cut(); });
    add(u"コピー(&C)", "Ctrl+C", selection, [editor] { editor->Copy(); });
    // Paste is offered only while the clipboard holds text at the moment of the right-click.
    add(u"貼り付け(&P)", "Ctrl+V", !QGuiApplication::clipboard()->text().isEmpty(),
        [editor] { editor->Paste(); });
    // Delete replaces the selection with empty text.
    add(u"削除(&D)", "Del", selection, [editor] { editor->InsertText({}); });
    EditorMenu->addSeparator();
    add(u"すべて選択(&A)", "Ctrl+A", true, [editor] { editor->SelectAll(); });
    EditorMenu->addSeparator();
    add(u"検索(&F)", "Ctrl+F", true, [this, editor] {
        // acFindClick and acGoToLineClick act on ActiveEditor, so the clicked editor's tab is made
        // current first.
        PageControl1->setCurrentWidget(editor == edAfterRewrite ? tsAfterRewrite : TabSheet1);
        acFindClick();
    });
    add(u"指定行へ移動(&G)", "Ctrl+G", true, [this, editor] {
        PageControl1->setCurrentWidget(editor == edAfterRewrite ? tsAfterRewrite : TabSheet1);
        acGoToLineClick();
    });
    // The change commands appear only in the after-rewrite editor's menu, and are enabled only
    // when it holds change marks.
    if (editor == edAfterRewrite) {
        const bool changes = !editor->ChangeMarks().empty();
        add(u"次の変更箇所へ移動(&N)", "F8", changes, [this] { GoToChange(true); });
        add(u"前の変更箇所へ移動(&V)", "Shift+F8", changes, [this] { GoToChange(false); });
    }
    EditorMenu->popup(globalPos);
}

}  // namespace kotobane
