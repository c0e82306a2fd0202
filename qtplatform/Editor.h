#pragma once

// The text editor control: a plain-text editor whose whole text is CP932 or UTF-8 bytes, kept as they
// are (with CR LF line breaks, an index of the line starts and each line's own break in its file) and
// shown through the lossless conversion of its encoding, one visible line at a time. It has a line-number bar
// and a ruler, draws end-of-file, line-end and wrap marks, indents automatically, colours the visible lines
// with an HTML colouring scheme and tells the token under the caret. Layout properties and the double-click,
// resize and wheel events can be set from outside, as the editor set-up does.
//
// Positions (caret, selection, tokens) are byte offsets into GetText(); they always fall on character
// starts and never inside a CR LF. The caret may besides stand beyond the end of its line.
//
// A long line is measured and coloured through an index of its own (columns at checkpoints, display
// rows, colour runs), so that drawing it and moving on it decode only the characters that show.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qtplatform/core/EditorBuffer.h"
#include "qtplatform/core/EditorLayout.h"
#include "qtplatform/core/EditorLongLine.h"
#include "qtplatform/core/EditorMarks.h"
#include "qtplatform/core/EditorRowMap.h"
#include "qtplatform/core/EditorStates.h"
#include "qtplatform/core/HtmlLexer.h"
#include "textutil/TextEncoding.h"
#include "textutil/TextLines.h"

class QWheelEvent;

namespace kotobane {

class THTMLFountain;
class EditorGutter;
class EditorRuler;

// Which scroll bars the editor shows.
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The token at the caret: its kind as the colouring parses the line, its text as CP932 bytes, and
// where it lies as byte offsets into the editor's text.
struct TEditorToken {
    HtmlTokenKind Kind = HtmlTokenKind::Text;
    std::string Text;
    int Start = 0;
    int Length = 0;
};

// How the caret moves (MoveCaret). Rows are display rows; a page is the rows the editor shows.
enum class TCaretMove {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    RowStart,
    RowEnd,
    PageUp,
    PageDown,
    TextStart,
    TextEnd
};

// The line breaks of a text as a whole.
enum class TLineBreakStyle { lbCrLf, lbLf, lbCr, lbMixed };

// The form a text takes in its file: the encoding, whether the file began with the UTF-8 byte order
// mark, and the break of each line.
struct TEditorTextForm {
    TextEncoding Encoding = TextEncoding::Cp932;
    bool Bom = false;
    std::vector<LineBreak> Breaks;  // one per line, the last None
    LineBreak Dominant = LineBreak::CrLf;
};

class TEditor : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    // The whole text as CP932 bytes: lines joined by CR LF, a final CR LF only when the text ends
    // with a line break.
    std::string GetText() const;
    // Replaces the whole text; CR LF, a lone CR and a lone LF each end a line. Not undoable; clears the
    // undo steps and the modified flag and puts the caret at the start.
    void SetText(std::string_view bytes);
    // The same for a string given up by the caller, which the editor keeps without a copy when its
    // line breaks are all CR LF already.
    template <class S>
    requires std::is_same_v<S, std::string>
    void SetText(S&& bytes) { TakeText(std::move(bytes)); }
    // Replaces the whole text as SetText does (the modified flag cleared, the caret at the start), but
    // as one undo step: undo brings the text before back, with the caret where it stood.
    void ReplaceText(std::string&& bytes);
    // The same with a text made ready by EditorBuffer::PrepareText (which any thread may call).
    void ReplaceText(EditorPreparedText&& text);

    // Changed places marked in the text: byte ranges of GetText(), drawn with a tint behind them (an
    // empty one, where text was taken out, as a thin bar). Any edit, undo, redo or new text drops them.
    void SetChangeMarks(std::vector<EditorMark> marks);
    const std::vector<EditorMark>& ChangeMarks() const { return FChangeMarks; }
    // Moves the caret to the start of the next mark after it, or the last one before it, and brings it
    // into view; false when there is none.
    bool GoToNextChange();
    bool GoToPreviousChange();
    // The tint behind the marks: light, and unlike the selection.
    static QColor ChangeTintColor();

    // Replaces the text by a file's text, every byte kept; its encoding is told by the bytes
    // (DetectEncoding), a UTF-8 byte order mark is taken off the text and remembered, and each line
    // keeps its own break. False with the reason on failure, leaving the editor empty.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    // The same, reading the file in the given encoding (a byte order mark counts only for UTF-8).
    bool LoadFromFile(const std::string& path, TextEncoding encoding, std::string* error = nullptr);
    // Writes FileBytes() over the file, atomically; false with the reason on failure.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;
    // The bytes a save writes: the byte order mark when the file had one, then the text with each
    // line's own break. For an unchanged text, the bytes that were loaded.
    std::string FileBytes() const;

