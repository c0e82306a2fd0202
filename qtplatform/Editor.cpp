// The editor control itself: its parts and timers, the text, the colouring scheme, editing, the
// clipboard and undo. The other jobs live beside it: EditorRows.cpp (rows, columns, line layout),
// EditorPaint.cpp (the text area), EditorSideBars.cpp (line-number bar and ruler), EditorCaret.cpp,
// EditorInput.cpp (keys), EditorMouse.cpp (mouse, drag and drop), EditorProperties.cpp (layout
// properties and scrolling); the Qt-free parts are in qtplatform/core/.
#include "qtplatform/Editor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <optional>

#include "qtplatform/EditorPrivate.h"
#include "qtplatform/HtmlFountain.h"
#include "qtplatform/MessageBoxes.h"
#include "settings/QtText.h"
#include "textutil/EditorText.h"
#include "textutil/FileIo.h"

namespace kotobane {

// Builds the two side bars as children and sets up the timers; ApplyMetrics runs last, after the
// font and the scroll-bar style it works from are set.
TEditor::TEditor(QWidget* parent)
    : QAbstractScrollArea(parent), FGutter(new EditorGutter(this)), FRuler(new EditorRuler(this)) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")});
    // A pixel size, not a point size, so the text's height in pixels does not change with the
    // screen's resolution.
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // The viewport paints every pixel itself, so Qt skips clearing its background before each
    // paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Each key press arrives as its own event instead of repeats being merged into one.
    setAttribute(Qt::WA_KeyCompression, false);
    FBuffer.SetUndoLimit(kUndoLimit);
    // A single-shot timer with interval 0 fires once the event loop has nothing else to do;
    // ComputeStatesInIdleTime starts it again while colouring work is left.
    FIdle.setSingleShot(true);
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, &TEditor::ComputeStatesInIdleTime);
    // A flash cycle is one shown and one hidden phase, so each toggle takes half of it, but never
    // less than 100 ms: a flash time of 1000 ms toggles every 500 ms.
    FBlink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&FBlink, &QTimer::timeout, this, [this] {
        FCaretShown = !FCaretShown;
        // Only the caret's rectangle, widened by 2 pixels on each side, is repainted.
        viewport()->update(CurrentCaretRect().adjusted(-2, 0, 2, 0));
    });
    FDragScroll.setInterval(50);
    // Every 50 ms during a selection drag, the selection is extended again toward the last drag
    // point; the timer stops itself once the selection has ended.
    connect(&FDragScroll, &QTimer::timeout, this, [this] {
        if (FSelecting) {
            DragSelectionTo(FDragPoint);
        } else {
            FDragScroll.stop();
        }
    });
    SetScrollBars(TScrollStyle::ssBoth);
    // The line numbers follow the top row, so the gutter repaints whenever the vertical position
    // changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FGutter, qOverload<>(&QWidget::update));
    ApplyMetrics();
}

TEditor::~TEditor() = default;

// --- Text ---

std::string TEditor::GetText() const {
    return FBuffer.Text();
}

void TEditor::SetText(std::string_view bytes) {
    FBuffer.Assign(std::string_view());  // the old text goes before the new one is built
    FBuffer.Assign(bytes);
    TextReplaced();
}

void TEditor::TakeText(std::string&& bytes) {
    FBuffer.Assign(std::move(bytes));
    TextReplaced();
}

void TEditor::ReplaceText(std::string&& bytes) {
    ReplaceText(EditorBuffer::PrepareText(std::move(bytes)));
}

void TEditor::ReplaceText(EditorPreparedText&& text) {
    // The buffer receives the caret and anchor as they stood, so the undo step can restore them;
    // TextReplaced then moves them to 0.
    FBuffer.ReplaceAll(std::move(text), FCaret, FAnchor);
    FBuffer.SetModified(false);
    TextReplaced();
}

// The common reset after any whole-text replacement: marks, long-line indexes and caret state are
// dropped, the colouring states are resized to the new line count, and both scroll positions
// return to 0. Idle colouring restarts only when a scheme is set.
void TEditor::TextReplaced() {
    FChangeMarks.clear();
    FLongLines.Clear();
    FCaret = FAnchor = 0;
    FCaretBeyond = 0;
    FPreferredColumn = -1;
    FStates.Reset(FBuffer.LineCount());
    RebuildRows();
    UpdateMargins();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    if (FFountain) FIdle.start();
    viewport()->update();
    FGutter->update();
    FRuler->update();
}

