#include "qtplatform/Editor.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDrag>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <tuple>

#include "qtplatform/HtmlFountain.h"
#include "qtplatform/MessageBoxes.h"
#include "textutil/CodePage.h"
#include "textutil/EditorText.h"
#include "textutil/FileIo.h"

// The line-number bar (with the image bar and the left margin beside it); paints through the editor.
class EditorGutter : public QWidget {
public:
    explicit EditorGutter(TEditor* editor) : QWidget(editor), FEditor(editor) {}

protected:
    void paintEvent(QPaintEvent* event) override { FEditor->PaintGutter(event); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) FEditor->GutterClicked(event->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    TEditor* FEditor;
};

// The ruler above the text; paints through the editor.
class EditorRuler : public QWidget {
public:
    explicit EditorRuler(TEditor* editor) : QWidget(editor), FEditor(editor) {}

protected:
    void paintEvent(QPaintEvent* event) override { FEditor->PaintRuler(event); }

private:
    TEditor* FEditor;
};

// One character of a laid-out line: where its bytes and its decoded UTF-16 units lie in the line, and
// its display row and columns (counted from the row's start).
struct EditorCell {
    std::size_t Byte;
    std::size_t Bytes;
    std::size_t Unit;
    std::size_t Units;
    int Column;
    int Width;
    bool Special;  // a control character or a byte that is no character: drawn as a box
    HtmlTokenKind Kind = HtmlTokenKind::Text;  // the colouring's token over the character's first unit
};

// A line, or a part of it, decoded for drawing, its characters placed on rows, and its tokens when
// coloured (the tokens of a whole line only).
struct EditorLineLayout {
    std::u16string Text;
    std::vector<EditorCell> Cells;
    std::vector<std::size_t> RowFirstCell;  // one per display row
    std::vector<HtmlToken> Tokens;
    std::size_t LineBytes = 0;
    bool Coloured = false;  // the cells carry their token kinds

    std::size_t RowCount() const { return RowFirstCell.size(); }
    std::size_t RowEndCell(std::size_t row) const {
        return row + 1 < RowFirstCell.size() ? RowFirstCell[row + 1] : Cells.size();
    }
    // The byte offset of a unit of the text, rounded up to the next character start.
    std::size_t ByteOfUnit(std::size_t unit) const {
        const auto it = std::upper_bound(Cells.begin(), Cells.end(), unit,
                                         [](std::size_t u, const EditorCell& c) { return u < c.Unit; });
        if (it == Cells.begin()) return 0;
        const EditorCell& cell = *(it - 1);
        return unit == cell.Unit ? cell.Byte : cell.Byte + cell.Bytes;
    }
    // The first unit of the character at a byte offset (the text's length at the line's end).
    std::size_t UnitOfByte(std::size_t byte) const {
        const auto it = std::lower_bound(Cells.begin(), Cells.end(), byte,
                                         [](const EditorCell& c, std::size_t b) { return c.Byte < b; });
        return it == Cells.end() ? Text.size() : it->Unit;
    }
};

// What the editor keeps of a long line so that drawing it and moving the caret on it need only the
// characters around the place in question: the columns at checkpoints (character starts about
// kCheckpointBytes apart), the display rows when word wrap is on, and the colouring as runs of one
// token kind, in bytes. Made when first needed and dropped by every change of the text.
struct EditorLongLine {
    static constexpr std::size_t kCheckpointBytes = 1024;

    std::size_t Line = 0;
    unsigned long long Revision = 0;
    int Wrap = 0;
    std::vector<std::size_t> CheckBytes;    // the first is 0
    std::vector<std::size_t> CheckColumns;  // columns without wrapping at those bytes
    std::vector<std::size_t> Rows;          // with word wrap: where each display row begins; else {0}
    // The colouring, made a stretch at a time: the runs cover the characters before ColouredBytes.
    static constexpr std::size_t kLexStepUnits = 1 << 16;
    bool Coloured = false;    // begun
    bool Complete = false;    // the runs cover the whole line
    unsigned Generation = 0;  // of the colouring scheme the runs are made with
    int StateBefore = 0;
    std::vector<std::size_t> RunStarts;  // the first is 0
    std::vector<HtmlTokenKind> RunKinds;
    std::size_t ColouredBytes = 0;
    // While it is under way: the line's units (decoded a character at a time, as drawn), how far the
    // lexer has come and its state there, and its runs in units from the one over ColouredUnits on.
    std::u16string Units;
    std::size_t DecodedBytes = 0;
    std::size_t LexedUnits = 0;
    int LexState = 0;
    std::size_t ColouredUnits = 0;
    std::vector<std::size_t> UnitStarts;
    std::vector<HtmlTokenKind> UnitKinds;
};

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);

constexpr int kMinWrapByte = 20;
constexpr int kMaxWrapByte = 250;
constexpr int kGaugeRange = 10;
constexpr int kLeftbarDigits = 3;
constexpr int kUnindentSearchLines = 1000;
constexpr char kIdeographicSpace[] = "\x81\x40";
// Dragged text carries its CP932 bytes too, so that a drop within the program keeps every byte.
constexpr char kCp932Mime[] = "application/x-kotobane-cp932";

// The decoded text of a line, for the colouring's states: the whole line at once.
std::u16string DecodeLine(std::string_view line) {
    bool ascii = true;
    for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::u16string(line.begin(), line.end());
    return Cp932ToUnicode(line);
}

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

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The columns a character takes at a column of its row: a tab runs to the next tab stop (and with
// word wrap no further than the wrap column), any other character takes its bytes.
int CharWidthAt(std::string_view line, std::size_t pos, std::size_t length, std::size_t column, int wrap) {
    if (line[pos] != '\t') return static_cast<int>(length);
    int width = TEditor::kTabWidth - static_cast<int>(column % TEditor::kTabWidth);
    if (wrap > 0 && static_cast<long long>(column) + width > wrap)
        width = std::max(0, wrap - static_cast<int>(column));
    return width;
}

// Appends the decoded units of the character at `pos` (of `length` bytes); true when it is drawn as a
// box: a control character or a byte that is no character.
bool AppendCharUnits(std::string_view line, std::size_t pos, std::size_t length, std::u16string& text) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
        text.push_back(c);
        return c != '\t' && (c < 0x20 || c == 0x7F);
    }
    if (c >= 0xA1 && c <= 0xDF) {
        text.push_back(static_cast<char16_t>(0xFF61 + c - 0xA1));
        return false;
    }
    const std::u16string decoded = Cp932ToUnicode(line.substr(pos, length));
    text += decoded;
    // A byte that is no character decodes to a supplementary private-use escape.
    bool special = false;
    for (char16_t u : decoded) special = special || (u >= 0xD800 && u <= 0xDFFF);
    return special;
}

// Word classes for word-wise caret moves: blanks, ASCII word characters, double-byte and katakana
// characters, other signs.
int WordClass(std::string_view line, std::size_t pos) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c == ' ' || c == '\t') return 0;
    if (std::isalnum(c) || c == '_') return 1;
    if (CharLengthAt(line, pos) == 2 || (c >= 0xA1 && c <= 0xDF)) return 2;
    return 3;
}

}  // namespace

TEditor::TEditor(QWidget* parent)
    : QAbstractScrollArea(parent), FGutter(new EditorGutter(this)), FRuler(new EditorRuler(this)) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")});
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    FBuffer.SetUndoLimit(kUndoLimit);
    FStates.assign(1, HtmlLexer::kInitialState);
    FIdle.setSingleShot(true);
    FIdle.setInterval(0);
    connect(&FIdle, &QTimer::timeout, this, &TEditor::ComputeStatesInIdleTime);
    FBlink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&FBlink, &QTimer::timeout, this, [this] {
        FCaretShown = !FCaretShown;
        viewport()->update(CurrentCaretRect().adjusted(-2, 0, 2, 0));
    });
    FDragScroll.setInterval(50);
    connect(&FDragScroll, &QTimer::timeout, this, [this] {
        if (FSelecting) {
            DragSelectionTo(FDragPoint);
        } else {
            FDragScroll.stop();
        }
    });
    SetScrollBars(TScrollStyle::ssBoth);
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

void TEditor::TextReplaced() {
    FLongLines.clear();
    FCaret = FAnchor = 0;
    FCaretBeyond = 0;
    FPreferredColumn = -1;
    std::vector<int>().swap(FStates);
    FStates.assign(FBuffer.LineCount(), HtmlLexer::kInitialState);
    FValidStates = FResumeStates = 0;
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
    SetText({});
    std::optional<std::string> bytes = ReadWholeFile(path, error);
    if (!bytes) return false;
    std::string text = EditorTextFromFileBytes(*bytes);
    bytes.reset();
    TakeText(std::move(text));
    return true;
}

