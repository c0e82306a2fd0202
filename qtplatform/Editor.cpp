#include "qtplatform/Editor.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "qtplatform/EditorColouring.h"
#include "qtplatform/HtmlFountain.h"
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

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);

constexpr std::size_t kChunkBytes = 1 << 20;  // SetText decodes and inserts the text in slices of this size
constexpr int kMinWrapByte = 20;
constexpr int kMaxWrapByte = 250;
constexpr int kGaugeRange = 10;
constexpr int kLeftbarDigits = 3;
constexpr int kUnindentSearchLines = 1000;

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Control characters are shown as the code page's escape characters (U+F0000 + byte), which the
// document keeps as they are and which draw as visible boxes; QTextDocument would lay out or convert
// some of them specially. Cp932FromUnicode turns the escapes back into the same bytes.
void AppendForDisplay(QString& out, std::u16string_view decoded) {
    for (char16_t c : decoded) {
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F) {
            out.append(QChar(0xDB80));
            out.append(QChar(static_cast<char16_t>(0xDC00 + c)));
        } else {
            out.append(QChar(c));
        }
    }
}

bool IsIndentChar(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

// Display columns of an indent: a tab runs to the next multiple of the tab width, an ideographic space
// takes two columns.
int IndentColumns(QStringView indent) {
    int columns = 0;
    for (QChar c : indent) {
        if (c == u'\t') {
            columns = (columns / TEditor::kTabWidth + 1) * TEditor::kTabWidth;
        } else {
            columns += c == QChar(0x3000) ? 2 : 1;
        }
    }
    return columns;
}

qsizetype IndentLength(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && IsIndentChar(text[n])) ++n;
    return n;
}

}  // namespace

TEditor::TEditor(QWidget* parent)
    : QPlainTextEdit(parent),
      FColouring(new EditorColouring(document())),
      FGutter(new EditorGutter(this)),
      FRuler(new EditorRuler(this)),
      FFiller(new QWidget(this)) {
    FFiller->setAutoFillBackground(true);
    FFiller->setBackgroundRole(QPalette::Base);
    FFiller->hide();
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
    setLineWrapMode(NoWrap);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setAcceptDrops(true);
    ApplyFontSpacing();
    SetScrollBars(TScrollStyle::ssBoth);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMargins(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0) {
            FGutter->scroll(0, dy);
        } else {
            FGutter->update(0, rect.y(), FGutter->width(), rect.height());
        }
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, FRuler, qOverload<>(&QWidget::update));
    UpdateMargins();
}

TEditor::~TEditor() = default;

std::string TEditor::GetText() const {
    const QTextDocument* doc = document();
    // Reserve what the text takes, so that a large text is never copied while it grows: one byte for
    // ASCII, half-width katakana and escaped bytes, two for the rest (one for each line break more).
    std::size_t size = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) {
                size += 1;
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                size += 1;
                ++i;
            } else {
                size += 2;
            }
        }
        size += 2;
    }
    std::string out;
    out.reserve(size);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += "\r\n";
        out += Cp932FromUnicode(View(b.text()));
    }
    return out;
}

void TEditor::SetText(std::string_view bytes) {
    setPlainText(QString());
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    std::string slice;
    QString shown;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Slices end after a line break, so that no character and no CR LF is cut in two.
        std::size_t end = bytes.find_first_of("\r\n", std::min(bytes.size(), pos + kChunkBytes));
        if (end == std::string_view::npos) {
            end = bytes.size();
        } else {
            end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        }
        slice.clear();
        for (std::size_t i = pos; i < end; ++i) {
            if (bytes[i] == '\r') {
                slice.push_back('\n');
                if (i + 1 < end && bytes[i + 1] == '\n') ++i;
            } else {
                slice.push_back(bytes[i]);
            }
        }
        shown.clear();
        AppendForDisplay(shown, Cp932ToUnicode(slice));
        cursor.insertText(shown);
        pos = end;
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));
    FColouring->Reset();
    viewport()->update();
}

