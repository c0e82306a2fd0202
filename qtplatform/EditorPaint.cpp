// The editor's renderer: the visible rows of the text area, each drawn as the selection behind it,
// its characters in runs of one format, and the marks after it; then the caret or the text being
// composed, and where a drag would drop.

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "qtplatform/Editor.h"
#include "qtplatform/EditorPrivate.h"
#include "qtplatform/HtmlFountain.h"

namespace kotobane {

namespace {

// How a paint draws the rows: the geometry, the selection, the fonts and the colour of each token kind,
// and which marks are on.
struct RowLook {
    qreal X0 = 0;      // the left of column 0
    qreal Column = 0;  // pixels per column
    int LineHeight = 0;
    int Ascent = 0;
    std::size_t SelStart = 0;
    std::size_t SelEnd = 0;
    QColor Text;
    QColor Highlight;
    QColor HighlightedText;
    // The marked changed places, sorted, and their tint.
    const std::vector<EditorMark>* Marks = nullptr;
    QColor Tint;
    // Half-width and full-width characters, plain and bold; the character margin as spacing.
    QFont Fonts[2][2];
    // The colour and weight of each token kind, used when the editor has a colouring.
    bool Colouring = false;
    std::array<QColor, kHtmlTokenKindSlots> KindColour;
    std::array<int, kHtmlTokenKindSlots> KindBold{};
    bool WrapMarks = false;
    bool RetMarks = false;
    bool EofMark = false;
};

// One display row of a layout: the cells [First, End), starting at StartColumn; LastRow for a line's
// last row and EndShown when the cells reach the row's end, so that the marks after it are drawn.
struct RowSpan {
    const EditorLineLayout& Layout;
    std::size_t First;
    std::size_t End;
    int StartColumn;
    std::size_t LineStart;
    bool LastRow;
    bool LastLine;
    bool EndShown;
    int Y;
};

class RowPainter {
public:
    RowPainter(QPainter& painter, const RowLook& look) : FPainter(painter), FLook(look) {}

    void Draw(const RowSpan& row) {
        const int endColumn = Background(row);
        TextRuns(row);
        if (row.EndShown) EndMarks(row, endColumn);
    }

private:
    bool Selected(std::size_t at) const { return at >= FLook.SelStart && at < FLook.SelEnd; }

    // How the marks lie at the bytes [at, at + bytes): tinted when a mark covers a byte of them; a bar
    // when an empty mark stands at `at`. `next` is the first mark not yet passed, moved on.
    struct MarkLook {
        bool Tinted = false;
        bool Bar = false;
    };
    MarkLook MarksAt(std::size_t at, std::size_t bytes, std::size_t& next) const {
        MarkLook look;
        const std::vector<EditorMark>& marks = *FLook.Marks;
        while (next < marks.size() && marks[next].End <= at &&
               !(marks[next].Start == at && marks[next].End == at))
            ++next;
        for (std::size_t k = next; k < marks.size() && marks[k].Start < at + std::max<std::size_t>(1, bytes);
             ++k) {
            if (marks[k].Start == marks[k].End) {
                look.Bar = look.Bar || marks[k].Start == at;
            } else {
                look.Tinted = true;
            }
        }
        return look;
    }