bool TEditor::SaveToFile(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, FBuffer.Text(), error);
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
    if (FFountain) disconnect(FFountain, nullptr, this, nullptr);
    FFountain = fountain;
    if (FFountain) connect(FFountain, &THTMLFountain::Changed, this, &TEditor::OnFountainChanged);
    OnFountainChanged();
}

THTMLFountain* TEditor::Fountain() const {
    return FFountain;
}

const HtmlLexer& TEditor::Lexer() const {
    return FFountain ? FFountain->Lexer() : FPlainLexer;
}

void TEditor::OnFountainChanged() {
    // Reserved words change the states; formats change the colours of what is drawn next.
    FValidStates = FResumeStates = 0;
    if (FFountain) FIdle.start();
    viewport()->update();
}

void TEditor::EnsureStates(std::size_t lines) const {
    lines = std::min(lines, FBuffer.LineCount());
    const HtmlLexer& lexer = Lexer();
    while (FValidStates < lines) {
        const std::size_t line = FValidStates;
        const int before = line == 0 ? HtmlLexer::kInitialState : FStates[line - 1];
        const int state = lexer.LexLine(DecodeLine(FBuffer.Line(line)), before, nullptr);
        const bool same = FStates[line] == state;
        FStates[line] = state;
        ++FValidStates;
        // Past the edited lines, meeting the state the line had before the edit means every later
        // state is as it was.
        if (same && line >= FStatesEditEnd && FResumeStates > FValidStates) FValidStates = FResumeStates;
    }
}

int TEditor::StateBefore(std::size_t line) const {
    if (line == 0) return HtmlLexer::kInitialState;
    EnsureStates(line);
    return FStates[line - 1];
}

void TEditor::StatesChangedFrom(std::size_t line, std::size_t removedBreaks, std::size_t addedBreaks) {
    // Keep the later lines' states in step with their lines, for picking them up again.
    const auto at = FStates.begin() + static_cast<std::ptrdiff_t>(line) + 1;
    if (addedBreaks > removedBreaks) {
        FStates.insert(at, addedBreaks - removedBreaks, HtmlLexer::kInitialState);
    } else if (removedBreaks > addedBreaks) {
        FStates.erase(at, at + static_cast<std::ptrdiff_t>(removedBreaks - addedBreaks));
    }
    std::size_t resume = 0;
    if (FValidStates > line + removedBreaks + 1) resume = FValidStates + addedBreaks - removedBreaks;
    FResumeStates = resume;
    FValidStates = std::min(FValidStates, line);
    FStatesEditEnd = line + addedBreaks + 1;
    if (FFountain) FIdle.start();
}

void TEditor::ComputeStatesInIdleTime() {
    if (!FFountain) return;
    QElapsedTimer clock;
    clock.start();
    // First the colours of the long lines being drawn, then the states of the lines.
    bool more = false;
    for (const auto& index : FLongLines) {
        if (!index->Coloured || index->Complete) continue;
        if (ColourLongLine(*index, SIZE_MAX, QDeadlineTimer(std::max<qint64>(1, 20 - clock.elapsed())))) {
            viewport()->update();
        } else {
            more = true;
        }
    }
    const std::size_t total = FBuffer.LineCount();
    while (!more && FValidStates < total && clock.elapsed() < 20) EnsureStates(std::min(total, FValidStates + 500));
    if (more || FValidStates < total) FIdle.start();
}

EditorLineLayout TEditor::LayoutLine(std::size_t line, bool colour) const {
    EditorLineLayout layout;
    const std::string_view bytes = FBuffer.Line(line);
    layout.LineBytes = bytes.size();
    const int wrap = FWordWrap ? FWrapByte : 0;
    std::vector<std::size_t> rowStarts;
    WrapRows(bytes, wrap, &rowStarts);
    layout.Text.reserve(bytes.size());
    layout.Cells.reserve(bytes.size());
    layout.RowFirstCell.push_back(0);
    std::size_t nextRow = 0;
    int column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (nextRow < rowStarts.size() && rowStarts[nextRow] == i) {
            layout.RowFirstCell.push_back(layout.Cells.size());
            ++nextRow;
            column = 0;
        }
        const std::size_t length = CharLengthAt(bytes, i);
        const std::size_t unit = layout.Text.size();
        const int width = CharWidthAt(bytes, i, length, static_cast<std::size_t>(column), wrap);
        const bool special = AppendCharUnits(bytes, i, length, layout.Text);
        layout.Cells.push_back({i, length, unit, layout.Text.size() - unit, column, width, special});
        column += width;
        i += length;
    }
    if (colour && FFountain) {
        Lexer().LexLine(layout.Text, StateBefore(line), &layout.Tokens);
        // A character takes the colour of the token over its first unit.
        std::size_t token = 0;
        for (EditorCell& cell : layout.Cells) {
            while (token < layout.Tokens.size() &&
                   layout.Tokens[token].Start + layout.Tokens[token].Length <= cell.Unit)
                ++token;
            if (token < layout.Tokens.size()) cell.Kind = layout.Tokens[token].Kind;
        }
        layout.Coloured = true;
    }
    return layout;
}

// A long line: its index, made or brought up to date for the wrap column; none for other lines.
EditorLongLine* TEditor::LongLine(std::size_t line) const {
    const std::string_view bytes = FBuffer.Line(line);
    if (bytes.size() < kLongLineBytes) return nullptr;
    const int wrap = FWordWrap ? FWrapByte : 0;
    auto found = std::find_if(FLongLines.begin(), FLongLines.end(), [&](const auto& l) { return l->Line == line; });
    if (found != FLongLines.end() && ((*found)->Revision != FBuffer.Revision() || (*found)->Wrap != wrap)) {
        FLongLines.erase(found);
        found = FLongLines.end();
    }
    if (found == FLongLines.end()) {
        // A few lines are kept; the one used longest ago goes.
        if (FLongLines.size() >= 64) FLongLines.erase(FLongLines.begin());
        auto made = std::make_unique<EditorLongLine>();
        made->Line = line;
        made->Revision = FBuffer.Revision();
        made->Wrap = wrap;
        std::size_t column = 0;
        std::size_t next = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            if (i >= next) {
                made->CheckBytes.push_back(i);
                made->CheckColumns.push_back(column);
                next = i + EditorLongLine::kCheckpointBytes;
            }
            // Only tabs take other columns than bytes: a run of other ASCII goes at once.
            const std::size_t runEnd = std::min(bytes.size(), next);
            std::size_t j = i;
            while (j < runEnd && static_cast<unsigned char>(bytes[j]) < 0x80 && bytes[j] != '\t') ++j;
            if (j > i) {
                column += j - i;
                i = j;
                continue;
            }
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == '\t') {
                column += static_cast<std::size_t>(kTabWidth) - column % kTabWidth;
                ++i;
            } else {
                const std::size_t length = CharLengthAt(bytes, i);
                column += length;
                i += length;
            }
        }
        if (made->CheckBytes.empty()) {
            made->CheckBytes.push_back(0);
            made->CheckColumns.push_back(0);
        }
        made->Rows.push_back(0);
        WrapRows(bytes, wrap, &made->Rows);
        FLongLines.push_back(std::move(made));
        found = FLongLines.end() - 1;
    } else if (found + 1 != FLongLines.end()) {
        std::rotate(found, found + 1, FLongLines.end());
        found = FLongLines.end() - 1;
    }
    return found->get();
}

