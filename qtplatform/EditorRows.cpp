// The editor's display rows, columns and positions, and the layout of a line with its colours: the
// control's side of the Qt-free layout, row map, long-line index and colouring states.

#include <QFontMetricsF>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "qtplatform/Editor.h"
#include "qtplatform/HtmlFountain.h"

namespace kotobane {

// --- Colouring ---

const HtmlLexer& TEditor::Lexer() const {
    // The fountain's lexer when a fountain is attached, otherwise the plain lexer. Colouring,
    // states and the token at the caret all go through this, so they agree on the token kinds.
    return FFountain ? FFountain->Lexer() : FPlainLexer;
}

// The lexer state at the start of a line, worked out by FStates from the buffer with the current
// lexer. A line's colours depend on what earlier lines left open, such as a comment or a tag.
int TEditor::StateBefore(std::size_t line) const {
    return FStates.Before(FBuffer, Lexer(), line);
}

// --- Lines laid out ---

EditorLineLayout TEditor::LayoutLine(std::size_t line, bool colour) const {
    EditorLineLayout layout = LayoutWholeLine(FBuffer.Line(line), WrapColumn(), FBuffer.Encoding());
    // Colours are added only when asked for and only when a fountain exists. They start from the
    // state before the line, so a line inside an open comment starts in that state.
    if (colour && FFountain) ColourWholeLine(layout, Lexer(), StateBefore(line));
    return layout;
}

EditorLongLine* TEditor::LongLine(std::size_t line) const {
    const std::string_view bytes = FBuffer.Line(line);
    // A line shorter than kLongLineBytes gets no index and is laid out whole. A longer one gets
    // its index from FLongLines, which is given the line's bytes, the buffer revision, the wrap
    // column and the encoding.
    if (bytes.size() < kLongLineBytes) return nullptr;
    return &FLongLines.Of(line, bytes, FBuffer.Revision(), WrapColumn(), FBuffer.Encoding());
}

bool TEditor::ColourLongLine(EditorLongLine& index, std::size_t upTo, EditorDeadline deadline) const {
    // Without a fountain this returns false. Otherwise the index is coloured up to byte upTo
    // within the deadline, and false means the colouring did not reach upTo in time.
    if (!FFountain) return false;
    return kotobane::ColourLongLine(index, FBuffer.Line(index.Line), Lexer(), StateBefore(index.Line),
                                    FFountain->Generation(), upTo, deadline);
}

// The display rows of a line as the byte offsets at which they begin.
const std::vector<std::size_t>& TEditor::RowsOf(std::size_t line, std::vector<std::size_t>& scratch) const {
    // A long line's row starts come from its index; any other line's come from scratch. The
    // returned reference can point into scratch, so the caller's scratch must outlive it.
    if (const EditorLongLine* index = LongLine(line)) return index->Rows;
    // Every line has a first row starting at offset 0. Without word wrap, that row is the only
    // one.
    scratch.assign(1, 0);
    if (FWordWrap) WrapRows(FBuffer.Line(line), FWrapByte, &scratch, FBuffer.Encoding());
    return scratch;
}

// The column of a character start of a line, in its display row.
std::size_t TEditor::ColumnInLine(std::size_t line, std::size_t offset) const {
    std::size_t from = 0, column = 0;
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    // upper_bound gives the first row start past offset, and one step back gives the row holding
    // it. rows[0] is 0, so the step never leaves the vector. Example: with rows {0,40,80} and
    // offset 45, upper_bound points at 80, so from is 40.
    from = *(std::upper_bound(rows.begin(), rows.end(), offset) - 1);
    if (!FWordWrap) {
        // Without wrap, a long line is a single row. Starting from the checkpoint at or before
        // offset avoids measuring every character from byte 0.
        if (const EditorLongLine* index = LongLine(line)) {
            const auto k = static_cast<std::size_t>(
                std::upper_bound(index->CheckBytes.begin(), index->CheckBytes.end(), offset) -
                index->CheckBytes.begin() - 1);
            from = index->CheckBytes[k];
            column = index->CheckColumns[k];
        }
    }
    // ColumnFrom measures from byte `from`, which stands at `column`, up to offset.
    return ColumnFrom(FBuffer.Line(line), from, column, offset, WrapColumn(), FBuffer.Encoding());
}

// A part of a line, whole characters from `from` (a character start whose column in its row is
// `column`) up to `to`, laid out as one row; coloured when asked and the editor has a colouring.
EditorLineLayout TEditor::LayoutPart(std::size_t line, std::size_t from, std::size_t to, std::size_t column,
                                     bool colour, EditorDeadline deadline) const {
    // Only a long line that is to be coloured uses its index here. A short line, or a plain
    // request, passes a null index.
    EditorLongLine* index = colour && FFountain ? LongLine(line) : nullptr;
    // What the colouring has not reached within the time given is drawn plain for now; it goes on in
    // idle time.
    if (index && !ColourLongLine(*index, std::min(to, FBuffer.Line(line).size()), deadline)) FIdle.start();
    // The part is laid out with whatever colouring the index holds so far.
    return LayoutLinePart(FBuffer.Line(line), from, to, column, WrapColumn(), index, FBuffer.Encoding());
}

TEditorToken TEditor::TokenAtCaret() const {
    const std::size_t line = FBuffer.LineOf(FCaret);
    const std::size_t start = FBuffer.LineStart(line);
    const std::string_view bytes = FBuffer.Line(line);
    const EditorLineToken token =
        TokenAtOffset(bytes, FCaret - start, Lexer(), StateBefore(line), FBuffer.Encoding());
    TEditorToken result;
    result.Kind = token.Kind;
    // The token's First and Last are offsets in the line. Start adds the line start, which turns
    // it into a buffer position.
    result.Text = std::string(bytes.substr(token.First, token.Last - token.First));
    result.Start = static_cast<int>(start + token.First);
    result.Length = static_cast<int>(token.Last - token.First);
    return result;
}

void TEditor::SelectTokenAtCaret() {
    const TEditorToken token = TokenAtCaret();
    // Selects the token's span, from its start to start plus length.
    SetSelection(static_cast<std::size_t>(token.Start), static_cast<std::size_t>(token.Start + token.Length));
}

QList<QTextLayout::FormatRange> TEditor::LineFormats(std::size_t line) {
    QList<QTextLayout::FormatRange> ranges;
    // The list is empty when there is no colouring or the line is past the buffer's end.
    if (!FFountain || line >= FBuffer.LineCount()) return ranges;
    const EditorLineLayout layout = LayoutLine(line, true);
    for (const HtmlToken& t : layout.Tokens) {
        const QTextCharFormat format = FFountain->Format(t.Kind);
        // A kind with an empty format is left out and drawn plain.
        if (format.isEmpty()) continue;
        // Token positions are in layout units. ByteOfUnit maps them back to byte offsets in the
        // line, so every range is in bytes.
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
    // from is clamped to the line's length and moved back to a character start, so the layout
    // begins on a whole character.
    from = FBuffer.CharStartAtOrBefore(start + std::min(from, FBuffer.Line(line).size())) - start;
    EditorLineLayout whole;
    const bool isLong = LongLine(line) != nullptr;
    // Only a short line is laid out whole, and its layout is moved into layout below. A long line
    // lays out just the requested part, coloured with no time limit so that its colours are
    // complete.
    if (!isLong) whole = LayoutLine(line, true);
    const EditorLineLayout layout =
        isLong ? LayoutPart(line, from, to, ColumnInLine(line, from), true, EditorDeadline::max())
               : std::move(whole);
    for (const EditorCell& cell : layout.Cells) {
        // Cells outside [from, to) are dropped, even when the whole line was laid out.
        if (cell.Byte < from || cell.Byte >= to) continue;
        const QTextCharFormat format = FFountain->Format(cell.Kind);
        if (format.isEmpty()) continue;
        const int at = static_cast<int>(cell.Byte);
        // A cell that touches the previous range and has an equal format extends that range.
        // Example: cells at byte 10 (2 bytes) and byte 12 (1 byte) with one format give a single
        // range, start 10, length 3.
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == at &&
            ranges.back().format == format) {
            ranges.back().length += static_cast<int>(cell.Bytes);
        } else {
            ranges.append({at, static_cast<int>(cell.Bytes), format});
        }
    }
    return ranges;
}

// --- Rows ---

std::size_t TEditor::RowCountTotal() const {
    // Without wrap each line is one row, so row numbers are line numbers.
    return FWordWrap ? FRows.RowCount() : FBuffer.LineCount();
}

std::size_t TEditor::FirstRowOfLine(std::size_t line) const {
    return FWordWrap ? FRows.FirstRowOfLine(line) : line;
}

std::size_t TEditor::LineOfRow(std::size_t row) const {
    // A row past the end maps to the last line.
    if (!FWordWrap) return std::min(row, FBuffer.LineCount() - 1);
    return FRows.LineOfRow(row);
}

void TEditor::RebuildRows() {
    // Recomputes the row map at the current wrap column. RowCountTotal, FirstRowOfLine and
    // LineOfRow read this map under word wrap.
    FRows.Rebuild(FBuffer, WrapColumn());
}

std::vector<std::size_t> TEditor::RowStarts(std::size_t line) const {
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    // When RowsOf returned the long line's own vector, a copy of it is returned; otherwise scratch
    // is returned.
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
    // The result is the line's first row plus the index of the row holding the offset. Example:
    // first row 7, starts {0,40,80} and offset 85 put it at the end, index 3, so the row is 7 + 3
    // - 1 = 9.
    return FRows.FirstRowOfLine(line) + static_cast<std::size_t>(it - starts.begin()) - 1;
}

int TEditor::ColumnOfPosition(std::size_t pos) const {
    const std::size_t line = FBuffer.LineOf(pos);
    return static_cast<int>(
        std::min<std::size_t>(INT_MAX, ColumnInLine(line, pos - FBuffer.LineStart(line))));
}

std::size_t TEditor::PositionAtRowColumn(std::size_t row, qreal column, std::size_t* beyond) const {
    if (beyond) *beyond = 0;
    // A row past the end is clamped to the last row.
    row = std::min(row, RowCountTotal() - 1);
    const std::size_t line = LineOfRow(row);
    const std::size_t start = FBuffer.LineStart(line);
    const std::string_view bytes = FBuffer.Line(line);
    std::vector<std::size_t> scratch;
    const std::vector<std::size_t>& rows = RowsOf(line, scratch);
    // r is clamped to the line's last row.
    const std::size_t r = std::min(row - FirstRowOfLine(line), rows.size() - 1);
    const bool lastRow = r + 1 == rows.size();
    // A row ends where the next row starts; the last row ends at the line's end.
    const std::size_t rowEnd = lastRow ? bytes.size() : rows[r + 1];
    // Start from the last checkpoint not past the column: the characters before it end left of it.
    std::size_t i = rows[r], at = 0;
    // A negative column is taken as 0 for the checkpoint search.
    const double wanted = std::max<double>(0, column);
    if (!FWordWrap) {
        if (const EditorLongLine* index = LongLine(line)) {
            const auto k = static_cast<std::size_t>(std::upper_bound(index->CheckColumns.begin(),
                                                                     index->CheckColumns.end(),
                                                                     static_cast<std::size_t>(wanted)) -
                                                    index->CheckColumns.begin() - 1);
            i = index->CheckBytes[k];
            at = index->CheckColumns[k];
        }
    }
    const int wrap = WrapColumn();
    std::size_t last = i;
    while (i < rowEnd) {
        const std::size_t length = FBuffer.CharLength(bytes, i);
        const int width = CharWidthAt(bytes, i, length, at, wrap, FBuffer.Encoding());
        // A column lands on the nearer edge of a character. Example: for a character spanning
        // columns 4 to 6, column 4.9 is below 5 and returns that character's start, while 5.2
        // moves on past it.
        if (column < static_cast<double>(at) + width / 2.0) return start + i;
        last = i;
        at += static_cast<std::size_t>(width);
        i += length;
    }
    // Past the row's end: the line's end, or before the last character of a row that wraps on.
    if (!lastRow) return start + last;
    if (beyond) {
        // beyond is the nearest whole column minus the line's end column. Example: a line ending
        // at column 10 and a column of 12.6 give nearest 13, so beyond is 3.
        const double nearest = std::floor(column + 0.5);
        if (nearest > static_cast<double>(at)) *beyond = static_cast<std::size_t>(nearest) - at;
    }
    return start + bytes.size();
}

int TEditor::LineHeight() const {
    // At least 1, so the divisions by the line height here and in the side bars never divide by
    // zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int TEditor::VisibleRows() const {
    return std::max(1, viewport()->height() / LineHeight());
}

QRect TEditor::CaretRect(std::size_t pos) const {
    pos = FBuffer.CharStartAtOrBefore(pos);
    // The row is taken relative to the top row. It is signed so that a caret above the view gets a
    // negative y.
    const long long row = static_cast<long long>(RowOfPosition(pos)) - TopRow();
    const int x =
        static_cast<int>(std::floor(ColumnOfPosition(pos) * ColumnPixels())) - horizontalScrollBar()->value();
    return QRect(x, static_cast<int>(row * LineHeight()), 2, LineHeight());
}

// The caret's own rectangle: at its position, moved by the columns it stands beyond its line's end.
QRect TEditor::CurrentCaretRect() const {
    const QRect at = CaretRect(FCaret);
    // Without columns beyond the line's end, the caret's rectangle is the one at its position.
    if (FCaretBeyond == 0) return at;
    const double x =
        (static_cast<double>(ColumnOfPosition(FCaret)) + static_cast<double>(FCaretBeyond)) * ColumnPixels();
    return QRect(static_cast<int>(std::floor(x)) - horizontalScrollBar()->value(), at.top(), at.width(),
                 at.height());
}

std::size_t TEditor::PositionAt(QPoint point) const {
    return PositionAt(point, nullptr);
}

std::size_t TEditor::PositionAt(QPoint point, std::size_t* beyond) const {
    const long long row = std::max(
        0LL, TopRow() + static_cast<long long>(std::floor(static_cast<double>(point.y()) / LineHeight())));
    // The column stays fractional so that PositionAtRowColumn can round it to the nearer character
    // edge.
    const qreal column = (point.x() + horizontalScrollBar()->value()) / ColumnPixels();
    return PositionAtRowColumn(static_cast<std::size_t>(row), column, beyond);
}

double TEditor::HalfWidthAdvance() const {
    // The advance of the digit zero is taken as the width of one half-width column.
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

qreal TEditor::ColumnPixels() const {
    // Every conversion between columns and pixels in the editor and the ruler uses this width: the
    // digit advance plus FMarginCharacter.
    return HalfWidthAdvance() + FMarginCharacter;
}

}  // namespace kotobane
