// The editor's keyboard and input-method input: the editing commands by their key sequences, the keys
// as a table of actions, typed and composed text, and the automatic indent.

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"
#include "qtplatform/MessageBoxes.h"
#include "settings/QtText.h"

namespace kotobane {

namespace {

constexpr int kUnindentSearchLines = 1000;
constexpr char kIdeographicSpace[] = "\x81\x40";

// Indent characters: space, tab and the ideographic space; their byte lengths.
std::size_t IndentCharAt(std::string_view line, std::size_t pos) {
    if (pos >= line.size()) return 0;
    if (line[pos] == ' ' || line[pos] == '\t') return 1;
    if (line.substr(pos, 2) == kIdeographicSpace) return 2;
    return 0;
}

std::size_t IndentLength(std::string_view line) {
    std::size_t n = 0;
    while (std::size_t length = IndentCharAt(line, n)) n += length;
    return n;
}

// Display columns of an indent: a tab runs to the next multiple of the tab width, an ideographic space
// takes two columns.
int IndentColumns(std::string_view indent) {
    int columns = 0;
    for (char c : indent) {
        if (c == '\t') {
            columns = (columns / TEditor::kTabWidth + 1) * TEditor::kTabWidth;
        } else {
            columns += 1;  // a space, or one of the ideographic space's two bytes
        }
    }
    return columns;
}

// The editing commands by their standard key sequences, tried in this order.
struct CommandKey {
    QKeySequence::StandardKey Key;
    void (*Run)(TEditor& editor);
};
const CommandKey kCommandKeys[] = {
    {QKeySequence::Copy, [](TEditor& e) { e.Copy(); }},
    {QKeySequence::Cut, [](TEditor& e) { e.Cut(); }},
    {QKeySequence::Paste, [](TEditor& e) { e.Paste(); }},
    {QKeySequence::Undo, [](TEditor& e) { e.Undo(); }},
    {QKeySequence::Redo, [](TEditor& e) { e.Redo(); }},
    {QKeySequence::SelectAll, [](TEditor& e) { e.SelectAll(); }},
};

const CommandKey* CommandKeyOf(const QKeyEvent* event) {
    for (const CommandKey& command : kCommandKeys)
        if (event->matches(command.Key)) return &command;
    return nullptr;
}

// Ctrl+Y redoes too; so does Ctrl+Shift+Z where the platform's redo is another key.
bool IsControlY(const QKeyEvent* event) {
    return event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier;
}
bool IsControlShiftZ(const QKeyEvent* event) {
    return event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

// The caret keys: the move without and with Control; Control with the up and down arrows scrolls the
// text by a row instead (ControlScroll).
struct CaretKeyMove {
    int Key;
    TCaretMove Move;
    TCaretMove ControlMove;
    int ControlScroll;
};
constexpr CaretKeyMove kCaretKeys[] = {
    {Qt::Key_Left, TCaretMove::Left, TCaretMove::WordLeft, 0},
    {Qt::Key_Right, TCaretMove::Right, TCaretMove::WordRight, 0},
    {Qt::Key_Up, TCaretMove::Up, TCaretMove::Up, -1},
    {Qt::Key_Down, TCaretMove::Down, TCaretMove::Down, 1},
    {Qt::Key_Home, TCaretMove::RowStart, TCaretMove::TextStart, 0},
    {Qt::Key_End, TCaretMove::RowEnd, TCaretMove::TextEnd, 0},
    {Qt::Key_PageUp, TCaretMove::PageUp, TCaretMove::PageUp, 0},
    {Qt::Key_PageDown, TCaretMove::PageDown, TCaretMove::PageDown, 0},
};

}  // namespace

// --- Keys ---

bool TEditor::HandleEditKey(QKeyEvent* event) {
    if (const CommandKey* command = CommandKeyOf(event)) {
        command->Run(*this);
        return true;
    }
    if (IsControlY(event) || IsControlShiftZ(event)) {
        Redo();
        return true;
    }
    // The other keys, each with its action; false passes the key on.
    using KeyAction = bool (TEditor::*)(QKeyEvent*);
    static constexpr struct {
        int Key;
        KeyAction Action;
    } kKeys[] = {
        {Qt::Key_Left, &TEditor::CaretKey},
        {Qt::Key_Right, &TEditor::CaretKey},
        {Qt::Key_Up, &TEditor::CaretKey},
        {Qt::Key_Down, &TEditor::CaretKey},
        {Qt::Key_Home, &TEditor::CaretKey},
        {Qt::Key_End, &TEditor::CaretKey},
        {Qt::Key_PageUp, &TEditor::CaretKey},
        {Qt::Key_PageDown, &TEditor::CaretKey},
        {Qt::Key_Return, &TEditor::ReturnKey},
        {Qt::Key_Enter, &TEditor::ReturnKey},
        {Qt::Key_Backspace, &TEditor::BackspaceKey},
        {Qt::Key_Delete, &TEditor::DeleteKey},
        {Qt::Key_Tab, &TEditor::TabKey},
        {Qt::Key_Insert, &TEditor::InsertKey},
    };
    for (const auto& key : kKeys)
        if (key.Key == event->key()) return (this->*key.Action)(event);
    // Typed text: printable characters without Control or Alt.
    const QString text = event->text();
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (text.isEmpty() || control || (event->modifiers() & Qt::AltModifier)) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    if (const std::optional<std::string> bytes = EditorTypedBytes(text, Encoding())) TypeText(*bytes);
    return true;
}

bool TEditor::CaretKey(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const auto key = std::find_if(std::begin(kCaretKeys), std::end(kCaretKeys),
                                  [&](const CaretKeyMove& k) { return k.Key == event->key(); });
    if (control && key->ControlScroll != 0) {
        verticalScrollBar()->setValue(TopRow() + key->ControlScroll);
    } else {
        MoveCaret(control ? key->ControlMove : key->Move, shift);
    }
    return true;
}

bool TEditor::ReturnKey(QKeyEvent* event) {
    if ((event->modifiers() & Qt::ControlModifier) || (event->modifiers() & Qt::AltModifier)) return false;
    IndentNewLine();  // Shift+Return too
    return true;
}

bool TEditor::BackspaceKey(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (!HasSelection() && FCaretBeyond > 0 && !control) {
        MoveCaret(TCaretMove::Left);  // beyond the line's end there is nothing to delete
    } else if (HasSelection()) {
        InsertText({});
    } else if (control) {
        const std::size_t caret = FCaret;
        MoveCaret(TCaretMove::WordLeft);
        const std::size_t from = FCaret;
        FCaret = FAnchor = caret;
        EditRange(from, caret, {});
    } else if (event->modifiers() != Qt::NoModifier || !UnindentBackspace()) {
        EditRange(FBuffer.PreviousCharStart(FCaret), FCaret, {});
    }
    return true;
}

bool TEditor::DeleteKey(QKeyEvent*) {
    if (HasSelection()) {
        InsertText({});
    } else if (FCaretBeyond > 0) {
        // The next line comes up to where the caret stands.
        if (FBuffer.NextCharStart(FCaret) != FCaret)
            EditRange(FCaret, FBuffer.NextCharStart(FCaret), std::string(FCaretBeyond, ' '));
    } else {
        EditRange(FCaret, FBuffer.NextCharStart(FCaret), {});
    }
    return true;
}

bool TEditor::TabKey(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) return false;
    TypeText("\t");
    return true;
}

bool TEditor::InsertKey(QKeyEvent* event) {
    if (event->modifiers() & Qt::ShiftModifier) Paste();
    return true;
}

void TEditor::keyPressEvent(QKeyEvent* event) {
    if (HandleEditKey(event)) {
        event->accept();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool TEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Tab is typed into the text rather than moving the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys go to the editor before any shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool typed = !key->text().isEmpty() && key->text()[0].isPrint() && mods == Qt::NoModifier;
        if (typed || CommandKeyOf(key) || IsControlY(key) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Delete || key->key() == Qt::Key_Home || key->key() == Qt::Key_End) {
            event->accept();
            return true;
        }
    }
    // The scroll area takes its own resize for laying out its parts; resizeEvent sees the viewport's.
    const bool done = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Resize) {
        UpdateMargins();
        if (OnResize) OnResize(*this);
    }
    return done;
}