bool TEditor::ColourLongLine(EditorLongLine& index, std::size_t upTo, QDeadlineTimer deadline) const {
    if (!FFountain) return false;
    const std::string_view bytes = FBuffer.Line(index.Line);
    const int before = StateBefore(index.Line);
    if (!index.Coloured || index.Generation != FFountain->Generation() || index.StateBefore != before) {
        index.Coloured = true;
        index.Complete = false;
        index.Generation = FFountain->Generation();
        index.StateBefore = before;
        index.RunStarts.clear();
        index.RunKinds.clear();
        index.ColouredBytes = index.ColouredUnits = index.LexedUnits = 0;
        index.LexState = before;
        index.UnitStarts.clear();
        index.UnitKinds.clear();
        index.Units.clear();
        index.Units.reserve(bytes.size());
        index.DecodedBytes = 0;
    }
    upTo = std::min(upTo, bytes.size());
    if (index.ColouredBytes >= upTo) return true;
    // The lexer looks ahead as far as a token needs: it starts once the whole line is decoded, which
    // goes a megabyte at a time.
    while (index.DecodedBytes < bytes.size()) {
        if (deadline.hasExpired()) return false;
        const std::size_t limit = std::min(bytes.size(), index.DecodedBytes + (std::size_t{1} << 20));
        std::size_t i = index.DecodedBytes;
        while (i < limit) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                index.Units.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
                continue;
            }
            const std::size_t length = CharLengthAt(bytes, i);
            AppendCharUnits(bytes, i, length, index.Units);
            i += length;
        }
        index.DecodedBytes = i;
    }
    const HtmlLexer::TokenSink sink = [&](HtmlTokenKind kind, std::size_t start, std::size_t) {
        if (index.UnitKinds.empty() || index.UnitKinds.back() != kind) {
            index.UnitStarts.push_back(start);
            index.UnitKinds.push_back(kind);
        }
    };
    std::u16string scratch;
    while (index.ColouredBytes < upTo) {
        if (deadline.hasExpired()) return false;
        if (index.LexedUnits < index.Units.size()) {
            const std::size_t stop = std::min(index.Units.size(), index.LexedUnits + EditorLongLine::kLexStepUnits);
            index.LexState =
                Lexer().LexLinePart(index.Units, index.LexState, index.LexedUnits, stop, sink, &index.LexedUnits);
        }
        // The characters whose first unit the lexer has passed take the kind of the run over it.
        const bool lexed = index.LexedUnits >= index.Units.size();
        std::size_t run = 0;
        while (index.ColouredBytes < bytes.size() && (lexed || index.ColouredUnits < index.LexedUnits)) {
            const std::size_t i = index.ColouredBytes;
            while (run + 1 < index.UnitStarts.size() && index.UnitStarts[run + 1] <= index.ColouredUnits) ++run;
            const HtmlTokenKind kind = index.UnitKinds.empty() ? HtmlTokenKind::Text : index.UnitKinds[run];
            if (index.RunKinds.empty() || index.RunKinds.back() != kind) {
                index.RunStarts.push_back(i);
                index.RunKinds.push_back(kind);
            }
            const std::size_t length = CharLengthAt(bytes, i);
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
                ++index.ColouredUnits;
            } else {
                scratch.clear();
                AppendCharUnits(bytes, i, length, scratch);
                index.ColouredUnits += scratch.size();
            }
            index.ColouredBytes += length;
        }
        const auto used = static_cast<std::ptrdiff_t>(run);
        index.UnitStarts.erase(index.UnitStarts.begin(), index.UnitStarts.begin() + used);
        index.UnitKinds.erase(index.UnitKinds.begin(), index.UnitKinds.begin() + used);
        if (index.ColouredBytes >= bytes.size()) {
            index.Complete = true;
            std::u16string().swap(index.Units);
            std::vector<std::size_t>().swap(index.UnitStarts);
            std::vector<HtmlTokenKind>().swap(index.UnitKinds);
            index.RunStarts.shrink_to_fit();
            index.RunKinds.shrink_to_fit();
        }
    }
    return true;
}

// The display rows of a line as the byte offsets at which they begin.
const std::vector<std::size_t>& TEditor::RowsOf(std::size_t line, std::vector<std::size_t>& scratch) const {
    if (const EditorLongLine* index = LongLine(line)) return index->Rows;
    scratch.assign(1, 0);
    if (FWordWrap) WrapRows(FBuffer.Line(line), FWrapByte, &scratch);
    return scratch;
}

// The first character at or after a byte offset of a line whose column (counted from `fromColumn` at
// `from`, a character start) reaches `column`; gives its offset and its column.
std::pair<std::size_t, std::size_t> TEditor::WalkToColumn(std::size_t line, std::size_t from, std::size_t fromColumn,
                                                          std::size_t column) const {
    const std::string_view bytes = FBuffer.Line(line);
    const int wrap = FWordWrap ? FWrapByte : 0;
    std::size_t i = from, at = fromColumn;
    while (i < bytes.size()) {
        const std::size_t length = CharLengthAt(bytes, i);
        const int width = CharWidthAt(bytes, i, length, at, wrap);
        if (at + static_cast<std::size_t>(width) > column) break;
        at += static_cast<std::size_t>(width);
        i += length;
    }
    return {i, at};
}

// The column of a character start of a line, in its display row.
std::size_t TEditor::ColumnInLine(std::size_t line, std::size_t offset) const {
    const std::string_view bytes = FBuffer.Line(line);
    const int wrap = FWordWrap ? FWrapByte : 0;
    std::size_t from = 0, column = 0;
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    from = *(std::upper_bound(rows.begin(), rows.end(), offset) - 1);
    if (!FWordWrap) {
        if (const EditorLongLine* index = LongLine(line)) {
            const auto k = static_cast<std::size_t>(
                std::upper_bound(index->CheckBytes.begin(), index->CheckBytes.end(), offset) -
                index->CheckBytes.begin() - 1);
            from = index->CheckBytes[k];
            column = index->CheckColumns[k];
        }
    }
    for (std::size_t i = from; i < offset && i < bytes.size();) {
        const std::size_t length = CharLengthAt(bytes, i);
        column += static_cast<std::size_t>(CharWidthAt(bytes, i, length, column, wrap));
        i += length;
    }
    return column;
}

// A part of a line, whole characters from `from` (a character start whose column in its row is
// `column`) up to `to`, laid out as one row; coloured when asked and the editor has a colouring.
EditorLineLayout TEditor::LayoutPart(std::size_t line, std::size_t from, std::size_t to, std::size_t column,
                                     bool colour, QDeadlineTimer deadline) const {
    EditorLineLayout layout;
    const std::string_view bytes = FBuffer.Line(line);
    layout.LineBytes = bytes.size();
    layout.RowFirstCell.push_back(0);
    const int wrap = FWordWrap ? FWrapByte : 0;
    to = std::min(to, bytes.size());
    EditorLongLine* index = colour && FFountain ? LongLine(line) : nullptr;
    std::size_t run = 0;
    if (index) {
        // What the colouring has not reached within the time given is drawn plain for now; it goes on
        // in idle time.
        if (!ColourLongLine(*index, to, deadline)) FIdle.start();
        run = static_cast<std::size_t>(std::upper_bound(index->RunStarts.begin(), index->RunStarts.end(), from) -
                                       index->RunStarts.begin());
        run = run > 0 ? run - 1 : 0;
        layout.Coloured = true;
    }
    for (std::size_t i = from; i < to;) {
        const std::size_t length = CharLengthAt(bytes, i);
        const std::size_t unit = layout.Text.size();
        const int width = CharWidthAt(bytes, i, length, column, wrap);
        const bool special = AppendCharUnits(bytes, i, length, layout.Text);
        EditorCell cell{i, length, unit, layout.Text.size() - unit, static_cast<int>(column), width, special};
        if (index && i < index->ColouredBytes) {
            while (run + 1 < index->RunStarts.size() && index->RunStarts[run + 1] <= i) ++run;
            cell.Kind = index->RunKinds[run];
        }
        layout.Cells.push_back(cell);
        column += static_cast<std::size_t>(width);
        i += length;
    }
    return layout;
}

TEditorToken TEditor::TokenAtCaret() const {
    const std::size_t line = FBuffer.LineOf(FCaret);
    const std::size_t start = FBuffer.LineStart(line);
    const std::string_view bytes = FBuffer.Line(line);
    const std::size_t offset = FCaret - start;
    // The line's units as drawn; the caret's unit is the first of the character at or after it.
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t caretUnit = SIZE_MAX;
    for (std::size_t i = 0; i < bytes.size();) {
        if (i >= offset && caretUnit == SIZE_MAX) caretUnit = text.size();
        const std::size_t length = CharLengthAt(bytes, i);
        AppendCharUnits(bytes, i, length, text);
        i += length;
    }
    if (caretUnit == SIZE_MAX) caretUnit = text.size();
    const HtmlToken token = Lexer().TokenAt(text, StateBefore(line), caretUnit);
    std::u16string().swap(text);
    // The token's ends in bytes: a unit inside a character counts from the character's end.
    std::size_t first = 0, last = 0;
    std::u16string scratch;
    for (std::size_t i = 0, unit = 0; i < bytes.size();) {
        const std::size_t length = CharLengthAt(bytes, i);
        scratch.clear();
        AppendCharUnits(bytes, i, length, scratch);
        const std::size_t next = unit + scratch.size();
        if (unit <= token.Start) first = unit == token.Start ? i : i + length;
        if (unit <= token.Start + token.Length) last = unit == token.Start + token.Length ? i : i + length;
        if (unit > token.Start + token.Length) break;
        unit = next;
        i += length;
    }
    TEditorToken result;
    result.Kind = token.Kind;
    result.Text = std::string(bytes.substr(first, last - first));
    result.Start = static_cast<int>(start + first);
    result.Length = static_cast<int>(last - first);
    return result;
}

void TEditor::SelectTokenAtCaret() {
    const TEditorToken token = TokenAtCaret();
    SetSelection(static_cast<std::size_t>(token.Start), static_cast<std::size_t>(token.Start + token.Length));
}