    // The tint of the marked places and the selection behind the characters, and behind the line
    // break when it is marked or selected; gives the column after the row's last character.
    int Background(const RowSpan& row) {
        int endColumn = row.StartColumn;
        const bool marks = FLook.Marks != nullptr && !FLook.Marks->empty();
        std::size_t next = 0;
        if (marks) {
            const std::size_t from = row.LineStart + (row.First < row.End ? row.Layout.Cells[row.First].Byte
                                                                          : row.Layout.LineBytes);
            next = static_cast<std::size_t>(
                std::lower_bound(FLook.Marks->begin(), FLook.Marks->end(), from,
                                 [](const EditorMark& m, std::size_t at) { return m.End < at; }) -
                FLook.Marks->begin());
        }
        const auto cellBox = [&](int column, int width) {
            return QRectF(FLook.X0 + column * FLook.Column, row.Y, width * FLook.Column, FLook.LineHeight);
        };
        const auto bar = [&](int column) {
            FPainter.fillRect(QRectF(FLook.X0 + column * FLook.Column - 1, row.Y, 2, FLook.LineHeight),
                              FLook.Tint.darker(160));
        };
        for (std::size_t i = row.First; i < row.End; ++i) {
            const EditorCell& cell = row.Layout.Cells[i];
            endColumn = cell.Column + cell.Width;
            const std::size_t at = row.LineStart + cell.Byte;
            if (Selected(at)) {
                FPainter.fillRect(cellBox(cell.Column, cell.Width), FLook.Highlight);
            } else if (marks) {
                const MarkLook look = MarksAt(at, cell.Bytes, next);
                if (look.Tinted) FPainter.fillRect(cellBox(cell.Column, cell.Width), FLook.Tint);
                if (look.Bar) bar(cell.Column);
            }
        }
        const std::size_t breakAt = row.LineStart + row.Layout.LineBytes;
        if (row.EndShown && row.LastRow && Selected(breakAt) && !row.LastLine) {
            FPainter.fillRect(cellBox(endColumn, 1), FLook.Highlight);
        } else if (row.EndShown && row.LastRow && marks) {
            const MarkLook look = MarksAt(breakAt, row.LastLine ? 0 : 2, next);
            if (look.Tinted && !row.LastLine) FPainter.fillRect(cellBox(endColumn, 1), FLook.Tint);
            if (look.Bar) bar(endColumn);
        }
        return endColumn;
    }

    // The characters, in runs of one format and one width; a control character or a byte that is no
    // character as a small box.
    void TextRuns(const RowSpan& row) {
        const EditorLineLayout& layout = row.Layout;
        QString run;
        int runColumn = 0;
        int runBold = 0, runWide = 0;
        QColor runColour;
        auto flush = [&] {
            if (run.isEmpty()) return;
            FPainter.setFont(FLook.Fonts[runBold][runWide]);
            FPainter.setPen(runColour);
            FPainter.drawText(QPointF(FLook.X0 + runColumn * FLook.Column, row.Y + FLook.Ascent), run);
            run.clear();
        };
        for (std::size_t i = row.First; i < row.End; ++i) {
            const EditorCell& cell = layout.Cells[i];
            QColor colour = FLook.Text;
            int bold = 0;
            if (FLook.Colouring && layout.Coloured) {
                const std::size_t k = HtmlTokenKindSlot(cell.Kind);
                colour = FLook.KindColour[k];
                bold = FLook.KindBold[k];
            }
            if (Selected(row.LineStart + cell.Byte)) colour = FLook.HighlightedText;
            const int wide = cell.Width == 2 ? 1 : 0;
            const bool tab = layout.Text[cell.Unit] == u'\t';
            if (tab || cell.Special || colour != runColour || bold != runBold || wide != runWide) flush();
            if (tab) continue;
            if (cell.Special) {
                FPainter.setPen(colour == FLook.HighlightedText ? colour : kEditorGray);
                FPainter.drawRect(QRectF(FLook.X0 + cell.Column * FLook.Column + 1, row.Y + 2,
                                         cell.Width * FLook.Column - 3, FLook.LineHeight - 5));
                continue;
            }
            if (run.isEmpty()) {
                runColumn = cell.Column;
                runColour = colour;
                runBold = bold;
                runWide = wide;
            }
            run.append(QStringFromUnits(std::u16string_view(layout.Text).substr(cell.Unit, cell.Units)));
        }
        flush();
    }

