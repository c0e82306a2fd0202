/*
 * Lays out a line's bytes as cells for drawing and for moving the caret: each character's byte
 * span, the UTF-16 units it is drawn as, its column on its display row and its width.
 * LayoutWholeLine splits the line into rows with WrapRows, and ColourWholeLine then runs the lexer
 * over the decoded units and gives each cell a token kind. LayoutLinePart lays out a stretch of a
 * line as one row and takes its kinds from a long line's run index instead. WalkToColumn and
 * ColumnFrom convert between columns and offsets with the same width rule, CharWidthAt, so they
 * agree with the cells' columns. TokenAtOffset maps a byte offset to a unit, asks the lexer for
 * the token there, and maps the token's units back to bytes.
 */
#include "qtplatform/core/EditorLayout.h"

#include "qtplatform/core/EditorBuffer.h"
#include "qtplatform/core/EditorLongLine.h"
#include "textutil/CodePage.h"

namespace kotobane {

int CharWidthAt(std::string_view line, std::size_t pos, std::size_t length, std::size_t column, int wrap,
                TextEncoding encoding) {
    // A tab runs to the next tab stop (and with word wrap no further than the wrap column), any other
    // character takes its columns.
    if (line[pos] != '\t') return CharColumns(line, pos, length, encoding);
    // Example: at column 13 a tab takes 8 - 5 = 3 columns; with wrap 15 that would reach 16, so it
    // is cut to 15 - 13 = 2, and to 0 at or past the wrap column.
    int width = EditorBuffer::kTabWidth - static_cast<int>(column % EditorBuffer::kTabWidth);
    if (wrap > 0 && static_cast<long long>(column) + width > wrap)
        width = std::max(0, wrap - static_cast<int>(column));
    return width;
}

bool AppendCharUnits(std::string_view line, std::size_t pos, std::size_t length, std::u16string& text,
                     TextEncoding encoding) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
        text.push_back(c);
        // A tab is not drawn as a box, since it is drawn as the run of columns CharWidthAt gives;
        // every other C0 control and DEL is.
        return c != '\t' && (c < 0x20 || c == 0x7F);
    }
    // Half-width katakana map straight to U+FF61..U+FF9F without the decoder; 0xB1, for one, gives
    // 0xFF61 + 0x10 = U+FF71.
    if (encoding == TextEncoding::Cp932 && c >= 0xA1 && c <= 0xDF) {
        text.push_back(static_cast<char16_t>(0xFF61 + c - 0xA1));
        return false;
    }
    const std::u16string decoded = ToUnicode(line.substr(pos, length), encoding);
    text += decoded;
    if (encoding == TextEncoding::Utf8) {
        // A byte that is no character decodes to U+F0000 + the byte (high surrogate U+DB80); a
        // character beyond the basic plane is an ordinary one.
        return length == 1 || (decoded.size() == 2 && decoded[0] == 0xDB80 && decoded[1] < 0xDD00);
    }
    // A byte that is no character decodes to a supplementary private-use escape.
    bool special = false;
    for (char16_t u : decoded) special = special || (u >= 0xD800 && u <= 0xDFFF);
    return special;
}

std::u16string DecodeLine(std::string_view line, TextEncoding encoding) {
    bool ascii = true;
    for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Each byte below 0x80 widens to the same unit, as AppendCharUnits does for ASCII, so the
    // decoder runs only for a line with a non-ASCII byte.
    if (ascii) return std::u16string(line.begin(), line.end());
    return ToUnicode(line, encoding);
}

EditorLineLayout LayoutWholeLine(std::string_view bytes, int wrap, TextEncoding encoding) {
    EditorLineLayout layout;
    layout.LineBytes = bytes.size();
    std::vector<std::size_t> rowStarts;
    WrapRows(bytes, wrap, &rowStarts, encoding);
    layout.Text.reserve(bytes.size());
    layout.Cells.reserve(bytes.size());
    layout.RowFirstCell.push_back(0);
    std::size_t nextRow = 0;
    int column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // Row starts are met in order as i walks forward; at each one the row's first cell is
        // recorded and the column goes back to 0, because cells count columns from their row's
        // start.
        if (nextRow < rowStarts.size() && rowStarts[nextRow] == i) {
            layout.RowFirstCell.push_back(layout.Cells.size());
            ++nextRow;
            column = 0;
        }
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        const std::size_t unit = layout.Text.size();
        const int width = CharWidthAt(bytes, i, length, static_cast<std::size_t>(column), wrap, encoding);
        const bool special = AppendCharUnits(bytes, i, length, layout.Text, encoding);
        layout.Cells.push_back({i, length, unit, layout.Text.size() - unit, column, width, special});
        column += width;
        i += length;
    }
    return layout;
}