QList<QTextLayout::FormatRange> TEditor::LineFormats(std::size_t line) {
    QList<QTextLayout::FormatRange> ranges;
    if (!FFountain || line >= FBuffer.LineCount()) return ranges;
    const EditorLineLayout layout = LayoutLine(line, true);
    for (const HtmlToken& t : layout.Tokens) {
        const QTextCharFormat format = FFountain->Format(t.Kind);
        if (format.isEmpty()) continue;
        const std::size_t first = layout.ByteOfUnit(t.Start);
        const std::size_t last = layout.ByteOfUnit(t.Start + t.Length);
        ranges.append({static_cast<int>(first), static_cast<int>(last - first), format});
    }
    return ranges;
}

QList<QTextLayout::FormatRange> TEditor::LineFormats(std::size_t line, std::size_t from, std::size_t to) {
    QList<QTextLayout::FormatRange> ranges;
    if (!FFountain || line >= FBuffer.LineCount()) return ranges;
    const std::size_t start = FBuffer.LineStart(line);
    from = FBuffer.CharStartAtOrBefore(start + std::min(from, FBuffer.Line(line).size())) - start;
    EditorLineLayout whole;
    const bool isLong = LongLine(line) != nullptr;
    if (!isLong) whole = LayoutLine(line, true);
    const EditorLineLayout layout =
        isLong ? LayoutPart(line, from, to, ColumnInLine(line, from), true, QDeadlineTimer::Forever) : std::move(whole);
    for (const EditorCell& cell : layout.Cells) {
        if (cell.Byte < from || cell.Byte >= to) continue;
        const QTextCharFormat format = FFountain->Format(cell.Kind);
        if (format.isEmpty()) continue;
        const int at = static_cast<int>(cell.Byte);
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == at && ranges.back().format == format) {
            ranges.back().length += static_cast<int>(cell.Bytes);
        } else {
            ranges.append({at, static_cast<int>(cell.Bytes), format});
        }
    }
    return ranges;
}

// --- Layout properties ---

void TEditor::SetScrollBars(TScrollStyle style) {
    FScrollBars = style;
    const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TEditor::SetWordWrap(bool on) {
    if (FWordWrap == on) return;
    const std::size_t topLine = LineOfRow(static_cast<std::size_t>(TopRow()));
    FWordWrap = on;
    RebuildRows();
    UpdateScrollBars();
    verticalScrollBar()->setValue(static_cast<int>(FirstRowOfLine(topLine)));
    viewport()->update();
}

void TEditor::SetWrapByte(int columns) {
    const int wrap = std::clamp(columns, kMinWrapByte, kMaxWrapByte);
    if (wrap == FWrapByte) return;
    const std::size_t topLine = LineOfRow(static_cast<std::size_t>(TopRow()));
    FWrapByte = wrap;
    if (FWordWrap) {
        RebuildRows();
        UpdateScrollBars();
        verticalScrollBar()->setValue(static_cast<int>(FirstRowOfLine(topLine)));
        viewport()->update();
    }
}

void TEditor::SetWrapMarkVisible(bool on) {
    FWrapMarkVisible = on;
    viewport()->update();
}

void TEditor::SetRetMarkVisible(bool on) {
    FRetMarkVisible = on;
    viewport()->update();
}

void TEditor::SetEofMarkVisible(bool on) {
    FEofMarkVisible = on;
    viewport()->update();
}

void TEditor::SetMarginLeft(int pixels) {
    FMarginLeft = std::max(0, pixels);
    UpdateMargins();
}

void TEditor::SetMarginCharacter(int pixels) {
    FMarginCharacter = std::max(0, pixels);
    ApplyMetrics();
}

void TEditor::SetImagebarVisible(bool on) {
    FImagebarVisible = on;
    UpdateMargins();
}

void TEditor::SetImagebarWidth(int pixels) {
    FImagebarWidth = std::max(0, pixels);
    UpdateMargins();
}

void TEditor::SetLeftbarVisible(bool on) {
    FLeftbarVisible = on;
    UpdateMargins();
}

int TEditor::LeftbarWidth() const {
    int digits = 1;
    for (std::size_t n = FBuffer.LineCount(); n >= 10; n /= 10) ++digits;
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(kLeftbarDigits, digits) + 8;
}

void TEditor::SetRulerVisible(bool on) {
    FRulerVisible = on;
    UpdateMargins();
}

int TEditor::RulerHeight() const {
    return fontMetrics().height() + 4;
}

int TEditor::TextAreaLeft() const {
    return FMarginLeft + (FImagebarVisible ? FImagebarWidth : 0) + (FLeftbarVisible ? LeftbarWidth() : 0);
}

int TEditor::ColumnWidth() const {
    return FHandleAllocated ? fontMetrics().averageCharWidth() + FMarginCharacter : 0;
}

void TEditor::HandleNeeded() {
    ensurePolished();
    FHandleAllocated = true;
}

int TEditor::TopRow() const {
    return verticalScrollBar()->value();
}

void TEditor::SetTopRow(int row) {
    const int rows = static_cast<int>(std::min<std::size_t>(RowCountTotal(), INT_MAX));
    verticalScrollBar()->setValue(std::clamp(row, 0, rows));
}

int TEditor::RowCount() const {
    return static_cast<int>(std::min<std::size_t>(RowCountTotal(), INT_MAX));
}

qreal TEditor::TabStopDistance() const {
    return kTabWidth * ColumnPixels();
}

// --- Rows ---

std::size_t TEditor::RowCountTotal() const {
    return FWordWrap ? FRowPrefix.back() : FBuffer.LineCount();
}

std::size_t TEditor::FirstRowOfLine(std::size_t line) const {
    return FWordWrap ? FRowPrefix[line] : line;
}

std::size_t TEditor::LineOfRow(std::size_t row) const {
    if (!FWordWrap) return std::min(row, FBuffer.LineCount() - 1);
    const auto it = std::upper_bound(FRowPrefix.begin(), FRowPrefix.end() - 1, row);
    return static_cast<std::size_t>(it - FRowPrefix.begin()) - 1;
}

void TEditor::RebuildRows() {
    std::vector<std::size_t>().swap(FRowPrefix);
    if (!FWordWrap) return;
    const std::size_t lines = FBuffer.LineCount();
    FRowPrefix.reserve(lines + 1);
    std::size_t rows = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        FRowPrefix.push_back(rows);
        rows += RowCountOf(FBuffer.Line(line), FWrapByte);
    }
    FRowPrefix.push_back(rows);
}

std::vector<std::size_t> TEditor::RowStarts(std::size_t line) const {
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    if (&rows != &scratch) return rows;
    return scratch;
}

std::size_t TEditor::RowOfPosition(std::size_t pos) const {
    const std::size_t line = FBuffer.LineOf(pos);
    if (!FWordWrap) return line;
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& starts = RowsOf(line, scratch);
    const std::size_t offset = pos - FBuffer.LineStart(line);
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return FRowPrefix[line] + static_cast<std::size_t>(it - starts.begin()) - 1;
}

int TEditor::ColumnOfPosition(std::size_t pos) const {
    const std::size_t line = FBuffer.LineOf(pos);
    return static_cast<int>(std::min<std::size_t>(INT_MAX, ColumnInLine(line, pos - FBuffer.LineStart(line))));
}

std::size_t TEditor::PositionAtRowColumn(std::size_t row, qreal column, std::size_t* beyond) const {
    if (beyond) *beyond = 0;
    row = std::min(row, RowCountTotal() - 1);
    const std::size_t line = LineOfRow(row);
    const std::size_t start = FBuffer.LineStart(line);
    const std::string_view bytes = FBuffer.Line(line);
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    const std::size_t r = std::min(row - FirstRowOfLine(line), rows.size() - 1);
    const bool lastRow = r + 1 == rows.size();
    const std::size_t rowEnd = lastRow ? bytes.size() : rows[r + 1];
    // Start from the last checkpoint not past the column: the characters before it end left of it.
    std::size_t i = rows[r], at = 0;
    const double wanted = std::max<double>(0, column);
    if (!FWordWrap) {
        if (const EditorLongLine* index = LongLine(line)) {
            const auto k = static_cast<std::size_t>(
                std::upper_bound(index->CheckColumns.begin(), index->CheckColumns.end(),
                                 static_cast<std::size_t>(wanted)) -
                index->CheckColumns.begin() - 1);
            i = index->CheckBytes[k];
            at = index->CheckColumns[k];
        }
    }
    const int wrap = FWordWrap ? FWrapByte : 0;
    std::size_t last = i;
    while (i < rowEnd) {
        const std::size_t length = CharLengthAt(bytes, i);
        const int width = CharWidthAt(bytes, i, length, at, wrap);
        if (column < static_cast<double>(at) + width / 2.0) return start + i;
        last = i;
        at += static_cast<std::size_t>(width);
        i += length;
    }
    // Past the row's end: the line's end, or before the last character of a row that wraps on.
    if (!lastRow) return start + last;
    if (beyond) {
        const double nearest = std::floor(column + 0.5);
        if (nearest > static_cast<double>(at)) *beyond = static_cast<std::size_t>(nearest) - at;
    }
    return start + bytes.size();
}