    // The mark after the row: a wrap mark after a row that a wrapped line goes on from, a line-end mark
    // after a line's last row, the end-of-file mark after the text's.
    void EndMarks(const RowSpan& row, int endColumn) {
        const qreal adv = FLook.Column;
        const int y = row.Y;
        const int lineHeight = FLook.LineHeight;
        const qreal x = FLook.X0 + endColumn * adv + 1;
        const qreal mid = y + lineHeight / 2.0;
        if (!row.LastRow) {
            if (FLook.WrapMarks) {
                // A short hooked arrow pointing back to the left.
                FPainter.setPen(kEditorGray);
                FPainter.drawLine(QPointF(x + adv * 0.8, mid - 3), QPointF(x + adv * 0.8, mid + 2));
                FPainter.drawLine(QPointF(x + adv * 0.8, mid + 2), QPointF(x + 1, mid + 2));
                FPainter.drawLine(QPointF(x + 1, mid + 2), QPointF(x + 3, mid));
            }
        } else if (!row.LastLine) {
            if (FLook.RetMarks) {
                // An arrow pointing down.
                FPainter.setPen(kEditorMaroon);
                const qreal cx = x + adv / 2;
                FPainter.drawLine(QPointF(cx, y + 3), QPointF(cx, y + lineHeight - 3));
                FPainter.drawLine(QPointF(cx - 2, y + lineHeight - 5), QPointF(cx, y + lineHeight - 3));
                FPainter.drawLine(QPointF(cx + 2, y + lineHeight - 5), QPointF(cx, y + lineHeight - 3));
            }
        } else if (FLook.EofMark) {
            FPainter.setFont(FLook.Fonts[0][0]);
            FPainter.setPen(kEditorTeal);
            FPainter.drawText(QPointF(x, y + FLook.Ascent), QStringLiteral("[EOF]"));
        }
    }

    QPainter& FPainter;
    const RowLook& FLook;
};

// The look of a paint of an editor, with its row height and pixels per column.
RowLook LookOf(const TEditor& editor, int lineHeight, qreal column) {
    RowLook look;
    const QPalette colours = editor.palette();
    look.LineHeight = lineHeight;
    look.Column = column;
    look.X0 = -editor.horizontalScrollBar()->value();
    look.Ascent = editor.fontMetrics().ascent();
    look.SelStart = editor.SelectionStart();
    look.SelEnd = editor.SelectionEnd();
    look.Text = colours.color(QPalette::Text);
    look.Highlight = colours.color(QPalette::Highlight);
    look.HighlightedText = colours.color(QPalette::HighlightedText);
    look.Marks = &editor.ChangeMarks();
    look.Tint = TEditor::ChangeTintColor();
    for (int bold = 0; bold < 2; ++bold) {
        for (int wide = 0; wide < 2; ++wide) {
            QFont f = editor.font();
            if (bold) f.setWeight(QFont::Bold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, editor.MarginCharacter() * (wide ? 2 : 1));
            look.Fonts[bold][wide] = f;
        }
    }
    const THTMLFountain* fountain = editor.Fountain();
    look.Colouring = fountain;
    for (std::size_t k = 0; k < kHtmlTokenKindSlots; ++k) {
        look.KindColour[k] = look.Text;
        if (!fountain) continue;
        const QTextCharFormat format = fountain->Format(static_cast<HtmlTokenKind>(k));
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            look.KindColour[k] = format.foreground().color();
        look.KindBold[k] = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
    }
    look.WrapMarks = editor.WrapMarkVisible() && editor.WordWrap();
    look.RetMarks = editor.RetMarkVisible();
    look.EofMark = editor.EofMarkVisible();
    return look;
}

}  // namespace

void TEditor::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    PaintLines(painter, event->rect());
}

