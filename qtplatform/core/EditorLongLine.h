#pragma once

// What the editor keeps of a long line so that drawing it and moving the caret on it need only the
// characters around the place in question, and the few long lines it keeps at a time. Plain C++.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qtplatform/core/HtmlLexer.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// When a piece of work must stop for now; time_point::max() never comes.
using EditorDeadline = std::chrono::steady_clock::time_point;

// The index of a long line: the columns at checkpoints (character starts about kCheckpointBytes
// apart), the display rows when word wrap is on, and the colouring as runs of one token kind, in
// bytes. Made when first needed and dropped by every change of the text.
struct EditorLongLine {
    static constexpr std::size_t kCheckpointBytes = 1024;

    std::size_t Line = 0;
    unsigned long long Revision = 0;
    int Wrap = 0;
    TextEncoding Encoding = TextEncoding::Cp932;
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

// Colours a long line (its bytes `line`) at least up to a byte, with a lexer starting from
// `stateBefore`, for a colouring scheme of a generation; a colouring begun with another scheme or
// another state starts again. False when the deadline passes first.
bool ColourLongLine(EditorLongLine& index, std::string_view line, const HtmlLexer& lexer, int stateBefore,
                    unsigned generation, std::size_t upTo, EditorDeadline deadline);

// The indexes of the last long lines used, at most kKept, the last used at the back.
class EditorLongLines {
public:
    static constexpr std::size_t kKept = 64;

    // The index of a line (its bytes `line`), made, or made again when the text's revision or the
    // wrap column (0 without word wrap) or the encoding has changed since.
    EditorLongLine& Of(std::size_t lineIndex, std::string_view line, unsigned long long revision, int wrap,
                       TextEncoding encoding = TextEncoding::Cp932);
    void Clear() { FLines.clear(); }
    const std::vector<std::unique_ptr<EditorLongLine>>& All() const { return FLines; }

private:
    std::vector<std::unique_ptr<EditorLongLine>> FLines;
};

}  // namespace kotobane
