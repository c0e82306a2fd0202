/*
 * Builds and caches indexes for very long lines and colours such lines a stretch at a time.
 * EditorLongLines::Of finds a line's index in a short list ordered by last use, and makes it again
 * when the revision, wrap column or encoding differs. IndexLine records, for that index, a column
 * checkpoint at character starts about kCheckpointBytes apart and the display rows. ColourLongLine
 * then fills in token-kind runs in byte offsets over several calls. It decodes the whole line to
 * UTF-16 units first, then lexes a step of units and carries the lexer's unit runs over to bytes.
 * It returns false when the deadline passes, and all its progress is kept in the index so the next
 * call resumes there.
 */
#include "qtplatform/core/EditorLongLine.h"

#include <algorithm>

#include "qtplatform/core/EditorBuffer.h"
#include "qtplatform/core/EditorLayout.h"

namespace kotobane {

namespace {

// A deadline of max() means no limit, and testing that first avoids reading the clock at all.
bool Expired(EditorDeadline deadline) {
    return deadline != EditorDeadline::max() && std::chrono::steady_clock::now() >= deadline;
}

// The checkpoints and the display rows of a long line.
void IndexLine(EditorLongLine& made, std::string_view bytes, int wrap) {
    const TextEncoding encoding = made.Encoding;
    std::size_t column = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // A checkpoint goes on the first character start at or past `next`. When a tab or a
        // multibyte character straddles the target, the checkpoint is pushed to the following
        // start: a 3-byte character at 1023 puts it at 1026, and the next target becomes 2050.
        if (i >= next) {
            made.CheckBytes.push_back(i);
            made.CheckColumns.push_back(column);
            next = i + EditorLongLine::kCheckpointBytes;
        }
        // A run of ASCII other than tabs takes a column a byte: it goes at once.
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
            // A tab advances to the next multiple of kTabWidth. With a width of 8, column 5
            // becomes 8 and column 8 becomes 16.
            column += static_cast<std::size_t>(EditorBuffer::kTabWidth) - column % EditorBuffer::kTabWidth;
            ++i;
        } else {
            const std::size_t length = CharLengthAt(bytes, i, encoding);
            column += static_cast<std::size_t>(CharColumns(bytes, i, length, encoding));
            i += length;
        }
    }
    // An empty line still gets the checkpoint (0, 0), so CheckBytes and CheckColumns are never
    // empty.
    if (made.CheckBytes.empty()) {
        made.CheckBytes.push_back(0);
        made.CheckColumns.push_back(0);
    }
    // The first display row starts at byte 0 whatever the wrap, and WrapRows is handed the vector
    // after it.
    made.Rows.push_back(0);
    WrapRows(bytes, wrap, &made.Rows, encoding);
}

}  // namespace

EditorLongLine& EditorLongLines::Of(std::size_t lineIndex, std::string_view bytes,
                                    unsigned long long revision, int wrap, TextEncoding encoding) {
    // This is a linear search, but the list holds at most kKept entries.
    auto found =
        std::find_if(FLines.begin(), FLines.end(), [&](const auto& l) { return l->Line == lineIndex; });
    // A stale entry is dropped and rebuilt rather than patched, because every field is an offset
    // into bytes that may have changed.
    if (found != FLines.end() &&
        ((*found)->Revision != revision || (*found)->Wrap != wrap || (*found)->Encoding != encoding)) {
        FLines.erase(found);
        found = FLines.end();
    }
    if (found == FLines.end()) {
        // A few lines are kept; the one used longest ago goes.
        if (FLines.size() >= kKept) FLines.erase(FLines.begin());
        auto made = std::make_unique<EditorLongLine>();
        made->Line = lineIndex;
        made->Revision = revision;
        made->Wrap = wrap;
        made->Encoding = encoding;
        IndexLine(*made, bytes, wrap);
        FLines.push_back(std::move(made));
        found = FLines.end() - 1;
    } else if (found + 1 != FLines.end()) {
        // The rotation moves the entry to the back and keeps the others in their order.
        std::rotate(found, found + 1, FLines.end());
        found = FLines.end() - 1;
    }
    // The reference points into a heap object owned by a unique_ptr. It survives the vector
    // growing, but not the entry being evicted, rebuilt or cleared.
    return **found;
}

