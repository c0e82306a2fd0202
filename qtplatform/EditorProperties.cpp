// The editor's layout properties, the side bars' and the text area's sizes, and scrolling.

#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"

namespace kotobane {

namespace {

constexpr int kMinWrapByte = 20;
constexpr int kMaxWrapByte = 250;
constexpr int kLeftbarDigits = 3;  // the line-number bar is at least this many digits wide

}  // namespace

// Each bar is either always shown or always hidden, never shown only as needed; any style other
// than the three listed hides both bars.
void TEditor::SetScrollBars(TScrollStyle style) {
    FScrollBars = style;
    const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TEditor::SetWordWrap(bool on) {
    if (FWordWrap == on) return;
    // Row numbers change when wrapping changes, so the top line is taken before the rows are
    // rebuilt, and the view then scrolls back to that line's first row.
    const std::size_t topLine = LineOfRow(static_cast<std::size_t>(TopRow()));
    FWordWrap = on;
    RebuildRows();
    // The scroll range is set before the value, because the scroll bar would cut a value beyond
    // its old range.
    UpdateScrollBars();
    verticalScrollBar()->setValue(static_cast<int>(FirstRowOfLine(topLine)));
    viewport()->update();
}

void TEditor::SetWrapByte(int columns) {
    // Clamped to [kMinWrapByte, kMaxWrapByte] first, so 10 becomes 20 and 300 becomes 250; a value
    // that clamps to the current one changes nothing.
    const int wrap = std::clamp(columns, kMinWrapByte, kMaxWrapByte);
    if (wrap == FWrapByte) return;
    const std::size_t topLine = LineOfRow(static_cast<std::size_t>(TopRow()));
    FWrapByte = wrap;
    // Without word wrap, rows do not depend on the wrap column, so only the stored value changes.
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

// The character margin widens every column, so the bars, scroll ranges and text are sized again.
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
    // Counts the digits of the line count: 12345 lines give 5 digits, so the bar is five '9's plus
    // 8 pixels; 42 lines still get three.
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
    // Zero until HandleNeeded or showEvent has run, so no font metrics are used before the widget
    // is ready.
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
    // The row total is a size_t and the scroll bar takes an int, so it is capped at INT_MAX;
    // setValue also keeps the value within the bar's own range.
    const int rows = static_cast<int>(std::min<std::size_t>(RowCountTotal(), INT_MAX));
    verticalScrollBar()->setValue(std::clamp(row, 0, rows));
}

int TEditor::RowCount() const {
    return static_cast<int>(std::min<std::size_t>(RowCountTotal(), INT_MAX));
}

qreal TEditor::TabStopDistance() const {
    return kTabWidth * ColumnPixels();
}

// --- Sizes and scrolling ---

void TEditor::UpdateMargins() {
    // The viewport is inset on the left for the margin, image bar and line-number bar, and at the
    // top for the ruler; the gutter sits below the ruler and the ruler spans the full width.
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
    // The last top row that still fills the view: 100 rows with 30 visible give 70; with fewer
    // rows than fit, 0.
    const int maxTop = static_cast<int>(std::min<std::size_t>(
        total > static_cast<std::size_t>(rows) ? total - static_cast<std::size_t>(rows) : 0, INT_MAX));
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, maxTop);
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    std::size_t columns = FWordWrap ? static_cast<std::size_t>(FWrapByte) : FBuffer.WidestLineColumns();
    if (FCaretBeyond > 0)
        columns = std::max(columns, static_cast<std::size_t>(ColumnOfPosition(FCaret)) + FCaretBeyond);
    // Eight spare columns beyond the widest line, or the wrap column, or the caret placed past a
    // line's end: 80 columns at 8 pixels give 704 pixels, so a 600-pixel viewport scrolls 104.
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

// Scrolling only repaints; the gutter follows every scroll, and the ruler is repainted only when
// the columns move.
void TEditor::scrollContentsBy(int dx, int /*dy*/) {
    viewport()->update();
    FGutter->update();
    if (dx != 0) FRuler->update();
}

void TEditor::showEvent(QShowEvent* event) {
    FHandleAllocated = true;
    QAbstractScrollArea::showEvent(event);
}

void TEditor::resizeEvent(QResizeEvent* event) {
    // The base class resizes the viewport first, so the scroll ranges use its new size.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TEditor::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) ApplyMetrics();
}

}  // namespace kotobane
