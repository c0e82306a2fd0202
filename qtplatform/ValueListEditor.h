#pragma once

// The pair grid: a two-column key/value grid whose rows are the lines "key=value" of its string list.
// Keys and values are edited in place; keys may not hold "=" and are unique without regard to letter
// case. Insert adds an empty row above a row that has a key, the down arrow on such a last row adds
// one below it, Ctrl+Delete deletes the current row and Escape undoes the edit of the current row.
// The texts are CP932 bytes; the grid shows them through the lossless conversion. Text pasted, typed or
// dropped into a cell that CP932 cannot hold is named first, and the user may cancel it. A text too
// long for its cell, or of several lines, shows whole in a tool tip.

#include <QTableView>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/PairList.h"

namespace kotobane {

class TValueListEditor : public QTableView {
    Q_OBJECT
    // The grid's width, as the settings store writes and reads it.
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    explicit TValueListEditor(QWidget* parent = nullptr);
    ~TValueListEditor() override;

    // The lines of the string list, in row order.
    const std::vector<std::string>& Strings() const noexcept { return FPairs.Lines(); }
    const PairList& Pairs() const noexcept { return FPairs; }
    // Replaces every line.
    void SetStrings(std::vector<std::string> lines);
    // Changes the list as a whole (the tag listing); rows written before an exception stay.
    void EditPairs(const std::function<void(PairList&)>& edit);

    // Values[key] := value: the first row with that key (letter case aside) takes the key as given and
    // the value, or "key=value" is appended; an empty value removes the row. Throws Exception when the
    // key holds "=".
    void SetValue(std::string_view key, std::string_view value);

    // The current row, 0-based; 0 in an empty list, whose one row is shown but holds no line.
    int Row() const;
    // The key of the current row; empty in an empty list.
    std::string CurrentKey() const;

    // The key column's width; the value column fills the rest.
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);

    int Width() const { return width(); }
    // Sets the width; inside a splitter the splitter gives the rest to the other side.
    void SetWidth(int width);

    // Rules and edits of the grid's cells, as typing does them. SetKey throws Exception when the key
    // holds "=" or another row already has it.
    void SetKey(int row, std::string_view key);
    void SetValueAt(int row, std::string_view value);
    void InsertRow(int row);
    void DeleteRow(int row);

    // Writes an open cell editor's text into the list, so that a command sees what was typed. Throws
    // the key rules' Exception and leaves the editor open then.
    void PostEdit();

    // What the last rewrite said about a row, shown until the row changes: a short text at the right of
    // its value, the row in grey italics when it is idle, and a tool tip.
    struct RowNote {
        std::string line;  // the row's line the note was made for; once the row differs it is not shown
        QString badge;
        bool idle = false;
        QString tip;
        // Lines after `tip`, made only when the tool tip is shown (a long list has long ones).
        std::function<QString()> moreTip;
    };
    // Replaces the notes, one a row from the first (an empty list clears them).
    void SetRowNotes(std::vector<RowNote> notes);
    // The note shown for a row; none when there is none or the row has changed since.
    const RowNote* NoteOf(int row) const;
    // The whole tool tip of a row's note, as shown; empty without one.
    QString NoteTipOf(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class Model;
    friend class Model;
    class CellEditor;
    friend class CellEditor;
    class CellDelegate;

    // Called by the model when a typed cell is committed: applies it or shows the refusal.
    bool CommitCell(int row, int column, const std::string& text);
    // Writes a typed cell into the list; nothing for an empty text in the row of an empty list.
    void ApplyCell(int row, int column, const std::string& text);
    // Shows a refused cell's message once its editor has closed and opens it again with the text.
    void RefuseCell(std::exception_ptr error, int row, int column, const QString& typed);
    void FitValueColumn();
    // Closes an open cell editor without writing it.
    void DropEdit();
    void ClickEditTimeout();
    void RememberRow(int row);
    void RevertRow();
    void DropNewEmptyRow(int row);

    PairList FPairs;
    std::vector<RowNote> FNotes;
    Model* FModel;
    int FEditRow = -1;                         // the row whose edit Escape undoes
    std::optional<std::string> FEditOriginal;  // its line before the edit; none when it is new
    // A click on the current cell edits it once the double-click time has passed, unless a key, a
    // double-click or another cell came first.
    QTimer FClickEdit;
    QPersistentModelIndex FClickIndex;
    bool FPressOnCurrent = false;
};

}  // namespace kotobane
