#pragma once

// The editor's text store: the whole text as bytes with CR LF line breaks, an index of where each line
// starts, the break each line had in its file (CR LF, LF or CR), and the undo history of the edits.
// Plain C++; the editor control draws and edits through it.
//
// Positions are byte offsets into the text. The text is CP932 or UTF-8 (SetEncoding). In CP932 a
// character is one byte, or a lead byte and the byte after it on the same line (a lead byte at the end
// of a line is a character of its own), as the multibyte routines count them; in UTF-8 a well-formed
// sequence is a character and every other byte one of its own. Edits take and give positions on
// character starts, never inside a CR LF.
//
// The text itself always joins its lines with CR LF; the file's own breaks are kept beside it, one per
// line, and edits keep them up to date: a line keeps its break while it stays, and a break put in by an
// edit takes the text's dominant break. TextWithOwnBreaks() gives the text as the file holds it.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "textutil/CodePage.h"  // CharLengthAt: the length of a character on a line
#include "textutil/TextEncoding.h"
#include "textutil/TextLines.h"

namespace kotobane {

// The line index of a text whose line breaks are all CR LF: where each line starts, and the byte
// length of its longest line with tabs counted as EditorBuffer::kTabWidth columns.
struct EditorTextIndex {
    std::vector<std::size_t> LineStarts{0};
    std::size_t Widest = 0;
};

// A whole text made ready for EditorBuffer::ReplaceAll, so that the work on its bytes can be done on
// another thread than the editor's: its line breaks made CR LF and its index built.
struct EditorPreparedText {
    std::string Bytes;
    EditorTextIndex Index;
    bool HadOnlyCrLf = true;  // the bytes were given as they are, no break made CR LF
};

class EditorBuffer {
public:
    static constexpr int kTabWidth = 8;

    EditorBuffer();

    // Replaces the whole text; CR LF, a lone CR and a lone LF each end a line, and each line keeps the
    // break it had. Clears the undo history and the modified flag.
    void Assign(std::string_view bytes);
    // The same, taking the string over when its line breaks are all CR LF already.
    void Assign(std::string&& bytes);

    // How the bytes are read: the same bytes, characters counted the other way.
    TextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TextEncoding encoding) { FEncoding = encoding; }
    // The length of the character at an offset of a line (pos < line.size()) in the text's encoding.
    std::size_t CharLength(std::string_view line, std::size_t pos) const {
        return CharLengthAt(line, pos, FEncoding);
    }

    // The break that ends a line in the file: CR LF, LF or CR; None for the last line.
    LineBreak BreakOf(std::size_t line) const { return FBreaks[line]; }
    const std::vector<LineBreak>& Breaks() const { return FBreaks; }
    // The break the most lines end with (CR LF first, then LF, then CR on a tie); while no line has
    // one, the one that was dominant last, CR LF for a text that never had a break. Breaks put in by
    // edits take it.
    LineBreak DominantBreak() const;
    // True when the lines end with more than one kind of break.
    bool MixedBreaks() const;
    // Gives each line the break of the same line in `breaks` when there are as many as lines, else
    // every line `fallback` (the last line none either way). Neither an edit nor an undo step.
    void SetBreaks(const std::vector<LineBreak>& breaks, LineBreak fallback);
    // The text with each line's own break instead of CR LF.
    std::string TextWithOwnBreaks() const;

    const std::string& Text() const { return FText; }
    std::size_t Size() const { return FText.size(); }

    std::size_t LineCount() const { return FLineStarts.size(); }
    std::size_t LineStart(std::size_t line) const { return FLineStarts[line]; }
    // Where the line's text ends, before its line break.
    std::size_t LineEnd(std::size_t line) const {
        return line + 1 < FLineStarts.size() ? FLineStarts[line + 1] - 2 : FText.size();
    }
    std::string_view Line(std::size_t line) const {
        return std::string_view(FText).substr(LineStart(line), LineEnd(line) - LineStart(line));
    }
    // The line that holds a position; a position on a line break belongs to the line it ends.
    std::size_t LineOf(std::size_t pos) const;
    // The byte length of the longest line, an upper bound for every line's columns when tabs are
    // counted as kTabWidth columns.
    std::size_t WidestLineColumns() const { return FWidest; }

    // The character start at or before a position (never inside a CR LF), within the text.
    std::size_t CharStartAtOrBefore(std::size_t pos) const;
    // The position one character forward or back; a line break counts as one character.
    std::size_t NextCharStart(std::size_t pos) const;
    std::size_t PreviousCharStart(std::size_t pos) const;

    // Replaces `length` bytes at `pos` (both made character starts) by `bytes`, whose line breaks are
    // made CR LF. `caretBefore` and `anchorBefore` are where undo puts the caret and the anchor back.
    // Typing merges into the previous step when it continues it. Gives the end of the inserted text.
    std::size_t Replace(std::size_t pos, std::size_t length, std::string_view bytes, std::size_t caretBefore,
                        std::size_t anchorBefore, bool typing = false);