bool ColourLongLine(EditorLongLine& index, std::string_view bytes, const HtmlLexer& lexer, int before,
                    unsigned generation, std::size_t upTo, EditorDeadline deadline) {
    // Colouring starts over when it has not begun, or when it was made with another scheme
    // generation or starting state. Otherwise the saved progress is reused.
    if (!index.Coloured || index.Generation != generation || index.StateBefore != before) {
        index.Coloured = true;
        index.Complete = false;
        index.Generation = generation;
        index.StateBefore = before;
        index.RunStarts.clear();
        index.RunKinds.clear();
        index.ColouredBytes = index.ColouredUnits = index.LexedUnits = 0;
        index.LexState = before;
        index.UnitStarts.clear();
        index.UnitKinds.clear();
        index.Units.clear();
        // This reserves one unit per byte, which is enough whenever no character decodes to more
        // units than it has bytes.
        index.Units.reserve(bytes.size());
        index.DecodedBytes = 0;
    }
    upTo = std::min(upTo, bytes.size());
    // If the runs already reach `upTo`, this returns without lexing or decoding anything.
    if (index.ColouredBytes >= upTo) return true;
    // The lexer looks ahead as far as a token needs: it starts once the whole line is decoded, which
    // goes a megabyte at a time.
    while (index.DecodedBytes < bytes.size()) {
        if (Expired(deadline)) return false;
        // The decoding is cut into slices of 1 << 20 bytes, and the deadline is checked between
        // slices.
        const std::size_t limit = std::min(bytes.size(), index.DecodedBytes + (std::size_t{1} << 20));
        std::size_t i = index.DecodedBytes;
        // A multibyte character may run past `limit`. `i` then ends after it, so DecodedBytes
        // always stays on a character start.
        while (i < limit) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                index.Units.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
                continue;
            }
            const std::size_t length = CharLengthAt(bytes, i, index.Encoding);
            AppendCharUnits(bytes, i, length, index.Units, index.Encoding);
            i += length;
        }
        index.DecodedBytes = i;
    }
    // Only the start of a run of one kind is kept. Adjacent tokens of the same kind join the run
    // already open, so UnitStarts and UnitKinds stay short.
    const HtmlLexer::TokenSink sink = [&](HtmlTokenKind kind, std::size_t start, std::size_t) {
        if (index.UnitKinds.empty() || index.UnitKinds.back() != kind) {
            index.UnitStarts.push_back(start);
            index.UnitKinds.push_back(kind);
        }
    };
    std::u16string scratch;
    while (index.ColouredBytes < upTo) {
        if (Expired(deadline)) return false;
        // At most kLexStepUnits units are lexed per pass. A token that starts before `stop` is
        // finished, so LexedUnits can end up past `stop`.
        if (index.LexedUnits < index.Units.size()) {
            const std::size_t stop =
                std::min(index.Units.size(), index.LexedUnits + EditorLongLine::kLexStepUnits);
            index.LexState = lexer.LexLinePart(index.Units, index.LexState, index.LexedUnits, stop, sink,
                                               &index.LexedUnits);
        }
        // The characters whose first unit the lexer has passed take the kind of the run over it.
        const bool lexed = index.LexedUnits >= index.Units.size();
        std::size_t run = 0;
        // A character is coloured only when the lexer has passed its first unit, or when lexing is
        // over. This way every coloured character has a settled kind.
        while (index.ColouredBytes < bytes.size() && (lexed || index.ColouredUnits < index.LexedUnits)) {
            const std::size_t i = index.ColouredBytes;
            // `run` moves to the last run starting at or before ColouredUnits. With UnitStarts {0,
            // 5} and ColouredUnits 7, it ends at 1.
            while (run + 1 < index.UnitStarts.size() && index.UnitStarts[run + 1] <= index.ColouredUnits)
                ++run;
            // If the lexer produced no token at all, the text is coloured as plain Text.
            const HtmlTokenKind kind = index.UnitKinds.empty() ? HtmlTokenKind::Text : index.UnitKinds[run];
            if (index.RunKinds.empty() || index.RunKinds.back() != kind) {
                index.RunStarts.push_back(i);
                index.RunKinds.push_back(kind);
            }
            const std::size_t length = CharLengthAt(bytes, i, index.Encoding);
            const auto c = static_cast<unsigned char>(bytes[i]);
            // ASCII bytes, and Cp932's single bytes A1 to DF, decode to exactly one unit each.
            // Only other characters are decoded into `scratch` so their units can be counted.
            if (c < 0x80 || (index.Encoding == TextEncoding::Cp932 && c >= 0xA1 && c <= 0xDF)) {
                ++index.ColouredUnits;
            } else {
                scratch.clear();
                AppendCharUnits(bytes, i, length, scratch, index.Encoding);
                index.ColouredUnits += scratch.size();
            }
            index.ColouredBytes += length;
        }
        // The runs before `run` are done with and are erased. The run at `run` is kept, because it
        // may continue into the next pass.
        const auto used = static_cast<std::ptrdiff_t>(run);
        index.UnitStarts.erase(index.UnitStarts.begin(), index.UnitStarts.begin() + used);
        index.UnitKinds.erase(index.UnitKinds.begin(), index.UnitKinds.begin() + used);
        // Once the whole line is coloured, the decoded units and the unit runs are no longer
        // needed. Swapping them with empty containers releases their memory, not just their
        // contents.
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

}  // namespace kotobane
