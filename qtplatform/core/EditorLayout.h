#pragma once

// How the editor lays out a line of CP932 or UTF-8 bytes for drawing and for moving the caret: each character
// decoded to UTF-16 units as drawn, placed on a display row at a column, and its colouring's token
// kind. Plain C++.
//
// Columns are single-byte columns: a character takes as many as it has bytes in CP932 (CharColumns), a
// tab runs to the next
// tab stop (with word wrap no further than the wrap column). `wrap` is the wrap column, 0 without
// word wrap.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qtplatform/core/HtmlLexer.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

struct EditorLongLine;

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

// The columns a character of `length` bytes at `pos` takes at a column of its row.
int CharWidthAt(std::string_view line, std::size_t pos, std::size_t length, std::size_t column, int wrap,
                TextEncoding encoding = TextEncoding::Cp932);

// Appends the decoded units of the character at `pos` (of `length` bytes); true when it is drawn as a
// box: a control character or a byte that is no character.
bool AppendCharUnits(std::string_view line, std::size_t pos, std::size_t length, std::u16string& text,
                     TextEncoding encoding = TextEncoding::Cp932);

// The decoded text of a whole line at once, for the colouring's states.
std::u16string DecodeLine(std::string_view line, TextEncoding encoding = TextEncoding::Cp932);

// A whole line laid out on its display rows, uncoloured.
EditorLineLayout LayoutWholeLine(std::string_view line, int wrap,
                                 TextEncoding encoding = TextEncoding::Cp932);
// Colours a whole line's layout: its tokens as the lexer cuts the line from `stateBefore`, and each
// character the kind of the token over its first unit.
void ColourWholeLine(EditorLineLayout& layout, const HtmlLexer& lexer, int stateBefore);

// A part of a line, whole characters from `from` (a character start whose column in its row is
// `column`) up to `to`, laid out as one row; its characters take the colours of a long line's index
// as far as they are known, when one is given.
EditorLineLayout LayoutLinePart(std::string_view line, std::size_t from, std::size_t to, std::size_t column,
                                int wrap, const EditorLongLine* colours,
                                TextEncoding encoding = TextEncoding::Cp932);

// The first character at or after `from` (a character start at column `fromColumn`) whose column
// reaches `column`; gives its offset and its column.
std::pair<std::size_t, std::size_t> WalkToColumn(std::string_view line, std::size_t from,
                                                 std::size_t fromColumn, std::size_t column, int wrap,
                                                 TextEncoding encoding = TextEncoding::Cp932);

// The column of a character start `offset`, counted on from `from` (a character start at `column`).
std::size_t ColumnFrom(std::string_view line, std::size_t from, std::size_t column, std::size_t offset,
                       int wrap, TextEncoding encoding = TextEncoding::Cp932);

// The token at a byte offset of a line (the token over the first unit of the character at or after
// it), as the lexer cuts the line from `stateBefore`; its kind and its ends as byte offsets of the
// line.
struct EditorLineToken {
    HtmlTokenKind Kind = HtmlTokenKind::Text;
    std::size_t First = 0;
    std::size_t Last = 0;
};
EditorLineToken TokenAtOffset(std::string_view line, std::size_t offset, const HtmlLexer& lexer,
                              int stateBefore, TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
