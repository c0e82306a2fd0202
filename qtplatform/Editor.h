#pragma once

// The text editor control: a plain-text editor whose whole text is CP932 bytes, shown through the
// lossless conversion of the code page. It has a line-number bar and a ruler, draws end-of-file,
// line-end and wrap marks, indents automatically, colours its text with an HTML colouring scheme and
// tells the token under the caret. Layout properties and the double-click, resize and wheel events
// can be set from outside, as the editor set-up does.

#include <QColor>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qtplatform/HtmlLexer.h"

class THTMLFountain;
class EditorColouring;
class EditorGutter;
class EditorRuler;
class QWheelEvent;

// Which scroll bars the editor shows.
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The token at the caret: its kind as the colouring parses the line, its text as CP932 bytes, and
// where it lies as document positions (what QTextCursor counts).
struct TEditorToken {
    HtmlTokenKind Kind = HtmlTokenKind::Text;
    std::string Text;
    int Start = 0;
    int Length = 0;
};

class TEditor : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    // The whole text as CP932 bytes: lines joined by CR LF, a final CR LF only when the text ends
    // with a line break.
    std::string GetText() const;
    // Replaces the whole text; CR LF, a lone CR and a lone LF each end a line. Not undoable.
    void SetText(std::string_view bytes);

    // Replaces the text by a file's text (up to its first Ctrl-Z); false with the reason on failure,
    // leaving the editor empty.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    // Writes GetText() over the file, atomically; false with the reason on failure.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;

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
    // The number of display rows (lines; wrapped lines count once per row once laid out).
    int RowCount() const;
    // Undo steps the editor promises to keep.
    static constexpr int kUndoLimit = 64;
    static constexpr int kTabWidth = 8;

    // --- Events; each replaces the editor's default behaviour while set ---
    // Double-click in the text, after the caret has moved to the clicked place. Default: select the
    // word.
    std::function<void(TEditor& sender)> OnDblClick;
    // After the editor's size changed.
    std::function<void(TEditor& sender)> OnResize;
    // A wheel turn, instead of the editor's own scrolling. The event arrives accepted; a handler that
    // ignores it passes it on to the parent widget.
    std::function<void(TEditor& sender, QWheelEvent& event)> OnMouseWheel;

    // The side bars paint through these.
    void PaintGutter(QPaintEvent* event);
    void PaintRuler(QPaintEvent* event);
    void GutterClicked(int y);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void UpdateMargins();
    void ApplyWrap();
    int WrapMarginRight() const;
    void ApplyFontSpacing();
    void PaintMarks();
    bool UnindentBackspace();
    void IndentNewLine();
    double HalfWidthAdvance() const;

    EditorColouring* FColouring;
    EditorGutter* FGutter;
    EditorRuler* FRuler;
    QWidget* FFiller;  // the blank strip right of the wrap column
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
};
