/*
 * Edits a list of "key=value" lines (CP932) as a two-column grid of keys and values. Model shows
 * the editor's PairList to the view and makes every change through its Set, Insert and Remove,
 * which send the signals the view needs; CellDelegate creates CellEditor line edits and paints
 * note badges. A committed cell goes from Model::setData to CommitCell and ApplyCell, then to
 * SetKey or SetValueAt and back into Model. FEditRow and FEditOriginal hold the row being edited
 * and its line before the first change, so that Escape (RevertRow) restores it and a new row left
 * empty is dropped. A refused key is shown after its editor closes, and the cell then opens again
 * with the refused text.
 */
#include "qtplatform/ValueListEditor.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <exception>

#include "qtplatform/MessageBoxes.h"
#include "rewrite/Rewrite.h"
#include "settings/QtText.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

namespace kotobane {

namespace {

std::string DuplicateKeyMessage(std::string_view key) {
    // The message is built in CP932: the key's bytes sit between two converted fixed parts.
    std::string message = Cp932FromUnicode(u"キー名 \"");
    message.append(key).append(Cp932FromUnicode(u"\" はすでに存在します"));
    return message;
}

bool IsEmptyLine(std::string_view line) {
    // "=" is the line InsertRow adds, so a row with neither key nor value counts as empty.
    return line.empty() || line == "=";
}

// The key must not hold "="; SetKey and SetValue refuse such keys before joining. For example, key
// "a" and value "b" give "a=b".
std::string JoinLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    return line;
}

}  // namespace

// The grid's rows over the editor's pair list. An empty list still shows one row, which holds no line
// until something is typed into it.
class TValueListEditor::Model : public QAbstractTableModel {
public:
    Model(TValueListEditor& owner, PairList& pairs)
        : QAbstractTableModel(&owner), FOwner(owner), FPairs(pairs) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        // With no pairs the model still reports one row, so the view always has a cell to edit;
        // data gives empty text for it, since its row is past the end of the list.
        return FPairs.Count() == 0 ? 1 : static_cast<int>(FPairs.Count());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole || role == Qt::FontRole) {
            // Foreground and font come from the row's note, and only an idle note greys and
            // italicises the row.
            const RowNote* note = FOwner.NoteOf(index.row());
            if (note == nullptr || !note->idle) return {};
            if (role == Qt::ForegroundRole) return FOwner.palette().color(QPalette::Disabled, QPalette::Text);
            QFont font = FOwner.font();
            font.setItalic(true);
            return font;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const auto row = static_cast<std::size_t>(index.row());
        // This also covers the one row shown for an empty list.
        if (!index.isValid() || row >= FPairs.Count()) return QString();
        // The target is the key column and the replacement the value column.
        const ReplacePair pair = SplitPairLine(FPairs.Lines()[row]);
        return QStringFromCp932(index.column() == 0 ? pair.target : pair.replacement);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringFromUnicode(u"置換対象語") : QStringFromUnicode(u"置換文字列");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        // false tells the view the value was refused; CommitCell has then already scheduled the
        // refusal box.
        return FOwner.CommitCell(index.row(), index.column(), Cp932FromQString(value.toString()));
    }

    // The edits of the list, each with the signals the view needs.
    void Set(std::size_t row, std::string line) {
        FPairs.SetLine(row, std::move(line));
        RowChanged(row);
    }
    void Insert(std::size_t row, std::string line) {
        // Filling the single row of an empty list leaves the row count at 1, so it is reported as
        // changed data, not as an inserted row.
        if (FPairs.Count() == 0) {
            FPairs.Insert(0, std::move(line));
            RowChanged(0);
            return;
        }
        beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
        FPairs.Insert(row, std::move(line));
        endInsertRows();
    }
    void Remove(std::size_t row) {
        // Removing the last pair leaves the empty row, so again the count stays at 1 and only the
        // data changes.
        if (FPairs.Count() == 1) {
            FPairs.Delete(0);
            RowChanged(0);
            return;
        }
        beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
        FPairs.Delete(row);
        endRemoveRows();
    }
    void WriteValue(std::string_view key, std::string_view value) {
        // An unknown key with a value is appended; an unknown key with an empty value changes
        // nothing; an empty value removes the key's line; any other value is rewritten in place.
        const std::ptrdiff_t row = FPairs.IndexOfName(key);
        if (row < 0) {
            if (!value.empty()) Insert(FPairs.Count(), JoinLine(key, value));
        } else if (value.empty()) {
            Remove(static_cast<std::size_t>(row));
        } else {
            FPairs.WriteValue(key, value);
            RowChanged(static_cast<std::size_t>(row));
        }
    }
    void Reset(const std::function<void(PairList&)>& edit) {
        // beginResetModel must always be matched by endResetModel, so an exception from edit ends
        // the reset before it goes on; the list keeps whatever edit had already done.
        beginResetModel();
        try {
            edit(FPairs);
        } catch (...) {
            endResetModel();
            throw;
        }
        endResetModel();
    }

