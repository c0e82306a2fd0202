#include "qtplatform/ValueListEditor.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <exception>

#include "qtplatform/MessageBoxes.h"
#include "qtplatform/QtText.h"
#include "rewrite/Rewrite.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

namespace {

QString Text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string DuplicateKeyMessage(std::string_view key) {
    std::string message = Cp932FromUnicode(u"キー名 \"");
    message.append(key).append(Cp932FromUnicode(u"\" はすでに存在します"));
    return message;
}

bool IsEmptyLine(std::string_view line) {
    return line.empty() || line == "=";
}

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
        return FPairs.Count() == 0 ? 1 : static_cast<int>(FPairs.Count());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (!index.isValid() || row >= FPairs.Count()) return QString();
        const ReplacePair pair = SplitPairLine(FPairs.Lines()[row]);
        return QStringFromCp932(index.column() == 0 ? pair.target : pair.replacement);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? Text(u"置換対象語") : Text(u"置換文字列");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole) return false;
        return FOwner.CommitCell(index.row(), index.column(), Cp932FromQString(value.toString()));
    }

    // The edits of the list, each with the signals the view needs.
    void Set(std::size_t row, std::string line) {
        FPairs.SetLine(row, std::move(line));
        RowChanged(row);
    }
    void Insert(std::size_t row, std::string line) {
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
        emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), 1));
    }

    TValueListEditor& FOwner;
    PairList& FPairs;
};

TValueListEditor::TValueListEditor(QWidget* parent) : QTableView(parent), FModel(new Model(*this, FPairs)) {
    setModel(FModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);  // compact rows, one line each
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    QPalette cream = palette();
    cream.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    setPalette(cream);
    setCurrentIndex(FModel->index(0, 0));
}

TValueListEditor::~TValueListEditor() = default;

void TValueListEditor::SetStrings(std::vector<std::string> lines) {
    FEditRow = -1;
    FModel->Reset([&lines](PairList& pairs) { pairs = PairList(std::move(lines)); });
    setCurrentIndex(FModel->index(0, 0));
}

void TValueListEditor::EditPairs(const std::function<void(PairList&)>& edit) {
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
    if (FindDelimiter(key, 0, "=") != std::string_view::npos) throw Exception(KeyHoldsEqualsMessage());
    FModel->WriteValue(key, value);
}

int TValueListEditor::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : 0;
}

std::string TValueListEditor::CurrentKey() const {
    const auto row = static_cast<std::size_t>(Row());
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
    if (splitter == nullptr || splitter->count() != 2) {
        resize(width, height());
        return;
    }
    QList<int> sizes = splitter->sizes();
    const int self = splitter->indexOf(this);
    const int total = sizes[0] + sizes[1];
    sizes[self] = width;
    sizes[1 - self] = std::max(total - width, 0);
    splitter->setSizes(sizes);
}

void TValueListEditor::SetKey(int row, std::string_view key) {
    if (FindDelimiter(key, 0, "=") != std::string_view::npos) throw Exception(KeyHoldsEqualsMessage());
    if (!key.empty()) {
        const std::ptrdiff_t other = FPairs.IndexOfName(key);
        if (other >= 0 && other != row) throw Exception(DuplicateKeyMessage(key));
    }
    const auto at = static_cast<std::size_t>(row);
    if (at >= FPairs.Count()) {
        FModel->Insert(FPairs.Count(), JoinLine(key, ""));
    } else {
        FModel->Set(at, JoinLine(key, SplitPairLine(FPairs.Lines()[at]).replacement));
    }
}

void TValueListEditor::SetValueAt(int row, std::string_view value) {
    const auto at = static_cast<std::size_t>(row);
    if (at >= FPairs.Count()) {
        FModel->Insert(FPairs.Count(), JoinLine("", value));
    } else {
        FModel->Set(at, JoinLine(SplitPairLine(FPairs.Lines()[at]).target, value));
    }
}

void TValueListEditor::InsertRow(int row) {
    FModel->Insert(std::min(static_cast<std::size_t>(row), FPairs.Count()), "=");
}

void TValueListEditor::DeleteRow(int row) {
    if (static_cast<std::size_t>(row) < FPairs.Count()) FModel->Remove(static_cast<std::size_t>(row));
}

void TValueListEditor::PostEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    const QModelIndex at = currentIndex();
    QWidget* editor = indexWidget(at);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    const std::string text = Cp932FromQString(line->text());
    RememberRow(at.row());
    if (at.column() == 0) {
        SetKey(at.row(), text);
    } else {
        SetValueAt(at.row(), text);
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TValueListEditor::CommitCell(int row, int column, const std::string& text) {
    try {
        RememberRow(row);
        if (column == 0) {
            SetKey(row, text);
        } else {
            SetValueAt(row, text);
        }
        return true;
    } catch (...) {
        // The refusal is shown once the editor has closed; then the cell is edited again with the
        // refused text, and the list keeps what it had.
        const std::exception_ptr error = std::current_exception();
        const QPersistentModelIndex at(FModel->index(row, column));
        const QString typed = QStringFromCp932(text);
        QTimer::singleShot(0, this, [this, error, at, typed] {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                ShowCurrentException();
            }
            if (!at.isValid()) return;
            setCurrentIndex(at);
            edit(at);
            if (auto* line = qobject_cast<QLineEdit*>(indexWidget(at))) {
                line->setText(typed);
                line->selectAll();
            }
        });
        return false;
    }
}

void TValueListEditor::RememberRow(int row) {
    if (FEditRow == row) return;
    FEditRow = row;
    const auto at = static_cast<std::size_t>(row);
    if (at < FPairs.Count()) {
        FEditOriginal = FPairs.Lines()[at];
    } else {
        FEditOriginal.reset();
    }
}

void TValueListEditor::RevertRow() {
    const int row = FEditRow;
    if (row < 0 || row != Row()) return;
    FEditRow = -1;
    const auto at = static_cast<std::size_t>(row);
    if (at >= FPairs.Count()) return;
    if (FEditOriginal) {
        FModel->Set(at, *FEditOriginal);
    } else {
        FModel->Remove(at);
    }
}

void TValueListEditor::DropNewEmptyRow(int row) {
    const auto at = static_cast<std::size_t>(row);
    if (at < FPairs.Count() && IsEmptyLine(FPairs.Lines()[at])) FModel->Remove(at);
}

void TValueListEditor::keyPressEvent(QKeyEvent* event) {
    const int row = Row();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const bool hasKey = !CurrentKey().empty();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        if (hasKey) {
            InsertRow(row);
            setCurrentIndex(FModel->index(row, column));
            FEditRow = row;
            FEditOriginal.reset();
        }
        return;
    }
    if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && hasKey &&
        static_cast<std::size_t>(row) + 1 == FPairs.Count()) {
        InsertRow(row + 1);
        setCurrentIndex(FModel->index(row + 1, column));
        FEditRow = row + 1;
        FEditOriginal.reset();
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        FEditRow = -1;
        DeleteRow(row);
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        RevertRow();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!previous.isValid() || current.row() == previous.row()) return;
    if (FEditRow == previous.row() && !FEditOriginal) {
        // A row added by Insert or the down arrow and left empty goes again once the view is done.
        const QPersistentModelIndex left(previous);
        QTimer::singleShot(0, this, [this, left] {
            if (left.isValid() && left.row() != Row()) DropNewEmptyRow(left.row());
        });
    }
    FEditRow = -1;
}

void TValueListEditor::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache) RevertRow();
}