bool TEditor::LoadFromFile(const std::string& path, std::string* error) {
    SetText({});
    std::optional<std::string> bytes = ReadWholeFile(path, error);
    if (!bytes) return false;
    const std::string text = EditorTextFromFileBytes(*bytes);
    bytes.reset();
    SetText(text);
    return true;
}

bool TEditor::SaveToFile(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, GetText(), error);
}

QColor TEditor::Color() const {
    return palette().color(QPalette::Base);
}

void TEditor::SetColor(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
    FGutter->update();
}

QColor TEditor::InfoBackgroundColor() {
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

void TEditor::SetFountain(THTMLFountain* fountain) {
    FColouring->SetFountain(fountain);
    viewport()->update();
}

THTMLFountain* TEditor::Fountain() const {
    return FColouring->Fountain();
}

TEditorToken TEditor::TokenAtCaret() const {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int state = FColouring->StateBefore(block);
    const HtmlToken token =
        FColouring->Lexer().TokenAt(View(text), state, static_cast<std::size_t>(cursor.positionInBlock()));
    TEditorToken result;
    result.Kind = token.Kind;
    result.Text = Cp932FromUnicode(View(text).substr(token.Start, token.Length));
    result.Start = block.position() + static_cast<int>(token.Start);
    result.Length = static_cast<int>(token.Length);
    return result;
}

void TEditor::SelectTokenAtCaret() {
    const TEditorToken token = TokenAtCaret();
    QTextCursor cursor = textCursor();
    cursor.setPosition(token.Start);
    cursor.setPosition(token.Start + token.Length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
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
    FWordWrap = on;
    ApplyWrap();
}

void TEditor::SetWrapByte(int columns) {
    FWrapByte = std::clamp(columns, kMinWrapByte, kMaxWrapByte);
    ApplyWrap();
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
    ApplyFontSpacing();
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
    for (int n = blockCount(); n >= 10; n /= 10) ++digits;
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
    verticalScrollBar()->setValue(std::clamp(row, 0, RowCount()));
}

int TEditor::RowCount() const {
    return static_cast<int>(document()->documentLayout()->documentSize().height());
}

// --- Layout ---

double TEditor::HalfWidthAdvance() const {
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

void TEditor::UpdateMargins() {
    const int left = TextAreaLeft();
    const int top = FRulerVisible ? RulerHeight() : 0;
    const int right = WrapMarginRight();
    setViewportMargins(left, top, right, 0);
    const QRect area = contentsRect();
    FFiller->setGeometry(area.left() + area.width() - right -
                             (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0),
                         area.top() + top, right, std::max(0, area.height() - top));
    FFiller->setVisible(right > 0);
    FGutter->setGeometry(area.left(), area.top() + top, left, std::max(0, area.height() - top));
    FRuler->setGeometry(area.left(), area.top(), area.width(), top);
    FRuler->setVisible(FRulerVisible);
    FGutter->update();
    FRuler->update();
}

void TEditor::ApplyFontSpacing() {
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, FMarginCharacter);
    setFont(spaced);
    setTabStopDistance(kTabWidth * HalfWidthAdvance());
    UpdateMargins();
    ApplyWrap();
}

void TEditor::ApplyWrap() {
    const LineWrapMode mode = FWordWrap ? WidgetWidth : NoWrap;
    if (lineWrapMode() != mode) setLineWrapMode(mode);
    if (FWordWrap && wordWrapMode() != QTextOption::WrapAnywhere) setWordWrapMode(QTextOption::WrapAnywhere);
    UpdateMargins();
}

int TEditor::WrapMarginRight() const {
    if (!FWordWrap) return 0;
    // Lines wrap at the wrap column: the viewport is made no wider than the column, so that a
    // double-byte character, two half-width columns wide, moves to the next row whole.
    const int wrapWidth =
        static_cast<int>(std::ceil(FWrapByte * HalfWidthAdvance() + 2 * document()->documentMargin())) + 1;
    int available = contentsRect().width() - TextAreaLeft();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        available -= verticalScrollBar()->sizeHint().width();
    return std::max(0, available - wrapWidth);
}

// --- Events ---

void TEditor::showEvent(QShowEvent* event) {
    FHandleAllocated = true;
    QPlainTextEdit::showEvent(event);
}

void TEditor::resizeEvent(QResizeEvent* event) {
    if (!FWordWrap && event->oldSize().width() != event->size().width()) {
        // Without word wrap the viewport's width changes no line; QPlainTextEdit would still lay the
        // whole document out again, giving every block of a large text a layout of its own.
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    } else {
        QPlainTextEdit::resizeEvent(event);
    }
    UpdateMargins();
}

bool TEditor::event(QEvent* event) {
    // The scroll area takes its own resize for laying out its parts; resizeEvent sees the viewport's.
    const bool done = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Resize) {
        UpdateMargins();
        if (OnResize) OnResize(*this);
    }
    return done;
}

void TEditor::wheelEvent(QWheelEvent* event) {
    if (!OnMouseWheel) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    event->accept();
    OnMouseWheel(*this, *event);
}

void TEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!OnDblClick || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    setTextCursor(cursorForPosition(event->position().toPoint()));
    event->accept();
    OnDblClick(*this);
}