bool TEditor::LoadFromFile(const std::string& path, std::string* error) {
    return LoadFile(path, nullptr, error);
}

bool TEditor::LoadFromFile(const std::string& path, TextEncoding encoding, std::string* error) {
    return LoadFile(path, &encoding, error);
}

// The editor is emptied and FBom cleared before reading, so an early return leaves it empty. For a
// UTF-8 file starting with the byte order mark and then "a\nb", bom is true, the text is "a\nb",
// and breaks holds Lf and None, read from the file's own bytes before they become editor text.
bool TEditor::LoadFile(const std::string& path, const TextEncoding* encoding, std::string* error) {
    SetText({});
    FBom = false;
    std::optional<std::string> bytes = ReadWholeFile(path, error);
    if (!bytes) return false;
    const TextEncoding chosen = encoding ? *encoding : DetectEncoding(*bytes).Encoding;
    std::string_view text = *bytes;
    const bool bom = chosen == TextEncoding::Utf8 && text.starts_with(kUtf8Bom);
    if (bom) text.remove_prefix(kUtf8Bom.size());
    std::vector<LineBreak> breaks = EditorBuffer::BreaksOf(text);
    std::string editorText = EditorTextFromFileBytes(text);
    // The file's bytes are released before the text is handed to the buffer.
    bytes.reset();
    FBuffer.SetEncoding(chosen);
    TakeText(std::move(editorText));
    // The per-line breaks are set only after TakeText has put the new text in place, with CR LF as
    // the dominant fallback.
    FBuffer.SetBreaks(breaks, LineBreak::CrLf);
    FBom = bom;
    return true;
}

bool TEditor::SaveToFile(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, FileBytes(), error);
}

// The mark is written only while the encoding is still UTF-8, so after a switch to CP932 it is
// left out even though FBom stays true.
std::string TEditor::FileBytes() const {
    std::string text = FBuffer.TextWithOwnBreaks();
    if (FBom && FBuffer.Encoding() == TextEncoding::Utf8) text.insert(0, kUtf8Bom);
    return text;
}

void TEditor::SetEncoding(TextEncoding encoding) {
    if (encoding == FBuffer.Encoding()) return;
    FBuffer.SetEncoding(encoding);
    // The same bytes are other characters now: every layout, colouring state and position is read anew.
    FLongLines.Clear();
    FStates.Reset(FBuffer.LineCount());
    // A character start in one encoding may lie inside a character in the other, so the caret and
    // anchor snap back to a start.
    FCaret = FBuffer.CharStartAtOrBefore(FCaret);
    FAnchor = FBuffer.CharStartAtOrBefore(FAnchor);
    FCaretBeyond = 0;
    FPreferredColumn = -1;
    FPreedit.clear();
    RebuildRows();
    UpdateScrollBars();
    if (FFountain) FIdle.start();
    EnsureCaretVisible();
    viewport()->update();
    FRuler->update();
}

// Mixed breaks win over the dominant one; any dominant break other than LF or CR gives lbCrLf.
TLineBreakStyle TEditor::LineBreakStyle() const {
    if (FBuffer.MixedBreaks()) return TLineBreakStyle::lbMixed;
    switch (FBuffer.DominantBreak()) {
        case LineBreak::Lf:
            return TLineBreakStyle::lbLf;
        case LineBreak::Cr:
            return TLineBreakStyle::lbCr;
        default:
            return TLineBreakStyle::lbCrLf;
    }
}

TEditorTextForm TEditor::TextForm() const {
    return {FBuffer.Encoding(), FBom, FBuffer.Breaks(), FBuffer.DominantBreak()};
}

void TEditor::SetTextForm(const TEditorTextForm& form) {
    // SetEncoding returns early for the same encoding and never touches FBom, so the mark is set
    // after it.
    SetEncoding(form.Encoding);
    FBom = form.Bom;
    FBuffer.SetBreaks(form.Breaks, form.Dominant);
}