// --- Caret and selection ---

int TEditor::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int TEditor::VisibleRows() const {
    return std::max(1, viewport()->height() / LineHeight());
}

QRect TEditor::CaretRect(std::size_t pos) const {
    pos = FBuffer.CharStartAtOrBefore(pos);
    const long long row = static_cast<long long>(RowOfPosition(pos)) - TopRow();
    const int x =
        static_cast<int>(std::floor(ColumnOfPosition(pos) * ColumnPixels())) - horizontalScrollBar()->value();
    return QRect(x, static_cast<int>(row * LineHeight()), 2, LineHeight());
}

// The caret's own rectangle: at its position, moved by the columns it stands beyond its line's end.
QRect TEditor::CurrentCaretRect() const {
    const QRect at = CaretRect(FCaret);
    if (FCaretBeyond == 0) return at;
    const double x = (static_cast<double>(ColumnOfPosition(FCaret)) + static_cast<double>(FCaretBeyond)) *
                     ColumnPixels();
    return QRect(static_cast<int>(std::floor(x)) - horizontalScrollBar()->value(), at.top(), at.width(),
                 at.height());
}

std::size_t TEditor::PositionAt(QPoint point) const {
    const long long row = std::max(
        0LL, TopRow() + static_cast<long long>(std::floor(static_cast<double>(point.y()) / LineHeight())));
    const qreal column = (point.x() + horizontalScrollBar()->value()) / ColumnPixels();
    return PositionAtRowColumn(static_cast<std::size_t>(row), column);
}

std::size_t TEditor::PositionAt(QPoint point, std::size_t* beyond) const {
    const long long row = std::max(
        0LL, TopRow() + static_cast<long long>(std::floor(static_cast<double>(point.y()) / LineHeight())));
    const qreal column = (point.x() + horizontalScrollBar()->value()) / ColumnPixels();
    return PositionAtRowColumn(static_cast<std::size_t>(row), column, beyond);
}

void TEditor::SetCaretPosition(std::size_t pos, bool keepAnchor) {
    FCaret = FBuffer.CharStartAtOrBefore(pos);
    if (!keepAnchor) FAnchor = FCaret;
    FPreferredColumn = -1;
    CaretChanged();
}

void TEditor::SetSelection(std::size_t anchor, std::size_t caret) {
    FAnchor = FBuffer.CharStartAtOrBefore(anchor);
    FCaret = FBuffer.CharStartAtOrBefore(caret);
    FPreferredColumn = -1;
    CaretChanged();
}

std::string TEditor::SelectedText() const {
    return FBuffer.Text().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TEditor::SelectAll() {
    SetSelection(0, FBuffer.Size());
}

void TEditor::CaretChanged(bool keepPreferredColumn, std::size_t beyond) {
    if (!keepPreferredColumn) FPreferredColumn = -1;
    const bool wasBeyond = FCaretBeyond > 0;
    FCaretBeyond = beyond;
    if (wasBeyond || beyond > 0) UpdateScrollBars();
    FBuffer.BreakTyping();
    FCaretShown = true;
    if (FBlink.isActive()) FBlink.start();
    EnsureCaretVisible();
    viewport()->update();
    FRuler->update();
}

void TEditor::EnsureCaretVisible() {
    const std::size_t row = RowOfPosition(FCaret);
    const int rows = VisibleRows();
    const long long top = TopRow();
    if (static_cast<long long>(row) < top) {
        verticalScrollBar()->setValue(static_cast<int>(row));
    } else if (static_cast<long long>(row) >= top + rows) {
        verticalScrollBar()->setValue(static_cast<int>(row) - rows + 1);
    }
    const qreal x =
        (static_cast<double>(ColumnOfPosition(FCaret)) + static_cast<double>(FCaretBeyond)) * ColumnPixels();
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (x < left) {
        horizontalScrollBar()->setValue(static_cast<int>(x));
    } else if (width > 0 && x + 2 * ColumnPixels() > left + width) {
        horizontalScrollBar()->setValue(static_cast<int>(x + 2 * ColumnPixels()) - width);
    }
}

void TEditor::MoveCaret(TCaretMove move, bool keepAnchor) {
    std::size_t pos = FCaret;
    bool vertical = false;
    std::size_t beyond = 0;
    const std::size_t line = FBuffer.LineOf(pos);
    const std::string_view text = FBuffer.Line(line);
    const std::size_t start = FBuffer.LineStart(line);
    const bool collapse = HasSelection() && !keepAnchor;
    switch (move) {
        case TCaretMove::Left:
            if (!collapse && FCaretBeyond > 0) {
                beyond = FCaretBeyond - 1;  // back through the blank beyond the line's end
            } else {
                pos = collapse ? SelectionStart() : FBuffer.PreviousCharStart(pos);
            }
            break;
        case TCaretMove::Right:
            if (!collapse && pos == start + text.size()) {
                // Past the end of a line the caret goes on into the blank, with word wrap up to the
                // wrap column.
                beyond = FCaretBeyond;
                const std::size_t column = static_cast<std::size_t>(ColumnOfPosition(pos)) + beyond;
                if (FWordWrap ? column < static_cast<std::size_t>(FWrapByte) : beyond < kMaxCaretBeyond) ++beyond;
            } else {
                pos = collapse ? SelectionEnd() : FBuffer.NextCharStart(pos);
            }
            break;
        case TCaretMove::WordLeft: {
            if (pos == start) {
                pos = FBuffer.PreviousCharStart(pos);
                break;
            }
            std::size_t at = pos - start;
            auto previous = [&](std::size_t p) { return FBuffer.PreviousCharStart(start + p) - start; };
            while (at > 0 && WordClass(text, previous(at)) == 0) at = previous(at);
            if (at > 0) {
                const int cls = WordClass(text, previous(at));
                while (at > 0 && WordClass(text, previous(at)) == cls) at = previous(at);
            }
            pos = start + at;
            break;
        }
        case TCaretMove::WordRight: {
            std::size_t at = pos - start;
            if (at >= text.size()) {
                pos = FBuffer.NextCharStart(pos);
                break;
            }
            const int cls = WordClass(text, at);
            while (at < text.size() && WordClass(text, at) == cls) at += CharLengthAt(text, at);
            while (at < text.size() && WordClass(text, at) == 0) at += CharLengthAt(text, at);
            pos = start + at;
            break;
        }
        case TCaretMove::Up:
        case TCaretMove::Down:
        case TCaretMove::PageUp:
        case TCaretMove::PageDown: {
            vertical = true;
            if (FPreferredColumn < 0)
                FPreferredColumn = static_cast<int>(
                    std::min<std::size_t>(INT_MAX, static_cast<std::size_t>(ColumnOfPosition(FCaret)) + FCaretBeyond));
            const long long page = std::max(1, VisibleRows() - 1);
            const long long step = move == TCaretMove::Up       ? -1
                                   : move == TCaretMove::Down   ? 1
                                   : move == TCaretMove::PageUp ? -page
                                                                : page;
            const long long row = static_cast<long long>(RowOfPosition(FCaret));
            const long long target = std::clamp(row + step, 0LL, static_cast<long long>(RowCountTotal()) - 1);
            if (move == TCaretMove::PageUp || move == TCaretMove::PageDown)
                verticalScrollBar()->setValue(TopRow() + static_cast<int>(target - row));
            pos = PositionAtRowColumn(static_cast<std::size_t>(target), FPreferredColumn, &beyond);
            break;
        }
        case TCaretMove::RowStart:
        case TCaretMove::RowEnd: {
            std::vector<std::size_t> scratch;
            const std::vector<std::size_t>& starts = RowsOf(line, scratch);
            const auto it = std::upper_bound(starts.begin(), starts.end(), pos - start);
            const std::size_t r = static_cast<std::size_t>(it - starts.begin()) - 1;
            if (move == TCaretMove::RowStart) {
                pos = start + starts[r];
            } else if (r + 1 < starts.size()) {
                pos = FBuffer.PreviousCharStart(start + starts[r + 1]);
            } else {
                pos = start + text.size();
            }
            break;
        }
        case TCaretMove::TextStart:
            pos = 0;
            break;
        case TCaretMove::TextEnd:
            pos = FBuffer.Size();
            break;
    }
    FCaret = pos;
    if (!keepAnchor) FAnchor = FCaret;
    CaretChanged(vertical, beyond);
}

// --- Editing ---

void TEditor::InsertText(std::string_view bytes) {
    EditRange(SelectionStart(), SelectionEnd(), bytes);
}

void TEditor::EditRange(std::size_t from, std::size_t to, std::string_view bytes, bool typing) {
    // Text put in where the caret stands beyond the line's end comes after spaces up to the caret; a
    // line break put in there needs none.
    std::string padded;
    if (FCaretBeyond > 0 && !HasSelection() && from == FCaret && to == FCaret && !bytes.empty() &&
        bytes.front() != '\r' && bytes.front() != '\n') {
        padded.assign(FCaretBeyond, ' ');
        padded += bytes;
        bytes = padded;
    }
    const std::size_t end = FBuffer.Replace(from, to - from, bytes, FCaret, FAnchor, typing);
    FCaret = FAnchor = end;
    AfterEdit();
}

void TEditor::AfterEdit() {
    const std::size_t line = FBuffer.LastEditLine();
    const std::size_t removed = FBuffer.LastEditRemovedBreaks();
    const std::size_t added = FBuffer.LastEditAddedBreaks();
    if (FWordWrap) {
        const std::size_t oldEnd = FRowPrefix[line + removed + 1];
        std::vector<std::size_t> rows;
        std::size_t total = FRowPrefix[line];
        for (std::size_t j = 0; j <= added; ++j) {
            total += RowCountOf(FBuffer.Line(line + j), FWrapByte);
            rows.push_back(total);
        }
        const auto at = FRowPrefix.begin() + static_cast<std::ptrdiff_t>(line) + 1;
        FRowPrefix.erase(at, at + static_cast<std::ptrdiff_t>(removed) + 1);
        FRowPrefix.insert(FRowPrefix.begin() + static_cast<std::ptrdiff_t>(line) + 1, rows.begin(),
                          rows.end());
        if (total != oldEnd) {
            const std::size_t delta = total - oldEnd;  // wraps round for a decrease, as intended
            for (std::size_t i = line + added + 2; i < FRowPrefix.size(); ++i) FRowPrefix[i] += delta;
        }
    }
    StatesChangedFrom(line, removed, added);
    FLongLines.clear();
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
}

void TEditor::Copy() const {
    if (!HasSelection()) return;
    QApplication::clipboard()->setText(ToQString(Cp932ToUnicode(SelectedText())));
}

void TEditor::Cut() {
    if (!HasSelection()) return;
    Copy();
    InsertText({});
}

void TEditor::Paste() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    // Line and paragraph separators end lines too; a CP932 text holds neither.
    std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                         static_cast<std::size_t>(text.size()));
    for (char16_t& u : units)
        if (u == 0x2028 || u == 0x2029) u = u'\n';
    const std::optional<std::string> bytes =
        AcceptOutsideText(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
    if (bytes) InsertText(*bytes);
}