private:
    void RowChanged(std::size_t row) {
        // Both columns of the row are reported, since one line holds both cells.
        emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), 1));
    }

    TValueListEditor& FOwner;
    PairList& FPairs;
};

// The editor of one cell. Text that comes from outside passes the code-page check first; Ctrl+Delete
// is left to the grid, which deletes the row.
class TValueListEditor::CellEditor : public QLineEdit {
public:
    explicit CellEditor(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

    // True while a question about the text is open; the focus it takes must not close the cell.
    bool Asking() const { return FAsking; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The keypad modifier is ignored, so the keypad's Delete counts the same.
        const auto mods = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            // Ignoring the event passes it on to the grid, whose keyPressEvent deletes the row.
            event->ignore();
            return;
        }
        // Both paste shortcuts go through PasteFrom, so the clipboard's text is checked before it
        // is inserted.
        if (event->matches(QKeySequence::Paste) ||
            (event->key() == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
            PasteFrom(QClipboard::Clipboard);
            event->accept();
            return;
        }
        const QString text = event->text();
        // Only typed text with characters CP932 cannot hold is asked about, and Ctrl or Alt
        // combinations pass on as shortcuts; the key is consumed even when the answer inserts
        // nothing.
        if (!text.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && Loses(text)) {
            if (const std::optional<std::string> bytes = Ask(text)) Insert(*bytes);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString commit = event->commitString();
        if (commit.isEmpty() || !Loses(commit)) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        const std::optional<std::string> bytes = Ask(commit);
        // A new event carries the same preedit text, attributes and replacement range with the
        // checked commit string, which is empty when the answer was No.
        QInputMethodEvent checked(event->preeditString(), event->attributes());
        checked.setCommitString(bytes ? QStringFromCp932(*bytes) : QString(), event->replacementStart(),
                                event->replacementLength());
        QLineEdit::inputMethodEvent(&checked);
        event->accept();
    }

    void dropEvent(QDropEvent* event) override {
        const QMimeData* data = event->mimeData();
        if (!data->hasText() || !Loses(data->text())) {
            QLineEdit::dropEvent(event);
            return;
        }
        const std::optional<std::string> bytes = Ask(data->text());
        if (!bytes) {
            event->ignore();
            return;
        }
        // A copy of the mime data with only the converted text goes to QLineEdit, and the
        // resulting action and acceptance are copied back, so the drag source learns the outcome.
        QMimeData kept;
        kept.setText(QStringFromCp932(*bytes));
        QDropEvent checked(event->position(), event->possibleActions(), &kept, event->buttons(),
                           event->modifiers());
        checked.setDropAction(event->dropAction());
        QLineEdit::dropEvent(&checked);
        event->setDropAction(checked.dropAction());
        event->setAccepted(checked.isAccepted());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The middle button pastes the selection where the window system has one.
        if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection() &&
            !isReadOnly() && rect().contains(event->position().toPoint())) {
            PasteFrom(QClipboard::Selection);
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        if (QAction* paste = PasteAction(*menu)) {
            // The standard Paste action loses QLineEdit's own paste and goes through PasteFrom, so
            // a menu paste gets the same check.
            paste->disconnect();
            connect(paste, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
        }
        // popup does not block, so the menu deletes itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    // The menu's Paste: named so by newer Qt versions; older ones show its shortcut after a tab.
    static QAction* PasteAction(const QMenu& menu) {
        if (auto* named = menu.findChild<QAction*>(QStringLiteral("edit-paste"))) return named;
        // For example, a Paste shortcut shown as Ctrl+V makes the action text end in a tab
        // followed by "Ctrl+V".
        const QString shortcut = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu.actions())
            if (action->text().endsWith(shortcut)) return action;
        return nullptr;
    }

    static bool Loses(const QString& text) {
        QStringList lost;
        // The converted bytes are thrown away; only the list of lost characters matters here.
        Cp932FromOutsideText(text, &lost);
        return !lost.isEmpty();
    }

    void PasteFrom(QClipboard::Mode mode) {
        const QString text = QApplication::clipboard()->text(mode);
        if (text.isEmpty()) return;
        // All pasted text goes through AcceptOutsideText, which shows a box only when characters
        // would be lost.
        if (const std::optional<std::string> bytes = Ask(text)) Insert(*bytes);
    }

    std::optional<std::string> Ask(const QString& text) {
        // FAsking stays set for the whole time the box is open, so the delegate's event filter
        // keeps this editor open when the box takes the focus.
        FAsking = true;
        std::optional<std::string> bytes = AcceptOutsideText(text);
        FAsking = false;
        // The question took the focus; the cell takes it back.
        setFocus(Qt::OtherFocusReason);
        return bytes;
    }

    void Insert(const std::string& bytes) {
        // Empty bytes with a selection still go in, which deletes the selection as a paste over it
        // would; with no selection there is nothing to do.
        if (!bytes.empty() || hasSelectedText()) insert(QStringFromCp932(bytes));
    }

    bool FAsking = false;
};

class TValueListEditor::CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return new CellEditor(parent);
    }

    // A value cell with a note keeps the note's badge at its right.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The delegate's parent is the editor it was created with, which the cast relies on.
        const auto* grid = static_cast<const TValueListEditor*>(parent());
        const RowNote* note = index.column() == 1 ? grid->NoteOf(index.row()) : nullptr;
        if (note == nullptr || note->badge.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int width =
            std::min(option.rect.width() / 2, option.fontMetrics.horizontalAdvance(note->badge) + 8);
        QStyleOptionViewItem rest(option);
        // The value is painted in what is left, so a long value is cut before the badge.
        rest.rect.setRight(option.rect.right() - width);
        QStyledItemDelegate::paint(painter, rest, index);
        const QRect area(option.rect.right() - width + 1, option.rect.top(), width, option.rect.height());
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected) painter->fillRect(area, option.palette.highlight());
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Disabled, QPalette::Text));
        // The badge is right-aligned with 4 pixels to spare at the edge.
        painter->drawText(area.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, note->badge);
        painter->restore();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // A cell that lost the focus to its own question stays open.
        if (event->type() == QEvent::FocusOut) {
            // Returning false without the base filter keeps the delegate from committing and
            // closing the editor on this focus-out.
            if (auto* cell = dynamic_cast<CellEditor*>(object); cell != nullptr && cell->Asking())
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The model takes FPairs by reference and is owned by the editor.
TValueListEditor::TValueListEditor(QWidget* parent) : QTableView(parent), FModel(new Model(*this, FPairs)) {
    setModel(FModel);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell edits it as well; the grid times that itself (mouseReleaseEvent), so
    // that keys typed in the meantime keep the editor they opened.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // The click edit fires once, a double-click interval after the release.
    FClickEdit.setSingleShot(true);
    connect(&FClickEdit, &QTimer::timeout, this, [this] { ClickEditTimeout(); });
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // Six pixels above the font's height gives each row a single line.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);  // compact rows, one line each
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    // The value column fills the rest at every width (FitValueColumn); a stretched last section would
    // stop shrinking at the header's default size and bring a scroll bar.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // Only a change of the key column refits the value column, so the value column's own
        // resize does not loop back here.
        if (section == 0) FitValueColumn();
    });
    horizontalHeader()->setHighlightSections(false);
    QPalette cream = palette();
    cream.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    setPalette(cream);
    // The first cell always exists, since an empty list still shows one row.
    setCurrentIndex(FModel->index(0, 0));
}