void TEditor::scrollContentsBy(int dx, int dy) {
    QPlainTextEdit::scrollContentsBy(dx, dy);
    if (dx != 0) FRuler->update();
}

void TEditor::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly()) {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            // Shift+Return too: QPlainTextEdit would insert U+2028, which no CP932 text holds.
            IndentNewLine();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier &&
            UnindentBackspace()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TEditor::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    // Line and paragraph separators end lines here; a CP932 text holds neither.
    QString text = source->text();
    text.replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
    textCursor().insertText(text);
    ensureCursorVisible();
}

void TEditor::IndentNewLine() {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QString text = cursor.block().text();
    const QString indent = text.left(std::min<qsizetype>(IndentLength(text), cursor.positionInBlock()));
    cursor.insertBlock();
    cursor.insertText(indent);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool TEditor::UnindentBackspace() {
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) return false;
    const QTextBlock block = cursor.block();
    const int column = cursor.positionInBlock();
    const QString text = block.text();
    if (column == 0 || IndentLength(text) < column) return false;
    const int current = IndentColumns(QStringView(text).left(column));
    // Back to the indent of the nearest line above that is indented less.
    int target = 0;
    int searched = 0;
    for (QTextBlock above = block.previous(); above.isValid() && searched < kUnindentSearchLines;
         above = above.previous(), ++searched) {
        const QString line = above.text();
        const qsizetype indent = IndentLength(line);
        if (indent == line.size()) continue;  // blank lines say nothing about indents
        const int columns = IndentColumns(QStringView(line).left(indent));
        if (columns < current) {
            target = columns;
            break;
        }
    }
    int keep = column - 1;
    while (keep > 0 && IndentColumns(QStringView(text).left(keep)) > target) --keep;
    const int pad = target - IndentColumns(QStringView(text).left(keep));
    cursor.beginEditBlock();
    cursor.setPosition(block.position() + keep, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (pad > 0) cursor.insertText(QString(pad, u' '));
    cursor.endEditBlock();
    setTextCursor(cursor);
    return true;
}

// --- Painting ---

void TEditor::paintEvent(QPaintEvent* event) {
    // Colour the blocks about to be drawn, and only those.
    QTextBlock first = firstVisibleBlock();
    QTextBlock last = first;
    const QPointF offset = contentOffset();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        last = b;
        if (blockBoundingGeometry(b).translated(offset).bottom() > viewport()->height()) break;
    }
    FColouring->ColourBlocks(first, last);
    QPlainTextEdit::paintEvent(event);
    PaintMarks();
}