QColor TEditor::Color() const {
    return palette().color(QPalette::Base);
}

void TEditor::SetColor(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
    viewport()->update();
    FGutter->update();
}

QColor TEditor::InfoBackgroundColor() {
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

// --- Colouring ---

void TEditor::SetFountain(THTMLFountain* fountain) {
    // Every connection from the old scheme to this editor is cut. OnFountainChanged runs even when
    // the new scheme is null, which invalidates the states.
    if (FFountain) disconnect(FFountain, nullptr, this, nullptr);
    FFountain = fountain;
    if (FFountain) connect(FFountain, &THTMLFountain::Changed, this, &TEditor::OnFountainChanged);
    OnFountainChanged();
}

THTMLFountain* TEditor::Fountain() const {
    return FFountain;
}

void TEditor::OnFountainChanged() {
    // Reserved words change the states; formats change the colours of what is drawn next.
    FStates.Invalidate();
    if (FFountain) FIdle.start();
    viewport()->update();
}

// Each idle turn works for about 20 ms. Long lines come first, each with the time left (at least 1
// ms) as its deadline. Then states are extended 500 lines at a time: with 1200 unknown lines, to
// 500, 1000 and 1200 as time allows. While any long line is unfinished, the states wait for a
// later turn.
void TEditor::ComputeStatesInIdleTime() {
    if (!FFountain) return;
    QElapsedTimer clock;
    clock.start();
    // First the colours of the long lines being drawn, then the states of the lines.
    bool more = false;
    for (const auto& index : FLongLines.All()) {
        if (!index->Coloured || index->Complete) continue;
        const auto left = std::chrono::milliseconds(std::max<qint64>(1, 20 - clock.elapsed()));
        // SIZE_MAX asks for the whole line.
        if (ColourLongLine(*index, SIZE_MAX, std::chrono::steady_clock::now() + left)) {
            viewport()->update();
        } else {
            more = true;
        }
    }
    const std::size_t total = FBuffer.LineCount();
    while (!more && FStates.Known() < total && clock.elapsed() < 20)
        FStates.Ensure(FBuffer, Lexer(), std::min(total, FStates.Known() + 500));
    if (more || FStates.Known() < total) FIdle.start();
}

// --- Editing ---

void TEditor::InsertText(std::string_view bytes) {
    EditRange(SelectionStart(), SelectionEnd(), bytes);
}

void TEditor::EditRange(std::size_t from, std::size_t to, std::string_view bytes, bool typing) {
    // Text put in where the caret stands beyond the line's end comes after spaces up to the caret; a
    // line break put in there needs none.
    std::string padded;
    // With the caret 3 columns beyond the end, typing "x" inserts "   x", while "\r\n" is inserted
    // unpadded. A selection or any other range gets no padding.
    if (FCaretBeyond > 0 && !HasSelection() && from == FCaret && to == FCaret && !bytes.empty() &&
        bytes.front() != '\r' && bytes.front() != '\n') {
        padded.assign(FCaretBeyond, ' ');
        padded += bytes;
        bytes = padded;
    }
    // Replace returns the end of the inserted bytes, and the caret and anchor both go there; only
    // TypeText passes typing as true.
    const std::size_t end = FBuffer.Replace(from, to - from, bytes, FCaret, FAnchor, typing);
    FCaret = FAnchor = end;
    AfterEdit();
}

void TEditor::TypeText(std::string_view bytes) {
    EditRange(SelectionStart(), SelectionEnd(), bytes, true);
}

// Reads the buffer's record of the last edit, so the states shift only from that line on. For a
// paste of three breaks over a selection holding one, removed is 1 and added is 3, so the margins
// are recomputed. OnChange comes last and sees the finished state.
void TEditor::AfterEdit() {
    const std::size_t line = FBuffer.LastEditLine();
    const std::size_t removed = FBuffer.LastEditRemovedBreaks();
    const std::size_t added = FBuffer.LastEditAddedBreaks();
    if (FWordWrap) FRows.Edited(FBuffer, FWrapByte);
    FStates.LinesChanged(line, removed, added);
    if (FFountain) FIdle.start();
    FLongLines.Clear();
    FChangeMarks.clear();
    FCaretBeyond = 0;
    FCaret = FBuffer.CharStartAtOrBefore(FCaret);
    FAnchor = FBuffer.CharStartAtOrBefore(FAnchor);
    FPreferredColumn = -1;
    if (removed != added) UpdateMargins();
    UpdateScrollBars();
    FCaretShown = true;
    EnsureCaretVisible();
    viewport()->update();
    FGutter->update();
    FRuler->update();
    if (OnChange) OnChange(*this);
}

// --- Marks of changed places ---

void TEditor::SetChangeMarks(std::vector<EditorMark> marks) {
    FChangeMarks = std::move(marks);
    viewport()->update();
}

bool TEditor::GoToNextChange() {
    // A mark that starts inside a character takes the caret to that character's start.
    for (std::size_t at = NextMark(FChangeMarks, FCaret); at != kNoMark && at < FChangeMarks.size(); ++at) {
        // A mark whose start snaps to the caret or before it is skipped. Otherwise, with the caret
        // at a 2-byte character starting at 10 and a mark starting at 11, the caret would stay in
        // place.
        if (FBuffer.CharStartAtOrBefore(FChangeMarks[at].Start) <= FCaret) continue;
        SetCaretPosition(FChangeMarks[at].Start);
        return true;
    }
    return false;
}

bool TEditor::GoToPreviousChange() {
    const std::size_t at = PreviousMark(FChangeMarks, FCaret);
    if (at == kNoMark) return false;
    SetCaretPosition(FChangeMarks[at].Start);
    return true;
}

QColor TEditor::ChangeTintColor() {
    return kEditorChangeTint;
}

// --- Clipboard and undo ---

QString EditorBytesMime(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("application/x-kotobane-utf-8")
                                          : QStringLiteral("application/x-kotobane-cp932");
}

void TEditor::Copy() const {
    if (!HasSelection()) return;
    // The bytes themselves go along for an editor of the same encoding.
    const std::string bytes = SelectedText();
    // The clipboard takes ownership of the mime data.
    auto* data = new QMimeData;
    data->setText(QStringFromEditorBytes(bytes, Encoding()));
    data->setData(EditorBytesMime(Encoding()),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
}

void TEditor::Cut() {
    if (!HasSelection()) return;
    Copy();
    // Inserting nothing deletes the selection as one undo step.
    InsertText({});
}

// CP932 goes through AcceptOutsideText, while UTF-8 converts the UTF-16 units directly; when no
// bytes come back, Paste inserts nothing.
std::optional<std::string> EditorTypedBytes(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932) return AcceptOutsideText(text);
    return Utf8FromUnicode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

std::optional<std::string> EditorBytesFromOutside(const QString& text, TextEncoding encoding) {
    // Line and paragraph separators end lines too; a CP932 text holds neither.
    std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                         static_cast<std::size_t>(text.size()));
    // For example, "a" U+2028 "b" becomes "a\nb".
    for (char16_t& u : units)
        if (u == 0x2028 || u == 0x2029) u = u'\n';
    return EditorTypedBytes(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())), encoding);
}

void TEditor::Paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The editor's own bytes take priority and are inserted unconverted; an empty entry pastes
    // nothing and does not fall back to the text.
    if (data && data->hasFormat(EditorBytesMime(Encoding()))) {
        const QByteArray raw = data->data(EditorBytesMime(Encoding()));
        if (!raw.isEmpty())
            InsertText(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
        return;
    }
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    if (const std::optional<std::string> bytes = EditorBytesFromOutside(text, Encoding())) InsertText(*bytes);
}

void TEditor::Undo() {
    std::size_t caret = 0, anchor = 0;
    // When there is nothing to undo, everything stays unchanged; otherwise the restored caret and
    // anchor go through AfterEdit, which snaps them to character starts and calls OnChange.
    if (!FBuffer.Undo(&caret, &anchor)) return;
    FCaret = caret;
    FAnchor = anchor;
    AfterEdit();
}

void TEditor::Redo() {
    std::size_t caret = 0, anchor = 0;
    if (!FBuffer.Redo(&caret, &anchor)) return;
    FCaret = caret;
    FAnchor = anchor;
    AfterEdit();
}

}  // namespace kotobane