TValueListEditor::~TValueListEditor() = default;

void TValueListEditor::SetStrings(std::vector<std::string> lines) {
    // The remembered row no longer has a line to go back to once the list is replaced.
    FEditRow = -1;
    // The lines move into a new PairList inside a full model reset.
    FModel->Reset([&lines](PairList& pairs) { pairs = PairList(std::move(lines)); });
    setCurrentIndex(FModel->index(0, 0));
}

void TValueListEditor::EditPairs(const std::function<void(PairList&)>& edit) {
    // The current cell is kept across the edit, with its row clamped to the new last row: row 7
    // with three rows afterwards becomes row 2; rowCount is never below 1.
    const int row = Row();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    FEditRow = -1;
    const auto restoreCurrent = [this, row, column] {
        setCurrentIndex(FModel->index(std::min(row, FModel->rowCount() - 1), column));
    };
    try {
        FModel->Reset(edit);
    } catch (...) {
        restoreCurrent();
        throw;
    }
    restoreCurrent();
}

void TValueListEditor::SetValue(std::string_view key, std::string_view value) {
    // A "=" in a key would split the line in the wrong place, so it is refused with an Exception
    // before anything changes.
    if (FindDelimiter(key, 0, "=") != std::string_view::npos) throw Exception(KeyHoldsEqualsMessage());
    FModel->WriteValue(key, value);
}