void ColourWholeLine(EditorLineLayout& layout, const HtmlLexer& lexer, int stateBefore) {
    lexer.LexLine(layout.Text, stateBefore, &layout.Tokens);
    // A character takes the colour of the token over its first unit.
    std::size_t token = 0;
    // The token index only moves forward, so cells and tokens, in the order the lexer gives them,
    // are paired in one pass; a cell after the last token keeps the Text kind.
    for (EditorCell& cell : layout.Cells) {
        while (token < layout.Tokens.size() &&
               layout.Tokens[token].Start + layout.Tokens[token].Length <= cell.Unit)
            ++token;
        if (token < layout.Tokens.size()) cell.Kind = layout.Tokens[token].Kind;
    }
    layout.Coloured = true;
}

EditorLineLayout LayoutLinePart(std::string_view bytes, std::size_t from, std::size_t to, std::size_t column,
                                int wrap, const EditorLongLine* index, TextEncoding encoding) {
    EditorLineLayout layout;
    layout.LineBytes = bytes.size();
    // A part is always a single row, so only row 0 is recorded and the columns go on from `column`
    // without restarting.
    layout.RowFirstCell.push_back(0);
    to = std::min(to, bytes.size());
    std::size_t run = 0;
    if (index) {
        // run becomes the last run starting at or before `from`: with RunStarts {0, 10, 25} and
        // from 12, upper_bound finds index 2, so run is 1; before the first start it stays 0.
        run = static_cast<std::size_t>(
            std::upper_bound(index->RunStarts.begin(), index->RunStarts.end(), from) -
            index->RunStarts.begin());
        run = run > 0 ? run - 1 : 0;
        layout.Coloured = true;
    }
    for (std::size_t i = from; i < to;) {
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        const std::size_t unit = layout.Text.size();
        const int width = CharWidthAt(bytes, i, length, column, wrap, encoding);
        const bool special = AppendCharUnits(bytes, i, length, layout.Text, encoding);
        EditorCell cell{i, length, unit, layout.Text.size() - unit, static_cast<int>(column), width, special};
        // Only bytes below ColouredBytes take a run's kind; later cells keep Text although the
        // layout is marked coloured. run moves forward as i passes each later run start.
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

std::pair<std::size_t, std::size_t> WalkToColumn(std::string_view bytes, std::size_t from,
                                                 std::size_t fromColumn, std::size_t column, int wrap,
                                                 TextEncoding encoding) {
    std::size_t i = from, at = fromColumn;
    while (i < bytes.size()) {
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        const int width = CharWidthAt(bytes, i, length, at, wrap, encoding);
        // A character is passed only when it ends at or before `column`. With a two-column
        // character at 9 and a target of 10, 9 + 2 > 10, so the walk stops at that character's
        // start with column 9. Past the line's end it gives the line's size.
        if (at + static_cast<std::size_t>(width) > column) break;
        at += static_cast<std::size_t>(width);
        i += length;
    }
    return {i, at};
}

std::size_t ColumnFrom(std::string_view bytes, std::size_t from, std::size_t column, std::size_t offset,
                       int wrap, TextEncoding encoding) {
    // Widths are summed from `from` because a tab's width depends on the column it starts at; an
    // offset inside a character counts that whole character.
    for (std::size_t i = from; i < offset && i < bytes.size();) {
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        column += static_cast<std::size_t>(CharWidthAt(bytes, i, length, column, wrap, encoding));
        i += length;
    }
    return column;
}

EditorLineToken TokenAtOffset(std::string_view bytes, std::size_t offset, const HtmlLexer& lexer,
                              int stateBefore, TextEncoding encoding) {
    // The line's units as drawn; the offset's unit is the first of the character at or after it.
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t offsetUnit = SIZE_MAX;
    for (std::size_t i = 0; i < bytes.size();) {
        // offsetUnit is the first unit of the first character that starts at or after the offset;
        // an offset past every character gives the text's length.
        if (i >= offset && offsetUnit == SIZE_MAX) offsetUnit = text.size();
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        AppendCharUnits(bytes, i, length, text, encoding);
        i += length;
    }
    if (offsetUnit == SIZE_MAX) offsetUnit = text.size();
    const HtmlToken token = lexer.TokenAt(text, stateBefore, offsetUnit);
    // Swapping with an empty string frees the decoded text before the second pass.
    std::u16string().swap(text);
    // The token's ends in bytes: a unit inside a character counts from the character's end.
    std::size_t first = 0, last = 0;
    std::u16string scratch;
    // Each character is decoded again to learn its unit count. A token end maps to the start of
    // the last character whose first unit is at or before it when the two match, else to that
    // character's end. So a token starting at unit 1 of a two-unit, 4-byte character at byte 0
    // gives First 4.
    for (std::size_t i = 0, unit = 0; i < bytes.size();) {
        const std::size_t length = CharLengthAt(bytes, i, encoding);
        scratch.clear();
        AppendCharUnits(bytes, i, length, scratch, encoding);
        const std::size_t next = unit + scratch.size();
        if (unit <= token.Start) first = unit == token.Start ? i : i + length;
        if (unit <= token.Start + token.Length) last = unit == token.Start + token.Length ? i : i + length;
        if (unit > token.Start + token.Length) break;
        unit = next;
        i += length;
    }
    return {token.Kind, first, last};
}

}  // namespace kotobane
