// The editor's caret and selection: placing them, moving the caret by characters, words, rows and
// pages, keeping it in view and blinking.

#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <climits>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"

namespace kotobane {

namespace {

// Word classes for word-wise caret moves: blanks, ASCII word characters, double-byte and katakana
// characters (in UTF-8 every multi-byte character), other signs and bytes that are no character.
int WordClass(std::string_view line, std::size_t pos, TextEncoding encoding) {
    // Callers pass character starts, so c is the first byte of a character; a word move stops
    // where the class of neighbouring characters changes.
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c == ' ' || c == '\t') return 0;
    if (std::isalnum(c) || c == '_') return 1;
    if (encoding == TextEncoding::Utf8) return Utf8CharLengthAt(line, pos) > 1 ? 2 : 3;
    // A single byte in this range is grouped with double-byte characters, so runs mixing them
    // count as one word.
    if (CharLengthAt(line, pos) == 2 || (c >= 0xA1 && c <= 0xDF)) return 2;
    return 3;
}

}  // namespace

void TEditor::SetCaretPosition(std::size_t pos, bool keepAnchor) {
    // Snapping back to a character start keeps the caret from landing inside a multi-byte
    // character.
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
    // Takes the bytes between the selection's ends; with anchor and caret equal the length is
    // zero.
    return FBuffer.Text().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TEditor::SelectAll() {
    SetSelection(0, FBuffer.Size());
}

void TEditor::CaretChanged(bool keepPreferredColumn, std::size_t beyond) {
    if (!keepPreferredColumn) FPreferredColumn = -1;
    // The scroll bars are recomputed only when the caret is or was past its line's end; other
    // moves skip that work.
    const bool wasBeyond = FCaretBeyond > 0;
    FCaretBeyond = beyond;
    if (wasBeyond || beyond > 0) UpdateScrollBars();
    FBuffer.BreakTyping();
    FCaretShown = true;
    // QTimer::start restarts a running timer, so the caret stays visible for a full interval after
    // every move.
    if (FBlink.isActive()) FBlink.start();
    EnsureCaretVisible();
    viewport()->update();
    FRuler->update();
}

void TEditor::EnsureCaretVisible() {
    const std::size_t row = RowOfPosition(FCaret);
    const int rows = VisibleRows();
    const long long top = TopRow();
    // Above the view the caret's row becomes the top row; below it, the last visible row; e.g. 20
    // visible rows, top 100, row 125 gives top 106.
    if (static_cast<long long>(row) < top) {
        verticalScrollBar()->setValue(static_cast<int>(row));
    } else if (static_cast<long long>(row) >= top + rows) {
        verticalScrollBar()->setValue(static_cast<int>(row) - rows + 1);
    }
    // The blank columns past the line's end count, so a caret beyond the text is scrolled into
    // view too.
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
    const TextEncoding encoding = FBuffer.Encoding();
    // Unshifted Left or Right with a selection only collapses it to its near edge.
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
                // With word wrap the blank stops at the wrap column: end column 10, beyond 3 and
                // FWrapByte 14 give beyond 4, then no further.
                if (FWordWrap ? column < static_cast<std::size_t>(FWrapByte) : beyond < kMaxCaretBeyond)
                    ++beyond;
            } else {
                pos = collapse ? SelectionEnd() : FBuffer.NextCharStart(pos);
            }
            break;
        case TCaretMove::WordLeft: {
            // At the line's start WordLeft steps one character back, leaving the line.
            if (pos == start) {
                pos = FBuffer.PreviousCharStart(pos);
                break;
            }
            // Offsets are relative to the line so WordClass can index text; previous converts
            // through the buffer.
            std::size_t at = pos - start;
            auto previous = [&](std::size_t p) { return FBuffer.PreviousCharStart(start + p) - start; };
            while (at > 0 && WordClass(text, previous(at), encoding) == 0) at = previous(at);
            if (at > 0) {
                const int cls = WordClass(text, previous(at), encoding);
                while (at > 0 && WordClass(text, previous(at), encoding) == cls) at = previous(at);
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
            const int cls = WordClass(text, at, encoding);
            // Skips the current run, then the blanks after it, so the caret lands on the next
            // word's start.
            while (at < text.size() && WordClass(text, at, encoding) == cls)
                at += FBuffer.CharLength(text, at);
            while (at < text.size() && WordClass(text, at, encoding) == 0) at += FBuffer.CharLength(text, at);
            pos = start + at;
            break;
        }
        case TCaretMove::Up:
        case TCaretMove::Down:
        case TCaretMove::PageUp:
        case TCaretMove::PageDown: {
            vertical = true;
            // The column is taken once and kept across successive vertical moves (CaretChanged
            // gets vertical), so short rows passed on the way do not lose it.
            if (FPreferredColumn < 0)
                FPreferredColumn = static_cast<int>(std::min<std::size_t>(
                    INT_MAX, static_cast<std::size_t>(ColumnOfPosition(FCaret)) + FCaretBeyond));
            // A page keeps one row of overlap; 30 visible rows move 29, and at least 1.
            const long long page = std::max(1, VisibleRows() - 1);
            const long long step = move == TCaretMove::Up       ? -1
                                   : move == TCaretMove::Down   ? 1
                                   : move == TCaretMove::PageUp ? -page
                                                                : page;
            const long long row = static_cast<long long>(RowOfPosition(FCaret));
            const long long target = std::clamp(row + step, 0LL, static_cast<long long>(RowCountTotal()) - 1);
            // The view scrolls by as many rows as the caret moves, so the caret keeps its place on
            // screen.
            if (move == TCaretMove::PageUp || move == TCaretMove::PageDown)
                verticalScrollBar()->setValue(TopRow() + static_cast<int>(target - row));
            pos = PositionAtRowColumn(static_cast<std::size_t>(target), FPreferredColumn, &beyond);
            break;
        }
        case TCaretMove::RowStart:
        case TCaretMove::RowEnd: {
            std::vector<std::size_t> scratch;
            const std::vector<std::size_t>& starts = RowsOf(line, scratch);
            // Row starts are offsets in the line; upper_bound minus one finds the caret's row,
            // e.g. starts 0, 80, 160 and offset 100 give row 1.
            const auto it = std::upper_bound(starts.begin(), starts.end(), pos - start);
            const std::size_t r = static_cast<std::size_t>(it - starts.begin()) - 1;
            if (move == TCaretMove::RowStart) {
                pos = start + starts[r];
            } else if (r + 1 < starts.size()) {
                // On a wrapped row the end is the row's last character, before the next row's
                // first.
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
    // Only vertical moves keep the preferred column; every other move resets it.
    CaretChanged(vertical, beyond);
}

void TEditor::focusInEvent(QFocusEvent* event) {
    FCaretShown = true;
    // The caret blinks only while the editor has focus.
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

}  // namespace kotobane