int TValueListEditor::Row() const {
    const QModelIndex current = currentIndex();
    // Without a current cell, row 0 is used.
    return current.isValid() ? current.row() : 0;
}

std::string TValueListEditor::CurrentKey() const {
    const auto row = static_cast<std::size_t>(Row());
    // The empty row of an empty list has no key.
    return row < FPairs.Count() ? std::string(PairList::KeyOf(FPairs.Lines()[row])) : std::string();
}

int TValueListEditor::DefaultColWidth() const {
    return horizontalHeader()->sectionSize(0);
}

void TValueListEditor::SetDefaultColWidth(int width) {
    horizontalHeader()->resizeSection(0, width);
}

void TValueListEditor::SetWidth(int width) {
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    // Outside a two-pane splitter the widget is simply resized.
    if (splitter == nullptr || splitter->count() != 2) {
        resize(width, height());
        return;
    }
    QList<int> sizes = splitter->sizes();
    const int self = splitter->indexOf(this);
    // The two panes share their combined size: 300 and 500 with a width of 350 become 350 and 450;
    // the other pane never goes below 0.
    const int total = sizes[0] + sizes[1];
    sizes[self] = width;
    sizes[1 - self] = std::max(total - width, 0);
    splitter->setSizes(sizes);
}

void TValueListEditor::SetKey(int row, std::string_view key) {
    if (FindDelimiter(key, 0, "=") != std::string_view::npos) throw Exception(KeyHoldsEqualsMessage());
    // An empty key may appear in many rows; a non-empty one is refused when another row already
    // holds it, while typing the same key into its own row passes.
    if (!key.empty()) {
        const std::ptrdiff_t other = FPairs.IndexOfName(key);
        if (other >= 0 && other != row) throw Exception(DuplicateKeyMessage(key));
    }
    const auto at = static_cast<std::size_t>(row);
    if (at >= FPairs.Count()) {
        // A row past the end, the empty list's single row, appends a line with an empty value.
        FModel->Insert(FPairs.Count(), JoinLine(key, ""));
    } else {
        // The row's value is kept and only its key is replaced.
        FModel->Set(at, JoinLine(key, SplitPairLine(FPairs.Lines()[at]).replacement));
    }
}