void TEditor::PaintMarks() {
    if (!FRetMarkVisible && !FEofMarkVisible && !(FWrapMarkVisible && FWordWrap)) return;
    QPainter painter(viewport());
    const QPointF offset = contentOffset();
    const int height = viewport()->height();
    const qreal adv = HalfWidthAdvance();
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        const QRectF box = blockBoundingGeometry(b).translated(offset);
        if (box.top() > height) break;
        const QTextLayout* layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF r = line.naturalTextRect().translated(box.topLeft());
            const qreal x = r.right() + 1;
            const qreal mid = r.top() + r.height() / 2;
            if (i + 1 < layout->lineCount()) {
                if (!(FWrapMarkVisible && FWordWrap)) continue;
                // Wrap mark: a short hooked arrow pointing back to the left.
                painter.setPen(kGray);
                painter.drawLine(QPointF(x + adv * 0.8, mid - 3), QPointF(x + adv * 0.8, mid + 2));
                painter.drawLine(QPointF(x + adv * 0.8, mid + 2), QPointF(x + 1, mid + 2));
                painter.drawLine(QPointF(x + 1, mid + 2), QPointF(x + 3, mid));
            } else if (b.next().isValid()) {
                if (!FRetMarkVisible) continue;
                // Line-end mark: an arrow pointing down.
                painter.setPen(kMaroon);
                const qreal cx = x + adv / 2;
                painter.drawLine(QPointF(cx, r.top() + 3), QPointF(cx, r.bottom() - 3));
                painter.drawLine(QPointF(cx - 2, r.bottom() - 5), QPointF(cx, r.bottom() - 3));
                painter.drawLine(QPointF(cx + 2, r.bottom() - 5), QPointF(cx, r.bottom() - 3));
            } else if (FEofMarkVisible) {
                painter.setPen(kTeal);
                painter.drawText(QPointF(x, r.top() + line.ascent()), QStringLiteral("[EOF]"));
            }
        }
    }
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
    const QPointF offset = contentOffset();
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        const QRectF box = blockBoundingGeometry(b).translated(offset);
        if (box.top() > event->rect().bottom()) break;
        if (!b.isVisible() || box.bottom() < event->rect().top()) continue;
        painter.drawText(QRectF(0, box.top(), barWidth - 4, fontMetrics().height()), Qt::AlignRight,
                         QString::number(b.blockNumber() + 1));
    }
}

void TEditor::GutterClicked(int y) {
    const QTextBlock block = cursorForPosition(QPoint(0, y)).block();
    QTextCursor cursor(document());
    cursor.setPosition(block.position());
    const QTextBlock next = block.next();
    cursor.setPosition(next.isValid() ? next.position() : block.position() + block.length() - 1,
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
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
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter.setFont(small);
    const int left = TextAreaLeft();
    painter.setClipRect(QRect(left, 0, FRuler->width() - left, h));
    const qreal adv = HalfWidthAdvance();
    const qreal x0 = left + contentOffset().x() + document()->documentMargin();
    const int firstColumn = std::max(0, static_cast<int>((left - x0) / adv) - 1);
    for (int c = firstColumn;; ++c) {
        const qreal x = x0 + c * adv;
        if (x > FRuler->width()) break;
        const int tick = c % kGaugeRange == 0 ? h - 2 : (c % 5 == 0 ? 5 : 3);
        painter.drawLine(QPointF(x, h - 1 - tick), QPointF(x, h - 1));
        if (c % kGaugeRange == 0 && c > 0) painter.drawText(QPointF(x + 2, h - 4), QString::number(c));
    }
    // The caret's column.
    const qreal caret = left + cursorRect().left();
    painter.fillRect(QRectF(caret, 0, std::max(1.0, adv), h - 1), QColor(0, 0, 0, 60));
}