void TEditor::PaintLines(QPainter& painter, const QRect& area) {
    const QPalette colours = palette();
    painter.fillRect(area, colours.color(QPalette::Base));
    if (FBuffer.LineCount() == 0) return;
    const RowLook look = LookOf(*this, LineHeight(), ColumnPixels());
    RowPainter rows(painter, look);

    // The columns the area covers, with a character to spare at each side; only long lines are cut to
    // them.
    const double scroll = horizontalScrollBar()->value();
    const auto firstColumn =
        static_cast<std::size_t>(std::max(0.0, (area.left() + scroll) / look.Column - 2));
    const auto lastColumn =
        static_cast<std::size_t>(std::max(0.0, (area.right() + 1 + scroll) / look.Column + 2));
    const int height = viewport()->height();
    const int wrap = WrapColumn();
    std::size_t row = static_cast<std::size_t>(TopRow());
    std::size_t line = LineOfRow(row);
    std::size_t rowInLine = row - FirstRowOfLine(line);
    int y = 0;
    std::vector<std::size_t> scratch;
    const EditorDeadline colourDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPaintColourMs);
    while (y < height && line < FBuffer.LineCount()) {
        const std::size_t lineStart = FBuffer.LineStart(line);
        const bool lastLine = line + 1 == FBuffer.LineCount();
        EditorLongLine* index = LongLine(line);
        std::optional<EditorLineLayout> whole;  // a short line, laid out once a row of it is drawn
        const std::size_t rowCount = index       ? index->Rows.size()
                                     : FWordWrap ? RowsOf(line, scratch).size()
                                                 : 1;
        for (std::size_t r = rowInLine; r < rowCount && y < height; ++r, y += look.LineHeight) {
            if (y + look.LineHeight < area.top() || y > area.bottom()) continue;
            const bool lastRow = r + 1 == rowCount;
            if (!index) {
                if (!whole) whole = LayoutLine(line, true);
                rows.Draw({*whole, whole->RowFirstCell[r], whole->RowEndCell(r), 0, lineStart, lastRow,
                           lastLine, true, y});
                continue;
            }
            // A long line: only the characters the area shows.
            const std::string_view bytes = FBuffer.Line(line);
            std::size_t from = index->Rows[r], to = lastRow ? bytes.size() : index->Rows[r + 1];
            std::size_t column = 0;
            bool endShown = true;
            if (!FWordWrap) {
                const auto k = static_cast<std::size_t>(
                    std::upper_bound(index->CheckColumns.begin(), index->CheckColumns.end(), firstColumn) -
                    index->CheckColumns.begin() - 1);
                std::tie(from, column) = WalkToColumn(bytes, index->CheckBytes[k], index->CheckColumns[k],
                                                      firstColumn, wrap, FBuffer.Encoding());
                const std::size_t last =
                    WalkToColumn(bytes, from, column, lastColumn, wrap, FBuffer.Encoding()).first;
                to = std::min(bytes.size(), last + 1);
                endShown = to == bytes.size();
            }
            const EditorLineLayout part = LayoutPart(line, from, to, column, true, colourDeadline);
            rows.Draw({part, 0, part.Cells.size(), static_cast<int>(column), lineStart, lastRow, lastLine,
                       endShown, y});
        }
        ++line;
        rowInLine = 0;
    }
    PaintCaret(painter);
}

// The caret, or the text being composed by the input method, underlined at the caret; and where a drag
// over the editor would drop.
void TEditor::PaintCaret(QPainter& painter) {
    const QPalette colours = palette();
    const QColor textColour = colours.color(QPalette::Text);
    const QRect caret = CurrentCaretRect();
    if (!FPreedit.isEmpty()) {
        QFont f = font();
        f.setUnderline(true);
        painter.setFont(f);
        const QRect box(caret.left(), caret.top(), QFontMetrics(f).horizontalAdvance(FPreedit) + 2,
                        LineHeight());
        painter.fillRect(box, colours.color(QPalette::Base));
        painter.setPen(textColour);
        painter.drawText(QPointF(caret.left(), caret.top() + fontMetrics().ascent()), FPreedit);
    } else if (hasFocus() && FCaretShown) {
        painter.fillRect(caret, textColour);
    }
    if (FDropCaret != SIZE_MAX) painter.fillRect(CaretRect(FDropCaret), textColour);
}

}  // namespace kotobane