// --- Automatic indent ---

void TEditor::IndentNewLine() {
    const std::size_t at = SelectionStart();
    const std::size_t line = FBuffer.LineOf(at);
    const std::string_view text = FBuffer.Line(line);
    const std::size_t column = at - FBuffer.LineStart(line);
    const std::string indent(text.substr(0, std::min(IndentLength(text), column)));
    InsertText("\r\n" + indent);
}

bool TEditor::UnindentBackspace() {
    if (HasSelection()) return false;
    const std::size_t line = FBuffer.LineOf(FCaret);
    const std::string_view text = FBuffer.Line(line);
    const std::size_t column = FCaret - FBuffer.LineStart(line);
    if (column == 0 || IndentLength(text) < column) return false;
    const int current = IndentColumns(text.substr(0, column));
    // Back to the indent of the nearest line above that is indented less.
    int target = 0;
    for (std::size_t above = line, searched = 0; above > 0 && searched < kUnindentSearchLines; ++searched) {
        --above;
        const std::string_view other = FBuffer.Line(above);
        const std::size_t indent = IndentLength(other);
        if (indent == other.size()) continue;  // blank lines say nothing about indents
        const int columns = IndentColumns(other.substr(0, indent));
        if (columns < current) {
            target = columns;
            break;
        }
    }
    // The indent's character starts before the caret; keep the longest run that is not wider than the
    // target, at least one character shorter than now.
    std::vector<std::size_t> starts;
    for (std::size_t p = 0; p < column; p += IndentCharAt(text, p)) starts.push_back(p);
    std::size_t k = starts.size() - 1;
    while (k > 0 && IndentColumns(text.substr(0, starts[k])) > target) --k;
    const std::size_t keep = starts[k];
    const int pad = target - IndentColumns(text.substr(0, keep));
    EditRange(FBuffer.LineStart(line) + keep, FCaret,
              std::string(static_cast<std::size_t>(std::max(0, pad)), ' '));
    return true;
}