void TEditor::Undo() {
    std::size_t caret = 0, anchor = 0;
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

bool TEditor::HandleEditKey(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier) ||
               (event->key() == Qt::Key_Z &&
                event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        Redo();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else {
        switch (event->key()) {
            case Qt::Key_Left:
                MoveCaret(control ? TCaretMove::WordLeft : TCaretMove::Left, shift);
                return true;
            case Qt::Key_Right:
                MoveCaret(control ? TCaretMove::WordRight : TCaretMove::Right, shift);
                return true;
            case Qt::Key_Up:
                if (control) {
                    verticalScrollBar()->setValue(TopRow() - 1);
                } else {
                    MoveCaret(TCaretMove::Up, shift);
                }
                return true;
            case Qt::Key_Down:
                if (control) {
                    verticalScrollBar()->setValue(TopRow() + 1);
                } else {
                    MoveCaret(TCaretMove::Down, shift);
                }
                return true;
            case Qt::Key_Home:
                MoveCaret(control ? TCaretMove::TextStart : TCaretMove::RowStart, shift);
                return true;
            case Qt::Key_End:
                MoveCaret(control ? TCaretMove::TextEnd : TCaretMove::RowEnd, shift);
                return true;
            case Qt::Key_PageUp:
                MoveCaret(TCaretMove::PageUp, shift);
                return true;
            case Qt::Key_PageDown:
                MoveCaret(TCaretMove::PageDown, shift);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (control || (event->modifiers() & Qt::AltModifier)) return false;
                IndentNewLine();  // Shift+Return too
                return true;
            case Qt::Key_Backspace:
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
            case Qt::Key_Delete:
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
            case Qt::Key_Tab:
                if (control) return false;
                TypeText("\t");
                return true;
            case Qt::Key_Insert:
                if (shift) Paste();
                return true;
            default:
                break;
        }
        const QString text = event->text();
        if (text.isEmpty() || control || (event->modifiers() & Qt::AltModifier)) return false;
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        if (const std::optional<std::string> bytes = AcceptOutsideText(text)) TypeText(*bytes);
    }
    return true;
}

void TEditor::TypeText(std::string_view bytes) {
    EditRange(SelectionStart(), SelectionEnd(), bytes, true);
}

// --- Events ---

void TEditor::keyPressEvent(QKeyEvent* event) {
    if (HandleEditKey(event)) {
        event->accept();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TEditor::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        if (const std::optional<std::string> bytes = AcceptOutsideText(commit)) TypeText(*bytes);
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
                from = FBuffer.CharStartAtOrBefore(start + caret - std::min(caret, kLongLineBytes / 2)) - start;
                to = std::min(size, caret + kLongLineBytes / 2);
            }
            const EditorLineLayout part = LayoutPart(line, from, to, 0, false, QDeadlineTimer::Forever);
            if (query == Qt::ImSurroundingText) return ToQString(part.Text);
            const std::size_t pos = query == Qt::ImCursorPosition ? FCaret : FAnchor;
            const std::size_t clamped = std::clamp(pos, start + from, start + to);
            return static_cast<int>(part.UnitOfByte(clamped - start));
        }
        case Qt::ImCurrentSelection:
            return ToQString(Cp932ToUnicode(SelectedText()));
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TEditor::focusInEvent(QFocusEvent* event) {
    FCaretShown = true;
    FBlink.start();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TEditor::focusOutEvent(QFocusEvent* event) {
    FBlink.stop();
    FCaretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    std::size_t beyond = 0;
    const std::size_t pos = PositionAt(at, &beyond);
    event->accept();
    if (HasSelection() && !(event->modifiers() & Qt::ShiftModifier) && pos > SelectionStart() &&
        pos < SelectionEnd()) {
        // On the selection: a drag moves it; a click without a drag puts the caret there.
        FDragCandidate = true;
        FPressPoint = at;
        return;
    }
    FCaret = pos;
    if (!(event->modifiers() & Qt::ShiftModifier)) FAnchor = FCaret;
    CaretChanged(false, beyond);  // a click beyond a line's end puts the caret there
    FSelecting = true;
}

void TEditor::mouseMoveEvent(QMouseEvent* event) {
    if (FDragCandidate && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - FPressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        FDragCandidate = false;
        const std::string bytes = SelectedText();
        auto* data = new QMimeData;
        data->setText(ToQString(Cp932ToUnicode(bytes)));
        data->setData(QString::fromLatin1(kCp932Mime),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        FMovedByDrop = false;
        const Qt::DropAction done = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        // Moved into another place: the text leaves this one, unless it moved within this editor.
        if (done == Qt::MoveAction && !FMovedByDrop && drag->target() != viewport()) InsertText({});
        FMovedByDrop = false;
        event->accept();
        return;
    }
    if (!FSelecting || !(event->buttons() & Qt::LeftButton)) return;
    FDragPoint = event->position().toPoint();
    const bool outside = FDragPoint.y() < 0 || FDragPoint.y() >= viewport()->height();
    if (outside && !FDragScroll.isActive()) {
        FDragScroll.start();
    } else if (!outside) {
        FDragScroll.stop();
    }
    DragSelectionTo(FDragPoint);
    event->accept();
}

void TEditor::DragSelectionTo(QPoint point) {
    // Past the top or the bottom, the text scrolls a row at a time.
    if (point.y() < 0) verticalScrollBar()->setValue(TopRow() - 1);
    if (point.y() >= viewport()->height()) verticalScrollBar()->setValue(TopRow() + 1);
    // The caret stays on a row that is wholly shown, so that placing it scrolls no further.
    const QPoint inside(point.x(), std::clamp(point.y(), 0, VisibleRows() * LineHeight() - 1));
    std::size_t beyond = 0;
    FCaret = PositionAt(inside, &beyond);
    CaretChanged(false, beyond);
}

void TEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (FDragCandidate) {
        FDragCandidate = false;
        SetCaretPosition(PositionAt(event->position().toPoint()));
    }
    FSelecting = false;
    FDragScroll.stop();
    event->accept();
}

void TEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    SetCaretPosition(PositionAt(event->position().toPoint()));
    FSelecting = false;
    event->accept();
    if (OnDblClick) {
        OnDblClick(*this);
    } else {
        SelectTokenAtCaret();
    }
}

void TEditor::MoveSelectionTo(std::size_t pos) {
    pos = FBuffer.CharStartAtOrBefore(pos);
    const std::size_t start = SelectionStart();
    const std::size_t end = SelectionEnd();
    if (start == end || (pos >= start && pos <= end)) return;
    const std::string bytes = SelectedText();
    // Two undo steps: the text put in and the text taken out, the later place first, so that neither
    // edit moves the other's place.
    if (pos > end) {
        EditRange(pos, pos, bytes);
        FCaret = FAnchor = start;
        EditRange(start, end, {});
        SetSelection(pos - bytes.size(), pos);
    } else {
        FCaret = FAnchor = pos;
        EditRange(start, end, {});
        EditRange(pos, pos, bytes);
        SetSelection(pos, pos + bytes.size());
    }
}

bool TEditor::TakesDrop(const QMimeData* data) const {
    // Text only: dropped files go on to the window, which opens them.
    return data->hasFormat(QString::fromLatin1(kCp932Mime)) || (data->hasText() && !data->hasUrls());
}

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    FDropCaret = PositionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void TEditor::dragLeaveEvent(QDragLeaveEvent* event) {
    FDropCaret = SIZE_MAX;
    viewport()->update();
    event->accept();
}

void TEditor::dropEvent(QDropEvent* event) {
    FDropCaret = SIZE_MAX;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!TakesDrop(data)) {
        event->ignore();
        return;
    }
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        MoveSelectionTo(pos);
        FMovedByDrop = true;
    } else {
        std::string bytes;
        if (data->hasFormat(QString::fromLatin1(kCp932Mime))) {
            const QByteArray raw = data->data(QString::fromLatin1(kCp932Mime));
            bytes.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
        } else {
            const QString text = data->text();
            std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                                 static_cast<std::size_t>(text.size()));
            for (char16_t& u : units)
                if (u == 0x2028 || u == 0x2029) u = u'\n';
            std::optional<std::string> accepted =
                AcceptOutsideText(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
            if (!accepted) {
                event->ignore();
                return;
            }
            bytes = std::move(*accepted);
        }
        FCaret = FAnchor = FBuffer.CharStartAtOrBefore(pos);
        InsertText(bytes);
        SetSelection(FCaret - EditorBuffer::NormalisedLineBreaks(bytes).size(), FCaret);
    }
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