    // How the bytes are read, shown and typed. Setting it keeps the bytes and shows them the other way.
    TextEncoding Encoding() const { return FBuffer.Encoding(); }
    void SetEncoding(TextEncoding encoding);
    // Whether a save writes the UTF-8 byte order mark first (only ever with UTF-8).
    bool Bom() const { return FBom; }
    void SetBom(bool bom) { FBom = bom; }
    // The breaks the lines end with; a text of one line tells the break new lines would take.
    TLineBreakStyle LineBreakStyle() const;
    // The break a line break typed or pasted takes: the text's dominant one (CR LF for a new text).
    LineBreak NewLineBreak() const { return FBuffer.DominantBreak(); }
    // The text's form, to hand to another editor: SetTextForm gives this editor the encoding and the
    // byte order mark, and to each line the break of the same line when both texts have as many
    // lines, else the form's dominant break. The text stays as it is; not an undo step.
    TEditorTextForm TextForm() const;
    void SetTextForm(const TEditorTextForm& form);

    // Background colour of the text area.
    QColor Color() const;
    void SetColor(const QColor& colour);
    // The system's tool-tip background (clInfoBk), which the after-editor uses.
    static QColor InfoBackgroundColor();

    // The colouring scheme, not owned; none leaves the text uncoloured.
    void SetFountain(THTMLFountain* fountain);
    THTMLFountain* Fountain() const;

    // The token at the caret, as the colouring scheme (or a plain HTML lexer) parses the caret's line.
    TEditorToken TokenAtCaret() const;
    HtmlTokenKind TokenKindAtCaret() const { return TokenAtCaret().Kind; }
    std::string TokenStringAtCaret() const { return TokenAtCaret().Text; }
    // Selects the token at the caret.
    void SelectTokenAtCaret();

    // --- Layout properties, in pixels unless said otherwise ---
    int Width() const { return width(); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool on);
    // The wrap column in single-byte columns, used while word wrap is on; kept within 20 to 250.
    int WrapByte() const { return FWrapByte; }
    void SetWrapByte(int columns);
    bool WrapMarkVisible() const { return FWrapMarkVisible; }
    void SetWrapMarkVisible(bool on);
    bool RetMarkVisible() const { return FRetMarkVisible; }
    void SetRetMarkVisible(bool on);
    bool EofMarkVisible() const { return FEofMarkVisible; }
    void SetEofMarkVisible(bool on);
    // Blank pixels between the bars and the text.
    int MarginLeft() const { return FMarginLeft; }
    void SetMarginLeft(int pixels);
    // Extra pixels per character column.
    int MarginCharacter() const { return FMarginCharacter; }
    void SetMarginCharacter(int pixels);
    bool ImagebarVisible() const { return FImagebarVisible; }
    void SetImagebarVisible(bool on);
    int ImagebarWidth() const { return FImagebarWidth; }
    void SetImagebarWidth(int pixels);
    // The line-number bar.
    bool LeftbarVisible() const { return FLeftbarVisible; }
    void SetLeftbarVisible(bool on);
    // Current width of the line-number bar, its edge line included.
    int LeftbarWidth() const;
    bool RulerVisible() const { return FRulerVisible; }
    void SetRulerVisible(bool on);
    int RulerHeight() const;
    // Margin.Left, plus the image bar's width when shown, plus the line-number bar's when shown.
    int TextAreaLeft() const;
    // The font's average character width plus Margin.Character; 0 before the editor's window exists.
    int ColumnWidth() const;
    // True once the editor's window exists (it is created when first shown or by HandleNeeded).
    bool HandleAllocated() const { return FHandleAllocated; }
    void HandleNeeded();
    // Index of the first visible display row, from 0.
    int TopRow() const;
    // Makes a display row the top row, clamped to 0 and the number of display rows.
    void SetTopRow(int row);
    // The number of display rows: one a line, and with word wrap one for every row of a wrapped line.
    int RowCount() const;
    // Undo steps the editor promises to keep.
    static constexpr int kUndoLimit = 64;
    static constexpr int kTabWidth = EditorBuffer::kTabWidth;
    // Pixels from one tab stop to the next.
    qreal TabStopDistance() const;