// --- The input method ---

void TEditor::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        if (const std::optional<std::string> bytes = EditorTypedBytes(commit, Encoding())) TypeText(*bytes);
    }
    FPreedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return QRect(CurrentCaretRect().translated(viewport()->geometry().topLeft()));
        case Qt::ImFont:
            return font();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImSurroundingText:
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: {
            // The caret's line, or of a long line the characters within a few thousand bytes of the caret.
            const std::size_t line = FBuffer.LineOf(FCaret);
            const std::size_t start = FBuffer.LineStart(line);
            const std::size_t size = FBuffer.Line(line).size();
            std::size_t from = 0, to = size;
            if (size >= kLongLineBytes) {
                const std::size_t caret = FCaret - start;
                from =
                    FBuffer.CharStartAtOrBefore(start + caret - std::min(caret, kLongLineBytes / 2)) - start;
                to = std::min(size, caret + kLongLineBytes / 2);
            }
            const EditorLineLayout part = LayoutPart(line, from, to, 0, false, EditorDeadline::max());
            if (query == Qt::ImSurroundingText) return QStringFromUnits(part.Text);
            const std::size_t pos = query == Qt::ImCursorPosition ? FCaret : FAnchor;
            const std::size_t clamped = std::clamp(pos, start + from, start + to);
            return static_cast<int>(part.UnitOfByte(clamped - start));
        }
        case Qt::ImCurrentSelection:
            return QStringFromEditorBytes(SelectedText(), Encoding());
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace kotobane