void TEditor::wheelEvent(QWheelEvent* event) {
    if (!OnMouseWheel) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    OnMouseWheel(*this, *event);
}

void TEditor::showEvent(QShowEvent* event) {
    FHandleAllocated = true;
    QAbstractScrollArea::showEvent(event);
}

void TEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TEditor::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) ApplyMetrics();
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
        if (typed || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) ||
            (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier) ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Home ||
            key->key() == Qt::Key_End) {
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

void TEditor::scrollContentsBy(int dx, int /*dy*/) {
    viewport()->update();
    FGutter->update();
    if (dx != 0) FRuler->update();
}

// --- Layout ---

double TEditor::HalfWidthAdvance() const {
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

qreal TEditor::ColumnPixels() const {
    return HalfWidthAdvance() + FMarginCharacter;
}

void TEditor::UpdateMargins() {
    const int left = TextAreaLeft();
    const int top = FRulerVisible ? RulerHeight() : 0;
    setViewportMargins(left, top, 0, 0);
    const QRect area = contentsRect();
    FGutter->setGeometry(area.left(), area.top() + top, left, std::max(0, area.height() - top));
    FRuler->setGeometry(area.left(), area.top(), area.width(), top);
    FRuler->setVisible(FRulerVisible);
    FGutter->update();
    FRuler->update();
}

void TEditor::UpdateScrollBars() {
    const int rows = VisibleRows();
    const std::size_t total = RowCountTotal();
    const int maxTop = static_cast<int>(std::min<std::size_t>(
        total > static_cast<std::size_t>(rows) ? total - static_cast<std::size_t>(rows) : 0, INT_MAX));
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, maxTop);
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    std::size_t columns = FWordWrap ? static_cast<std::size_t>(FWrapByte) : FBuffer.WidestLineColumns();
    if (FCaretBeyond > 0) columns = std::max(columns, static_cast<std::size_t>(ColumnOfPosition(FCaret)) + FCaretBeyond);
    const double width = (static_cast<double>(columns) + 8) * ColumnPixels();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(
        0, static_cast<int>(std::min<double>(INT_MAX, std::max(0.0, width - viewport()->width()))));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(std::max(1, static_cast<int>(ColumnPixels())));
}

// The font or the character margin changed: the bars, the scroll ranges and the text take the new sizes.
void TEditor::ApplyMetrics() {
    UpdateMargins();
    UpdateScrollBars();
    viewport()->update();
}

// --- Painting ---

void TEditor::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    PaintLines(painter, event->rect());
}