    // Replaces the whole text as one undo step (only the part that differs is kept for it), taking the
    // string over; CR LF, a lone CR and a lone LF each end a line. `caretBefore` and `anchorBefore` are
    // where undo puts the caret and the anchor back.
    void ReplaceAll(std::string&& bytes, std::size_t caretBefore, std::size_t anchorBefore);
    // The same with a text made ready by PrepareText.
    void ReplaceAll(EditorPreparedText&& text, std::size_t caretBefore, std::size_t anchorBefore);
    // Makes a whole text ready for ReplaceAll; touches no buffer, so any thread may call it.
    static EditorPreparedText PrepareText(std::string&& bytes);
    // Whether every line break of the bytes is a CR LF.
    static bool HasOnlyCrLf(std::string_view bytes);
    // The line index of a text with CR LF breaks only.
    static EditorTextIndex IndexOf(std::string_view crLfText);

    // Undo and redo; each gives false when there is nothing to do, else sets the caret and the anchor
    // to where they belong after the step.
    bool Undo(std::size_t* caret, std::size_t* anchor);
    bool Redo(std::size_t* caret, std::size_t* anchor);
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // Undo steps the buffer keeps; older ones are dropped.
    void SetUndoLimit(std::size_t steps);
    std::size_t UndoLimit() const { return FUndoLimit; }
    // Ends the typing step in progress, so that the next typed character starts a step of its own.
    void BreakTyping() { FTypingOpen = false; }

    // True after an edit, until the text is assigned or the flag is set back; undoing back to the
    // unmodified text clears it again.
    bool Modified() const { return FCleanDepth != static_cast<long long>(FUndo.size()); }
    void SetModified(bool modified);

    // Counts each successful edit, undo and redo; the editor compares it to tell a changed text.
    unsigned long long Revision() const { return FRevision; }
    // What the last edit, undo or redo changed: its first line, and how many line breaks it took out
    // and put in there. Lines after it moved by the difference.
    std::size_t LastEditLine() const { return FLastEditLine; }
    std::size_t LastEditRemovedBreaks() const { return FLastEditRemoved; }
    std::size_t LastEditAddedBreaks() const { return FLastEditAdded; }

    // The break of every line of a text as `Assign` reads it: one per line, the last one None.
    static std::vector<LineBreak> BreaksOf(std::string_view bytes);

    // The bytes with every CR LF, lone CR and lone LF made CR LF.
    static std::string NormalisedLineBreaks(std::string_view bytes);

private:
    struct Step {
        std::size_t Pos = 0;
        std::string Removed;
        std::string Inserted;
        std::size_t InsertedInText = 0;  // bytes inserted but kept only in the text, Inserted empty
        std::size_t CaretBefore = 0;
        std::size_t AnchorBefore = 0;
        std::vector<LineBreak> RemovedBreaks;   // the file's breaks of the lines the step joined
        std::vector<LineBreak> InsertedBreaks;  // and of the lines it made
    };

    void Reindex();
    // Replaces the bytes and keeps the line index, the lines' breaks and the widest line up to date;
    // bytes normalised, `breaks` the file's breaks of the line breaks in them. Gives the breaks of the
    // lines joined.
    std::vector<LineBreak> Splice(std::size_t pos, std::size_t length, std::string_view bytes,
                                  const std::vector<LineBreak>& breaks);
    // Replaces the breaks of lines [first, last) by `breaks`, keeping the counts.
    std::vector<LineBreak> SpliceBreaks(std::size_t first, std::size_t last,
                                        const std::vector<LineBreak>& breaks);
    void CountBreaks();
    void PushUndo(Step step);

    std::string FText;
    std::vector<std::size_t> FLineStarts;
    std::vector<LineBreak> FBreaks;   // one per line, the last None
    std::size_t FBreakCount[4] = {};  // lines ending with each kind of break
    LineBreak FLastDominant = LineBreak::CrLf;
    TextEncoding FEncoding = TextEncoding::Cp932;
    std::size_t FWidest = 0;
    std::deque<Step> FUndo;
    std::vector<Step> FRedo;
    std::size_t FUndoLimit = 64;
    long long FCleanDepth = 0;  // undo depth at which the text was unmodified, -1 when out of reach
    bool FTypingOpen = false;
    unsigned long long FRevision = 0;
    std::size_t FLastEditLine = 0;
    std::size_t FLastEditRemoved = 0;
    std::size_t FLastEditAdded = 0;
};

// The columns a character (not a tab) of `length` bytes at `pos` takes: in CP932 its bytes, in UTF-8 as
// many as the same character takes in CP932 (one for ASCII and the half-width katakana, two for any
// other), and one for a byte that is no character in either.
int CharColumns(std::string_view line, std::size_t pos, std::size_t length, TextEncoding encoding);

// Where a line breaks into display rows at a wrap column counted in single-byte columns (a double-byte
// character takes two, a tab runs to the next multiple of the tab width and fills up a row it does not
// fit in). Gives the byte offsets in the line at which the second and later rows begin; no wrap
// (wrapColumns 0) gives none.
void WrapRows(std::string_view line, int wrapColumns, std::vector<std::size_t>* rowStarts,
              TextEncoding encoding = TextEncoding::Cp932);
// The number of display rows of a line: WrapRows' count plus one.
std::size_t RowCountOf(std::string_view line, int wrapColumns, TextEncoding encoding = TextEncoding::Cp932);

}  // namespace kotobane