void TValueListEditor::SetValueAt(int row, std::string_view value) {
    const auto at = static_cast<std::size_t>(row);
    if (at >= FPairs.Count()) {
        // Typing a value first gives a line with an empty key.
        FModel->Insert(FPairs.Count(), JoinLine("", value));
    } else {
        FModel->Set(at, JoinLine(SplitPairLine(FPairs.Lines()[at]).target, value));
    }
}

void TValueListEditor::InsertRow(int row) {
    // The position is clamped to the end of the list, and "=" is the empty line that IsEmptyLine
    // recognises.
    FModel->Insert(std::min(static_cast<std::size_t>(row), FPairs.Count()), "=");
}

void TValueListEditor::DeleteRow(int row) {
    // The empty list's single row has no line, so deleting it does nothing.
    if (static_cast<std::size_t>(row) < FPairs.Count()) FModel->Remove(static_cast<std::size_t>(row));
}

void TValueListEditor::PostEdit() {
    // Outside editing there is nothing to write.
    if (state() != QAbstractItemView::EditingState) return;
    const QModelIndex at = currentIndex();
    QWidget* editor = indexWidget(at);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    const std::string text = Cp932FromQString(line->text());
    // ApplyCell may throw for a refused key, leaving the editor open and handing the exception to
    // the caller.
    ApplyCell(at.row(), at.column(), text);
    // NoHint closes without the revert hint, so this editor's closeEditor keeps the row as
    // written.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TValueListEditor::ApplyCell(int row, int column, const std::string& text) {
    // Nothing typed into the row of an empty list leaves the list empty.
    if (text.empty() && static_cast<std::size_t>(row) >= FPairs.Count()) return;
    // The original line is remembered before the change so that Escape can restore it.
    RememberRow(row);
    if (column == 0) {
        SetKey(row, text);
    } else {
        SetValueAt(row, text);
    }
}