void TEditor::PaintLines(QPainter& painter, const QRect& area) {
    const QPalette colours = palette();
    painter.fillRect(area, colours.color(QPalette::Base));
    if (FBuffer.LineCount() == 0) return;
    const int lineHeight = LineHeight();
    const qreal adv = ColumnPixels();
    const qreal x0 = -horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    const int height = viewport()->height();
    const std::size_t selStart = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    const QColor textColour = colours.color(QPalette::Text);
    const QColor highlight = colours.color(QPalette::Highlight);
    const QColor highlightedText = colours.color(QPalette::HighlightedText);

    // Fonts: half-width and full-width characters, plain and bold; the character margin as spacing.
    QFont fonts[2][2];
    for (int bold = 0; bold < 2; ++bold) {
        for (int wide = 0; wide < 2; ++wide) {
            QFont f = font();
            if (bold) f.setWeight(QFont::Bold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, FMarginCharacter * (wide ? 2 : 1));
            fonts[bold][wide] = f;
        }
    }

    // The colour and weight of each token kind.
    QColor kindColour[32];
    int kindBold[32] = {};
    for (int k = 0; k < 32; ++k) {
        kindColour[k] = textColour;
        if (!FFountain) continue;
        const QTextCharFormat format = FFountain->Format(static_cast<HtmlTokenKind>(k));
        if (format.hasProperty(QTextFormat::ForegroundBrush)) kindColour[k] = format.foreground().color();
        kindBold[k] = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
    }
    // The columns the area covers, with a character to spare at each side; only long lines are cut to
    // them.
    const double scroll = horizontalScrollBar()->value();
    const auto firstColumn = static_cast<std::size_t>(std::max(0.0, (area.left() + scroll) / adv - 2));
    const auto lastColumn = static_cast<std::size_t>(std::max(0.0, (area.right() + 1 + scroll) / adv + 2));

    // Draws one display row: the cells [first, end) of a layout; `lastRow` for a line's last row and
    // `endShown` when the cells reach the row's end, so that the marks after it are drawn.
    auto drawRow = [&](const EditorLineLayout& layout, std::size_t first, std::size_t end, int startColumn,
                       std::size_t lineStart, bool lastRow, bool lastLine, bool endShown, int y) {
        int endColumn = startColumn;
        // Selection behind the characters.
        for (std::size_t i = first; i < end; ++i) {
            const EditorCell& cell = layout.Cells[i];
            endColumn = cell.Column + cell.Width;
            const std::size_t at = lineStart + cell.Byte;
            if (at >= selStart && at < selEnd)
                painter.fillRect(QRectF(x0 + cell.Column * adv, y, cell.Width * adv, lineHeight), highlight);
        }
        const std::size_t breakAt = lineStart + layout.LineBytes;
        if (endShown && lastRow && !lastLine && breakAt >= selStart && breakAt < selEnd)
            painter.fillRect(QRectF(x0 + endColumn * adv, y, adv, lineHeight), highlight);
        // The characters, in runs of one format and one width.
        QString run;
        int runColumn = 0;
        int runBold = 0, runWide = 0;
        QColor runColour;
        auto flush = [&] {
            if (run.isEmpty()) return;
            painter.setFont(fonts[runBold][runWide]);
            painter.setPen(runColour);
            painter.drawText(QPointF(x0 + runColumn * adv, y + ascent), run);
            run.clear();
        };
        for (std::size_t i = first; i < end; ++i) {
            const EditorCell& cell = layout.Cells[i];
            QColor colour = textColour;
            int bold = 0;
            if (FFountain && layout.Coloured) {
                const auto k = static_cast<std::size_t>(cell.Kind) & 31;
                colour = kindColour[k];
                bold = kindBold[k];
            }
            const std::size_t at = lineStart + cell.Byte;
            if (at >= selStart && at < selEnd) colour = highlightedText;
            const int wide = cell.Width == 2 ? 1 : 0;
            const bool tab = layout.Text[cell.Unit] == u'\t';
            if (tab || cell.Special || colour != runColour || bold != runBold || wide != runWide) flush();
            if (tab) continue;
            if (cell.Special) {
                // A control character or a byte that is no character: a small box.
                painter.setPen(colour == highlightedText ? colour : kGray);
                painter.drawRect(QRectF(x0 + cell.Column * adv + 1, y + 2, cell.Width * adv - 3, lineHeight - 5));
                continue;
            }
            if (run.isEmpty()) {
                runColumn = cell.Column;
                runColour = colour;
                runBold = bold;
                runWide = wide;
            }
            run.append(ToQString(std::u16string_view(layout.Text).substr(cell.Unit, cell.Units)));
        }
        flush();
        if (!endShown) return;
        // Marks after the row.
        const qreal x = x0 + endColumn * adv + 1;
        const qreal mid = y + lineHeight / 2.0;
        if (!lastRow) {
            if (FWrapMarkVisible && FWordWrap) {
                // Wrap mark: a short hooked arrow pointing back to the left.
                painter.setPen(kGray);
                painter.drawLine(QPointF(x + adv * 0.8, mid - 3), QPointF(x + adv * 0.8, mid + 2));
                painter.drawLine(QPointF(x + adv * 0.8, mid + 2), QPointF(x + 1, mid + 2));
                painter.drawLine(QPointF(x + 1, mid + 2), QPointF(x + 3, mid));
            }
        } else if (!lastLine) {
            if (FRetMarkVisible) {
                // Line-end mark: an arrow pointing down.
                painter.setPen(kMaroon);
                const qreal cx = x + adv / 2;
                painter.drawLine(QPointF(cx, y + 3), QPointF(cx, y + lineHeight - 3));
                painter.drawLine(QPointF(cx - 2, y + lineHeight - 5), QPointF(cx, y + lineHeight - 3));
                painter.drawLine(QPointF(cx + 2, y + lineHeight - 5), QPointF(cx, y + lineHeight - 3));
            }
        } else if (FEofMarkVisible) {
            painter.setFont(fonts[0][0]);
            painter.setPen(kTeal);
            painter.drawText(QPointF(x, y + ascent), QStringLiteral("[EOF]"));
        }
    };

    std::size_t row = static_cast<std::size_t>(TopRow());
    std::size_t line = LineOfRow(row);
    std::size_t rowInLine = row - FirstRowOfLine(line);
    int y = 0;
    std::vector<std::size_t> scratch;
    const QDeadlineTimer colourDeadline(kPaintColourMs);
    while (y < height && line < FBuffer.LineCount()) {
        const std::size_t lineStart = FBuffer.LineStart(line);
        const bool lastLine = line + 1 == FBuffer.LineCount();
        EditorLongLine* index = LongLine(line);
        std::optional<EditorLineLayout> whole;  // a short line, laid out once a row of it is drawn
        const std::size_t rowCount = index ? index->Rows.size() : FWordWrap ? RowsOf(line, scratch).size() : 1;
        for (std::size_t r = rowInLine; r < rowCount && y < height; ++r, y += lineHeight) {
            if (y + lineHeight < area.top() || y > area.bottom()) continue;
            const bool lastRow = r + 1 == rowCount;
            if (!index) {
                if (!whole) whole = LayoutLine(line, true);
                drawRow(*whole, whole->RowFirstCell[r], whole->RowEndCell(r), 0, lineStart, lastRow, lastLine, true,
                        y);
                continue;
            }
            // A long line: only the characters the area shows.
            const std::size_t bytes = FBuffer.Line(line).size();
            std::size_t from = index->Rows[r], to = lastRow ? bytes : index->Rows[r + 1];
            std::size_t column = 0;
            bool endShown = true;
            if (!FWordWrap) {
                const auto k = static_cast<std::size_t>(
                    std::upper_bound(index->CheckColumns.begin(), index->CheckColumns.end(), firstColumn) -
                    index->CheckColumns.begin() - 1);
                std::tie(from, column) =
                    WalkToColumn(line, index->CheckBytes[k], index->CheckColumns[k], firstColumn);
                const std::size_t last = WalkToColumn(line, from, column, lastColumn).first;
                to = std::min(bytes, last + 1);
                endShown = to == bytes;
            }
            const EditorLineLayout part = LayoutPart(line, from, to, column, true, colourDeadline);
            drawRow(part, 0, part.Cells.size(), static_cast<int>(column), lineStart, lastRow, lastLine, endShown, y);
        }
        ++line;
        rowInLine = 0;
    }
    const QRect caret = CurrentCaretRect();
    if (!FPreedit.isEmpty()) {
        // Text being composed by the input method, underlined at the caret.
        QFont f = font();
        f.setUnderline(true);
        painter.setFont(f);
        const QRect box(caret.left(), caret.top(), QFontMetrics(f).horizontalAdvance(FPreedit) + 2,
                        lineHeight);
        painter.fillRect(box, colours.color(QPalette::Base));
        painter.setPen(textColour);
        painter.drawText(QPointF(caret.left(), caret.top() + ascent), FPreedit);
    } else if (hasFocus() && FCaretShown) {
        painter.fillRect(caret, textColour);
    }
    if (FDropCaret != SIZE_MAX) painter.fillRect(CaretRect(FDropCaret), textColour);
}

void TEditor::PaintGutter(QPaintEvent* event) {
    QPainter painter(FGutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (!FLeftbarVisible) return;
    const int barWidth = LeftbarWidth();
    painter.fillRect(QRect(0, 0, barWidth, FGutter->height()), kSilver);
    painter.setPen(kGray);
    painter.drawLine(barWidth - 1, 0, barWidth - 1, FGutter->height());
    painter.setPen(Qt::black);
    painter.setFont(font());
    const int lineHeight = LineHeight();
    const std::size_t top = static_cast<std::size_t>(TopRow());
    const std::size_t total = RowCountTotal();
    for (int y = 0; y < FGutter->height(); y += lineHeight) {
        const std::size_t row = top + static_cast<std::size_t>(y / lineHeight);
        if (row >= total) break;
        const std::size_t line = LineOfRow(row);
        if (FirstRowOfLine(line) != row) continue;  // a wrapped line's later rows carry no number
        if (y + lineHeight < event->rect().top() || y > event->rect().bottom()) continue;
        painter.drawText(QRectF(0, y, barWidth - 4, lineHeight), Qt::AlignRight,
                         QString::number(static_cast<qulonglong>(line + 1)));
    }
}

void TEditor::GutterClicked(int y) {
    const long long row =
        TopRow() + static_cast<long long>(std::floor(static_cast<double>(y) / LineHeight()));
    const std::size_t line = LineOfRow(
        static_cast<std::size_t>(std::clamp(row, 0LL, static_cast<long long>(RowCountTotal()) - 1)));
    const std::size_t end =
        line + 1 < FBuffer.LineCount() ? FBuffer.LineStart(line + 1) : FBuffer.LineEnd(line);
    SetSelection(FBuffer.LineStart(line), end);
}

void TEditor::PaintRuler(QPaintEvent* event) {
    QPainter painter(FRuler);
    painter.fillRect(event->rect(), kSilver);
    const int h = FRuler->height();
    painter.setPen(kGray);
    painter.drawLine(0, h - 1, FRuler->width(), h - 1);
    painter.setPen(Qt::black);
    QFont small = font();
    small.setPixelSize(std::max(8, font().pixelSize() - 3));
    painter.setFont(small);
    const int left = TextAreaLeft();
    painter.setClipRect(QRect(left, 0, FRuler->width() - left, h));
    const qreal adv = ColumnPixels();
    const qreal x0 = left - horizontalScrollBar()->value();
    const int firstColumn = std::max(0, static_cast<int>((left - x0) / adv) - 1);
    for (int c = firstColumn;; ++c) {
        const qreal x = x0 + c * adv;
        if (x > FRuler->width()) break;
        const int tick = c % kGaugeRange == 0 ? h - 2 : (c % 5 == 0 ? 5 : 3);
        painter.drawLine(QPointF(x, h - 1 - tick), QPointF(x, h - 1));
        if (c % kGaugeRange == 0 && c > 0) painter.drawText(QPointF(x + 2, h - 4), QString::number(c));
    }
    // The caret's column.
    const qreal caret = left + CurrentCaretRect().left();
    painter.fillRect(QRectF(caret, 0, std::max(1.0, adv), h - 1), QColor(0, 0, 0, 60));
}