    // --- Caret, selection and editing ---
    std::size_t CaretPosition() const { return FCaret; }
    // The columns by which the caret stands beyond the end of its line (the caret may stand there; text
    // typed there comes after as many spaces).
    std::size_t CaretBeyondEnd() const { return FCaretBeyond; }
    std::size_t AnchorPosition() const { return FAnchor; }
    // Moves the caret to a position (made a character start); keepAnchor extends the selection.
    void SetCaretPosition(std::size_t pos, bool keepAnchor = false);
    // Selects from anchor to caret.
    void SetSelection(std::size_t anchor, std::size_t caret);
    bool HasSelection() const { return FCaret != FAnchor; }
    std::size_t SelectionStart() const { return std::min(FCaret, FAnchor); }
    std::size_t SelectionEnd() const { return std::max(FCaret, FAnchor); }
    // The selected bytes, line breaks as CR LF.
    std::string SelectedText() const;
    void MoveCaret(TCaretMove move, bool keepAnchor = false);
    void SelectAll();
    // Moves the selected text to a position outside it, as dragging the selection there does, and
    // selects it there.
    void MoveSelectionTo(std::size_t pos);
    // Replaces the selection by bytes (CR LF, CR and LF each end a line), as one undo step, and puts the
    // caret after them.
    void InsertText(std::string_view bytes);
    void Copy() const;
    void Cut();
    // Inserts the clipboard's text: CR LF, CR, LF and the line and paragraph separators each end a line.
    void Paste();
    void Undo();
    void Redo();
    bool CanUndo() const { return FBuffer.CanUndo(); }
    bool CanRedo() const { return FBuffer.CanRedo(); }
    // True after an edit since the text was set or the flag was cleared.
    bool Modified() const { return FBuffer.Modified(); }
    void SetModified(bool modified) { FBuffer.SetModified(modified); }

    // --- Lines and display rows ---
    std::size_t LineCount() const { return FBuffer.LineCount(); }
    std::size_t LineStart(std::size_t line) const { return FBuffer.LineStart(line); }
    std::size_t LineOf(std::size_t pos) const { return FBuffer.LineOf(pos); }
    // Byte offsets in the line at which its display rows begin; the first is 0.
    std::vector<std::size_t> RowStarts(std::size_t line) const;
    // The caret's rectangle at a position, in the viewport's coordinates.
    QRect CaretRect(std::size_t pos) const;
    // The position nearest to a point of the viewport.
    std::size_t PositionAt(QPoint point) const;
    // The colours of a line as the editor draws it, as (start, length, format) in bytes of the line.
    QList<QTextLayout::FormatRange> LineFormats(std::size_t line);
    // The same for the characters from byte `from` up to byte `to` of the line, as the editor colours
    // them when only that part of the line shows.
    QList<QTextLayout::FormatRange> LineFormats(std::size_t line, std::size_t from, std::size_t to);
    // Lines from this many bytes are measured and coloured through an index of their own, so that
    // drawing them and moving on them takes only the characters around the place in question.
    static constexpr std::size_t kLongLineBytes = 4096;
    // How far the arrow keys take the caret beyond the end of a line without word wrap, in columns.
    static constexpr std::size_t kMaxCaretBeyond = 1024;
    // The number of lines, from the first, whose colouring states are known; the colouring works them
    // out only as far as the lines it draws, and in idle time.
    std::size_t KnownStateLines() const { return FStates.Known(); }

    // --- Events; each replaces the editor's default behaviour while set ---
    // Double-click in the text, after the caret has moved to the clicked place. Default: select the
    // word.
    std::function<void(TEditor& sender)> OnDblClick;
    // After the editor's size changed.
    std::function<void(TEditor& sender)> OnResize;
    // A wheel turn, instead of the editor's own scrolling. The event arrives accepted; a handler that
    // ignores it passes it on to the parent widget.
    std::function<void(TEditor& sender, QWheelEvent& event)> OnMouseWheel;

    // After an edit, an undo or a redo changed the text (not SetText, ReplaceText or a load, whose
    // callers know of the new text). Called on every keystroke: keep it cheap.
    std::function<void(TEditor& sender)> OnChange;

    // The side bars paint through these.
    void PaintGutter(QPaintEvent* event);
    void PaintRuler(QPaintEvent* event);
    void GutterClicked(int y);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Editor.cpp: the text, the colouring scheme, editing, the clipboard and undo.
    void TakeText(std::string&& bytes);
    bool LoadFile(const std::string& path, const TextEncoding* encoding, std::string* error);
    void TextReplaced();
    void EditRange(std::size_t from, std::size_t to, std::string_view bytes, bool typing = false);
    void TypeText(std::string_view bytes);
    void AfterEdit();
    void ComputeStatesInIdleTime();
    void OnFountainChanged();

    // EditorProperties.cpp: the bars' and the text area's sizes, and the scroll ranges.
    void UpdateMargins();
    void UpdateScrollBars();
    void ApplyMetrics();