void TValueListEditor::DropEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    // The editor closes without writing, and what was typed is lost.
    if (QWidget* editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TValueListEditor::CommitCell(int row, int column, const std::string& text) {
    try {
        // Called from Model::setData when the view commits a cell.
        ApplyCell(row, column, text);
        return true;
    } catch (const std::exception&) {  // a refused key (Exception), or memory
        // std::current_exception is taken inside the catch block, so the exception can be rethrown
        // later from the timer.
        RefuseCell(std::current_exception(), row, column, QStringFromCp932(text));
        return false;
    }
}

void TValueListEditor::RefuseCell(std::exception_ptr error, int row, int column, const QString& typed) {
    // The refusal is shown once the editor has closed; then the cell is edited again with the refused
    // text, and the list keeps what it had.
    const QPersistentModelIndex at(FModel->index(row, column));
    // A zero-delay timer runs once the view has finished closing the editor; the persistent index
    // follows row moves and becomes invalid if its row is removed.
    QTimer::singleShot(0, this, [this, error, at, typed] {
        try {
            // Rethrowing inside try lets ShowCurrentException find an exception being handled.
            std::rethrow_exception(error);
        } catch (const std::exception&) {
            ShowCurrentException();
        }
        if (!at.isValid()) return;
        setCurrentIndex(at);
        edit(at);
        // The reopened editor gets the refused text, all selected, so typing replaces it.
        if (auto* line = qobject_cast<QLineEdit*>(indexWidget(at))) {
            line->setText(typed);
            line->selectAll();
        }
    });
}

void TValueListEditor::RememberRow(int row) {
    // Only the first change to a row records its line; later changes keep it, so Escape restores
    // the line as it was before editing began.
    if (FEditRow == row) return;
    FEditRow = row;
    const auto at = static_cast<std::size_t>(row);
    if (at < FPairs.Count()) {
        FEditOriginal = FPairs.Lines()[at];
    } else {
        // No original means the row did not exist before editing, and reverting removes it.
        FEditOriginal.reset();
    }
}

void TValueListEditor::RevertRow() {
    const int row = FEditRow;
    // Only the remembered row is reverted, and only while it is still current.
    if (row < 0 || row != Row()) return;
    FEditRow = -1;
    const auto at = static_cast<std::size_t>(row);
    // The row may have gone in the meantime.
    if (at >= FPairs.Count()) return;
    if (FEditOriginal) {
        FModel->Set(at, *FEditOriginal);
    } else {
        FModel->Remove(at);
    }
}

void TValueListEditor::DropNewEmptyRow(int row) {
    const auto at = static_cast<std::size_t>(row);
    // The row goes only if it is still empty: "=" or nothing.
    if (at < FPairs.Count() && IsEmptyLine(FPairs.Lines()[at])) FModel->Remove(at);
}

void TValueListEditor::keyPressEvent(QKeyEvent* event) {
    // Any key cancels a pending click edit, so the editor the key opens stays.
    FClickEdit.stop();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        // The row goes, and with it whatever was being typed into it.
        DropEdit();
        // Cleared so that no later revert or drop aims at a row that has moved.
        FEditRow = -1;
        DeleteRow(Row());
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Insert) && mods == Qt::NoModifier &&
        state() == QAbstractItemView::EditingState) {
        // What is being typed counts: it is written first, and a refused key stops here.
        const QModelIndex at = currentIndex();
        auto* line = qobject_cast<QLineEdit*>(indexWidget(at));
        const QString typed = line != nullptr ? line->text() : QString();
        try {
            PostEdit();
        } catch (const std::exception&) {  // a refused key (Exception), or memory
            // The editor closes without writing, and the refusal opens it again with the typed
            // text.
            DropEdit();
            RefuseCell(std::current_exception(), at.row(), at.column(), typed);
            event->accept();
            return;
        }
    }
    const int row = Row();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Read after any write above, so a key just typed counts.
    const bool hasKey = !CurrentKey().empty();
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        // Insert adds an empty row above the current one only when that row has a key; the new row
        // has no original, so Escape removes it and leaving it empty drops it; without a key the
        // keypress is swallowed.
        if (hasKey) {
            InsertRow(row);
            setCurrentIndex(FModel->index(row, column));
            FEditRow = row;
            FEditOriginal.reset();
        }
        return;
    }
    // Down on the last row with a key appends an empty row marked as new; on any other row the
    // view moves down as usual.
    if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && hasKey &&
        static_cast<std::size_t>(row) + 1 == FPairs.Count()) {
        InsertRow(row + 1);
        setCurrentIndex(FModel->index(row + 1, column));
        FEditRow = row + 1;
        FEditOriginal.reset();
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Escape outside a cell editor reverts the row, and the view never sees the key.
        RevertRow();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Only a move to another row matters here.
    if (!previous.isValid() || current.row() == previous.row()) return;
    if (FEditRow == previous.row() && !FEditOriginal) {
        // A row added by Insert or the down arrow and left empty goes again once the view is done.
        const QPersistentModelIndex left(previous);
        // The drop waits until the view has finished moving, and it runs only if the row still
        // exists and has not become current again.
        QTimer::singleShot(0, this, [this, left] {
            if (left.isValid() && left.row() != Row()) DropNewEmptyRow(left.row());
        });
    }
    // Any move to another row ends the remembered edit.
    FEditRow = -1;
}

void TValueListEditor::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // The delegate closes an editor with RevertModelCache when Escape is pressed in it, so Escape
    // inside a cell reverts the whole row too.
    if (hint == QAbstractItemDelegate::RevertModelCache) RevertRow();
}

void TValueListEditor::mousePressEvent(QMouseEvent* event) {
    FClickEdit.stop();
    const QModelIndex at = indexAt(event->position().toPoint());
    // Only a plain left press on the current cell while not editing can start a click edit.
    FPressOnCurrent = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
                      at.isValid() && at == currentIndex() && state() != QAbstractItemView::EditingState;
    QTableView::mousePressEvent(event);
}

void TValueListEditor::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (FPressOnCurrent && event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
        state() != QAbstractItemView::EditingState) {
        FClickIndex = at;
        // Editing waits a double-click interval, so a double click or a typed key in the meantime
        // takes over.
        FClickEdit.start(QApplication::doubleClickInterval());
    }
    FPressOnCurrent = false;
}

void TValueListEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    FClickEdit.stop();
    QTableView::mouseDoubleClickEvent(event);
}

void TValueListEditor::ClickEditTimeout() {
    // Keys typed since the click opened an editor of their own, which stays.
    if (state() == QAbstractItemView::EditingState || !FClickIndex.isValid() || FClickIndex != currentIndex())
        return;
    // The click's cell is still current and has no editor.
    edit(FClickIndex);
}

void TValueListEditor::FitValueColumn() {
    QHeaderView* header = horizontalHeader();
    // The value column takes the rest of the viewport, never less than 1: a viewport 400 wide with
    // a key column of 150 gives 250.
    const int rest = std::max(1, viewport()->width() - header->sectionSize(0));
    if (header->sectionSize(1) != rest) header->resizeSection(1, rest);
}

bool TValueListEditor::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The base class handles the resize first, and then the value column is fitted to the new
        // width.
        const bool done = QTableView::viewportEvent(event);
        FitValueColumn();
        return done;
    }
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex at = indexAt(help->pos());
    QString text = at.isValid() ? at.data(Qt::DisplayRole).toString() : QString();
    const QRect cell = visualRect(at);
    const int room =
        cell.width() - 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const bool lines = text.contains(u'\n') || text.contains(u'\r');
    const QString noteTip = at.isValid() ? NoteTipOf(at.row()) : QString();
    // Text that fits on one line needs no tip; without a note nothing is shown, and with a note
    // only the note is shown.
    if (text.isEmpty() || (!lines && fontMetrics().horizontalAdvance(text) <= room)) {
        if (noteTip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        text.clear();
    }
    // The note of the last rewrite comes after the cell's own text.
    if (!noteTip.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + noteTip;
    // Laid out as text, so that markup in a value shows as it is, with its line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // As wide as its longest line, up to half the screen; longer lines wrap.
    const QFontMetrics tipMetrics(QToolTip::font());
    // The tip's width comes from its widest line in the tooltip font.
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, tipMetrics.horizontalAdvance(line));
    // Without a screen, 600 pixels is the limit.
    const int limit = screen() != nullptr ? screen()->availableGeometry().width() / 2 : 600;
    // One average character is added to the widest line, then capped: widest 300 with an average
    // of 7 gives 307.
    const int tipWidth = std::min(widest + tipMetrics.averageCharWidth(), limit);
    // The escaped text sits in a table cell of fixed width with pre-wrap, and the tip is tied to
    // the cell's rectangle, so it hides when the mouse leaves the cell.
    QToolTip::showText(help->globalPos(),
                       QStringLiteral("<table width=%1 cellspacing=0 cellpadding=0><tr><td "
                                      "style='white-space:pre-wrap'>")
                               .arg(tipWidth) +
                           text.toHtmlEscaped() + QStringLiteral("</td></tr></table>"),
                       viewport(), cell);
    // The tip is handled here and goes no further.
    return true;
}

void TValueListEditor::SetRowNotes(std::vector<RowNote> notes) {
    // Notes are indexed by row; the viewport is repainted to show or hide their badges.
    FNotes = std::move(notes);
    viewport()->update();
}

const TValueListEditor::RowNote* TValueListEditor::NoteOf(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= FNotes.size() ||
        static_cast<std::size_t>(row) >= FPairs.Count())
        return nullptr;
    const RowNote& note = FNotes[static_cast<std::size_t>(row)];
    // A note counts only while its line equals the row's current line, so an edited or moved row
    // loses its note without FNotes changing.
    return note.line == FPairs.Lines()[static_cast<std::size_t>(row)] ? &note : nullptr;
}

QString TValueListEditor::NoteTipOf(int row) const {
    const RowNote* note = NoteOf(row);
    if (note == nullptr) return {};
    // The extra tip is computed anew each time the tip is shown.
    if (!note->moreTip) return note->tip;
    const QString more = note->moreTip();
    // The two parts are joined with a line break only when both hold text.
    return more.isEmpty() || note->tip.isEmpty() ? note->tip + more : note->tip + u'\n' + more;
}

}  // namespace kotobane
