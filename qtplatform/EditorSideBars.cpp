/*
 * Draws the two strips beside the text and handles clicks on the gutter. EditorGutter and
 * EditorRuler are thin widgets that pass their painting, and the gutter's left clicks, to TEditor,
 * which holds all the state. The gutter numbers each line on its first display row only, and a
 * click on it selects that line with its line break. The ruler places column ticks using
 * ColumnPixels and the horizontal scroll, so they line up with the text, and it shades the caret's
 * column.
 */
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"

namespace kotobane {

namespace {

constexpr int kGaugeRange = 10;  // a numbered tick of the ruler every this many columns

}  // namespace

// The widget is parented to the editor, so Qt deletes it with the editor.
EditorGutter::EditorGutter(TEditor* editor) : QWidget(editor), FEditor(editor) {}

void EditorGutter::paintEvent(QPaintEvent* event) {
    FEditor->PaintGutter(event);
}

void EditorGutter::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; other buttons are ignored.
    if (event->button() == Qt::LeftButton) FEditor->GutterClicked(event->position().toPoint().y());
}

EditorRuler::EditorRuler(TEditor* editor) : QWidget(editor), FEditor(editor) {}

void EditorRuler::paintEvent(QPaintEvent* event) {
    FEditor->PaintRuler(event);
}

void TEditor::PaintGutter(QPaintEvent* event) {
    QPainter painter(FGutter);
    // The exposed area is cleared even when the line-number bar is hidden.
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (!FLeftbarVisible) return;
    const int barWidth = LeftbarWidth();
    painter.fillRect(QRect(0, 0, barWidth, FGutter->height()), kEditorSilver);
    painter.setPen(kEditorGray);
    painter.drawLine(barWidth - 1, 0, barWidth - 1, FGutter->height());
    painter.setPen(Qt::black);
    painter.setFont(font());
    const int lineHeight = LineHeight();
    const std::size_t top = static_cast<std::size_t>(TopRow());
    const std::size_t total = RowCountTotal();
    for (int y = 0; y < FGutter->height(); y += lineHeight) {
        const std::size_t row = top + static_cast<std::size_t>(y / lineHeight);
        // Painting stops at the last row; the rest of the gutter stays blank.
        if (row >= total) break;
        const std::size_t line = LineOfRow(row);
        if (FirstRowOfLine(line) != row) continue;  // a wrapped line's later rows carry no number
        // Rows outside the exposed rectangle are skipped.
        if (y + lineHeight < event->rect().top() || y > event->rect().bottom()) continue;
        // The text stops 4 pixels short of the divider. Lines are shown numbered from 1.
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
    painter.fillRect(event->rect(), kEditorSilver);
    const int h = FRuler->height();
    painter.setPen(kEditorGray);
    painter.drawLine(0, h - 1, FRuler->width(), h - 1);
    painter.setPen(Qt::black);
    QFont small = font();
    // The ruler's font is 3 pixels smaller, but never below 8. A font sized in points reports a
    // pixel size of -1, which yields 8.
    small.setPixelSize(std::max(8, font().pixelSize() - 3));
    painter.setFont(small);
    const int left = TextAreaLeft();
    // Clipped to the text area so that ticks never cross the gutter.
    painter.setClipRect(QRect(left, 0, FRuler->width() - left, h));
    const qreal adv = ColumnPixels();
    const qreal x0 = left - horizontalScrollBar()->value();
    // The first visible column is the scroll divided by the column width, minus one, so a tick
    // just left of the edge is still drawn. Example: scroll 25 and width 10 give column 1.
    const int firstColumn = std::max(0, static_cast<int>((left - x0) / adv) - 1);
    for (int c = firstColumn;; ++c) {
        const qreal x = x0 + c * adv;
        if (x > FRuler->width()) break;
        // A tick runs the full height every kGaugeRange columns, is 5 pixels every 5 columns, and
        // is 3 pixels otherwise.
        const int tick = c % kGaugeRange == 0 ? h - 2 : (c % 5 == 0 ? 5 : 3);
        painter.drawLine(QPointF(x, h - 1 - tick), QPointF(x, h - 1));
        if (c % kGaugeRange == 0 && c > 0) painter.drawText(QPointF(x + 2, h - 4), QString::number(c));
    }
    // The caret's column.
    const qreal caret = left + CurrentCaretRect().left();
    // A translucent band one column wide, and at least one pixel wide.
    painter.fillRect(QRectF(caret, 0, std::max(1.0, adv), h - 1), QColor(0, 0, 0, 60));
}

}  // namespace kotobane