    // EditorCaret.cpp: the caret in view and blinking after it moved.
    void EnsureCaretVisible();
    void CaretChanged(bool keepPreferredColumn = false, std::size_t beyond = 0);

    // EditorRows.cpp: display rows, columns and positions, the layout of a line and its colours.
    int WrapColumn() const { return FWordWrap ? FWrapByte : 0; }
    double HalfWidthAdvance() const;
    qreal ColumnPixels() const;
    int LineHeight() const;
    int VisibleRows() const;
    void RebuildRows();
    std::size_t RowCountTotal() const;
    std::size_t FirstRowOfLine(std::size_t line) const;
    std::size_t LineOfRow(std::size_t row) const;
    std::size_t RowOfPosition(std::size_t pos) const;
    int ColumnOfPosition(std::size_t pos) const;
    std::size_t PositionAtRowColumn(std::size_t row, qreal column, std::size_t* beyond = nullptr) const;
    std::size_t PositionAt(QPoint point, std::size_t* beyond) const;
    QRect CurrentCaretRect() const;
    // The index of a long line, made or brought up to date for the wrap column; none for other lines.
    EditorLongLine* LongLine(std::size_t line) const;
    // Colours a long line at least up to a byte, unless the deadline passes first (then false).
    bool ColourLongLine(EditorLongLine& index, std::size_t upTo, EditorDeadline deadline) const;
    // How long a paint may colour a long line before drawing the rest plain for the moment.
    static constexpr int kPaintColourMs = 15;
    const std::vector<std::size_t>& RowsOf(std::size_t line, std::vector<std::size_t>& scratch) const;
    std::size_t ColumnInLine(std::size_t line, std::size_t offset) const;
    EditorLineLayout LayoutPart(std::size_t line, std::size_t from, std::size_t to, std::size_t column,
                                bool colour, EditorDeadline deadline) const;
    EditorLineLayout LayoutLine(std::size_t line, bool colour) const;
    const HtmlLexer& Lexer() const;
    int StateBefore(std::size_t line) const;

    // EditorPaint.cpp: the text area.
    void PaintLines(QPainter& painter, const QRect& area);
    void PaintCaret(QPainter& painter);

    // EditorInput.cpp: keys and the input method.
    bool HandleEditKey(QKeyEvent* event);
    bool CaretKey(QKeyEvent* event);
    bool ReturnKey(QKeyEvent* event);
    bool BackspaceKey(QKeyEvent* event);
    bool DeleteKey(QKeyEvent* event);
    bool TabKey(QKeyEvent* event);
    bool InsertKey(QKeyEvent* event);
    void IndentNewLine();
    bool UnindentBackspace();

    // EditorMouse.cpp: mouse, drag and drop.
    void DragSelectionTo(QPoint point);
    bool TakesDrop(const QMimeData* data) const;

    EditorBuffer FBuffer;
    std::size_t FCaret = 0;
    std::size_t FAnchor = 0;
    std::size_t FCaretBeyond = 0;  // columns beyond the end of the caret's line
    int FPreferredColumn = -1;     // kept by up and down moves
    EditorRowMap FRows;            // with word wrap: the first display row of each line, and the total
    QPointer<THTMLFountain> FFountain;
    mutable EditorLongLines FLongLines;
    HtmlLexer FPlainLexer;
    mutable EditorStateCache FStates;
    mutable QTimer FIdle;
    QTimer FBlink;
    bool FCaretShown = true;
    bool FSelecting = false;
    QTimer FDragScroll;  // scrolls while a selection is dragged past the top or the bottom
    QPoint FDragPoint;
    bool FDragCandidate = false;  // pressed on the selection: a drag of it may follow
    QPoint FPressPoint;
    bool FMovedByDrop = false;  // a drag of the selection was dropped into this editor and moved there
    std::size_t FDropCaret = SIZE_MAX;  // where a drag over the editor would drop, shown as a caret
    QString FPreedit;
    std::vector<EditorMark> FChangeMarks;  // sorted, not overlapping
    EditorGutter* FGutter;
    EditorRuler* FRuler;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    bool FWordWrap = false;
    int FWrapByte = 80;
    bool FWrapMarkVisible = true;
    bool FRetMarkVisible = true;
    bool FEofMarkVisible = true;
    int FMarginLeft = 4;
    int FMarginCharacter = 0;
    bool FImagebarVisible = false;
    int FImagebarWidth = 16;
    bool FLeftbarVisible = true;
    bool FRulerVisible = true;
    bool FHandleAllocated = false;
    bool FBom = false;
};

}  // namespace kotobane
