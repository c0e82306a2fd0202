/*
 * Keeps the editor's text as bytes in which every line break is CR LF, alongside a list of each
 * line's own break kind (CR LF, LF, CR, or none on the last line), so TextWithOwnBreaks can give
 * the text back as it came. A table of line starts and a bound on the widest line are rebuilt by
 * Assign, taken over whole by ReplaceAll, and kept in step by Splice, which Replace, Undo and Redo
 * all pass through. Replace records undo steps and merges a run of typed characters into one step.
 * ReplaceAll keeps as its step only the span between the common prefix and suffix. A clean depth
 * in the undo stack marks the unmodified text, and the free functions at the end measure a line's
 * columns and wrapped rows.
 */
#include "qtplatform/core/EditorBuffer.h"

#include <algorithm>
#include <utility>

#include "textutil/MbString.h"
#include "textutil/TextLines.h"

namespace kotobane {

namespace {

// These are the breaks that normalisation widens by one byte, to CR LF; CR LF itself keeps its
// length.
bool IsLoneBreak(LineBreak b) {
    return b == LineBreak::Cr || b == LineBreak::Lf;
}

// Columns of a line when nothing wraps, tabs counted as full tab widths: never below the true count.
std::size_t ColumnsBound(std::string_view line) {
    // Each tab byte counts as kTabWidth columns and any other byte as one; no character takes more
    // columns than it has bytes, so multibyte text only raises the bound.
    return line.size() + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) *
                             (EditorBuffer::kTabWidth - 1);
}

// The offset in `text` just past a line of it and its break: where the next line starts.
std::size_t EndOf(std::string_view text, const TextLine& line) {
    // Relies on line.Text viewing into `text` itself, as TextLines gives it, so the pointer
    // difference is the line's offset.
    return static_cast<std::size_t>(line.Text.data() - text.data()) + line.Text.size() +
           BreakLength(line.Break);
}

}  // namespace

// An empty buffer still has one line, starting at 0 and without a break like every last line, so
// there is one break entry for each line start.
EditorBuffer::EditorBuffer() {
    FLineStarts.push_back(0);
    FBreaks.push_back(LineBreak::None);
}

// Gives one entry per line: each line's break in order, then None for the last. For example, a,
// LF, b, CR LF, c gives Lf, CrLf, None.
std::vector<LineBreak> EditorBuffer::BreaksOf(std::string_view bytes) {
    std::vector<LineBreak> breaks;
    for (const TextLine& line : TextLines(bytes, kAnyBreak))
        if (line.Break != LineBreak::None) breaks.push_back(line.Break);
    breaks.push_back(LineBreak::None);
    return breaks;
}

LineBreak EditorBuffer::DominantBreak() const {
    const auto count = [this](LineBreak b) { return FBreakCount[static_cast<int>(b)]; };
    // A text without breaks has nothing to count, so it keeps the kind remembered from before, and
    // new lines take that kind.
    if (count(LineBreak::CrLf) + count(LineBreak::Lf) + count(LineBreak::Cr) == 0) return FLastDominant;
    // Ties go to CR LF, then to LF over CR, since only a strictly larger count replaces the best.
    // Two CR LF and two LF give CR LF; one CR LF, two LF and two CR give LF.
    LineBreak best = LineBreak::CrLf;
    for (LineBreak b : {LineBreak::Lf, LineBreak::Cr})
        if (count(b) > count(best)) best = b;
    return best;
}

// True when at least two of the three kinds occur; the last line's None is not counted.
bool EditorBuffer::MixedBreaks() const {
    int kinds = 0;
    for (LineBreak b : {LineBreak::CrLf, LineBreak::Lf, LineBreak::Cr})
        kinds += FBreakCount[static_cast<int>(b)] > 0 ? 1 : 0;
    return kinds > 1;
}

// Every entry is counted, the last line's None included, so SpliceBreaks can keep the counts by
// incrementing and decrementing them.
void EditorBuffer::CountBreaks() {
    std::fill(std::begin(FBreakCount), std::end(FBreakCount), 0);
    for (LineBreak b : FBreaks) ++FBreakCount[static_cast<int>(b)];
}

void EditorBuffer::SetBreaks(const std::vector<LineBreak>& breaks, LineBreak fallback) {
    // A list whose length differs from the line count gives every line the fallback instead. That
    // includes an empty list, which comes from a text that was all CR LF.
    if (breaks.size() == FBreaks.size()) {
        FBreaks = breaks;
    } else {
        std::fill(FBreaks.begin(), FBreaks.end(), fallback);
    }
    // No line but the last may lack a break: a missing one takes the fallback, or CR LF when the
    // fallback is None itself.
    for (std::size_t i = 0; i + 1 < FBreaks.size(); ++i)
        if (FBreaks[i] == LineBreak::None)
            FBreaks[i] = fallback == LineBreak::None ? LineBreak::CrLf : fallback;
    FBreaks.back() = LineBreak::None;
    CountBreaks();
    // The dominant kind overrides the fallback once any line has a break. A one-line text keeps
    // the fallback, or the earlier remembered kind when the fallback is None.
    if (fallback != LineBreak::None) FLastDominant = fallback;
    if (FBreaks.size() > 1) FLastDominant = DominantBreak();
}

std::string EditorBuffer::TextWithOwnBreaks() const {
    std::string out;
    // A lone CR or LF is one byte shorter than the CR LF that stands for it in FText, so the
    // result is never longer.
    out.reserve(FText.size());
    for (std::size_t line = 0; line < LineCount(); ++line) {
        out += Line(line);
        switch (FBreaks[line]) {
            case LineBreak::CrLf:
                out += "\r\n";
                break;
            case LineBreak::Lf:
                out += '\n';
                break;
            case LineBreak::Cr:
                out += '\r';
                break;
            case LineBreak::None:
                break;
        }
    }
    return out;
}

// Replaces the breaks of lines [first, last) with `breaks` and keeps the counts in step; the
// breaks taken out are returned for the undo step.
std::vector<LineBreak> EditorBuffer::SpliceBreaks(std::size_t first, std::size_t last,
                                                  const std::vector<LineBreak>& breaks) {
    // The dominant break of a text that loses its last break stays the one new lines take.
    if (FBreaks.size() > 1) FLastDominant = DominantBreak();
    const auto from = FBreaks.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = FBreaks.begin() + static_cast<std::ptrdiff_t>(last);
    std::vector<LineBreak> removed(from, to);
    for (LineBreak b : removed) --FBreakCount[static_cast<int>(b)];
    for (LineBreak b : breaks) ++FBreakCount[static_cast<int>(b)];
    FBreaks.insert(FBreaks.erase(from, to), breaks.begin(), breaks.end());
    return removed;
}

std::string EditorBuffer::NormalisedLineBreaks(std::string_view bytes) {
    const TextLines lines(bytes, kAnyBreak);
    std::size_t lone = 0;
    for (const TextLine& line : lines) lone += IsLoneBreak(line.Break) ? 1 : 0;
    std::string out;
    // Each lone CR or LF grows by one byte when it is written as CR LF.
    out.reserve(bytes.size() + lone);
    for (const TextLine& line : lines) {
        out += line.Text;
        if (line.Break != LineBreak::None) out += "\r\n";
    }
    return out;
}

void EditorBuffer::Assign(std::string_view bytes) {
    // The kinds are read before normalising, since afterwards every break is CR LF. The rvalue
    // overload then sees an all-CR LF text, and these kinds are laid over its list.
    std::vector<LineBreak> breaks = BreaksOf(bytes);
    Assign(NormalisedLineBreaks(bytes));
    SetBreaks(breaks, LineBreak::CrLf);
}

void EditorBuffer::Assign(std::string&& bytes) {
    // Let the old text go before a new one is built beside the given one.
    std::string().swap(FText);
    std::vector<LineBreak> breaks;
    // A text already all CR LF, or without breaks, is taken over as it is; otherwise the original
    // kinds are recorded before the breaks are rewritten.
    if (HasOnlyCrLf(bytes)) {
        FText = std::move(bytes);
    } else {
        breaks = BreaksOf(bytes);
        FText = NormalisedLineBreaks(bytes);
        std::string().swap(bytes);
    }
    // A new text starts a new history: no undo or redo steps, and a clean depth of 0 says that the
    // empty undo stack is the unmodified text.
    FUndo.clear();
    FRedo.clear();
    FCleanDepth = 0;
    FTypingOpen = false;
    Reindex();
    ++FRevision;
    FLastEditLine = 0;
    FLastEditRemoved = 0;
    FLastEditAdded = 0;
    // Every line first gets CR LF, so the list has one entry per line. SetBreaks then lays the
    // recorded kinds over it, or fills it with CR LF when none were recorded.
    FBreaks.assign(FLineStarts.size(), LineBreak::CrLf);
    FLastDominant = LineBreak::CrLf;
    SetBreaks(breaks, LineBreak::CrLf);
}

// Also true for a text without any break.
bool EditorBuffer::HasOnlyCrLf(std::string_view bytes) {
    for (const TextLine& line : TextLines(bytes, kAnyBreak))
        if (IsLoneBreak(line.Break)) return false;
    return true;
}

// Gives the line start after each LF and the largest ColumnsBound of any line.
EditorTextIndex EditorBuffer::IndexOf(std::string_view crLfText) {
    EditorTextIndex index;
    // The LF count plus one is the number of lines, so the starts are reserved once.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(crLfText.begin(), crLfText.end(), '\n')) + 1;
    index.LineStarts.reserve(lines);
    // The text holds CR LF breaks only: each line ends at its LF.
    for (const TextLine& line : TextLines(crLfText, kLfBreak)) {
        index.Widest = std::max(index.Widest, ColumnsBound(line.Text));
        if (line.Break != LineBreak::None) index.LineStarts.push_back(EndOf(crLfText, line));
    }
    return index;
}

void EditorBuffer::Reindex() {
    // The old table is freed before the new one is built, so the two are never held at once.
    std::vector<std::size_t>().swap(FLineStarts);
    EditorTextIndex index = IndexOf(FText);
    FLineStarts = std::move(index.LineStarts);
    FWidest = index.Widest;
}

// Normalises and indexes a whole new text without touching the buffer's fields, so ReplaceAll can
// take over the bytes and the index as they are.
EditorPreparedText EditorBuffer::PrepareText(std::string&& bytes) {
    EditorPreparedText text;
    text.HadOnlyCrLf = HasOnlyCrLf(bytes);
    if (text.HadOnlyCrLf)
        text.Bytes = std::move(bytes);
    else
        text.Bytes = NormalisedLineBreaks(bytes);
    text.Index = IndexOf(text.Bytes);
    return text;
}

std::size_t EditorBuffer::LineOf(std::size_t pos) const {
    const auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), pos);
    return static_cast<std::size_t>(it - FLineStarts.begin()) - 1;
}

std::size_t EditorBuffer::CharStartAtOrBefore(std::size_t pos) const {
    // Snaps pos back to the start of the character it falls in.
    pos = std::min(pos, FText.size());
    const std::size_t line = LineOf(pos);
    const std::size_t start = LineStart(line);
    const std::size_t end = LineEnd(line);
    if (pos >= end) return end;  // the line's end, or inside its CR LF
    if (FEncoding == TextEncoding::Utf8) {
        // A byte that begins a sequence never stands inside one: look back for one that covers pos.
        for (std::size_t back = 1; back <= 3 && back <= pos - start; ++back)
            if (Utf8CharLengthAt(FText, pos - back) > back) return pos - back;
        return pos;
    }
    // In CP932 a byte that is not a character start is the second byte of a double-byte character,
    // whose start is one byte before.
    return IsCharStart(reinterpret_cast<const unsigned char*>(FText.data()), start, pos) ? pos : pos - 1;
}

std::size_t EditorBuffer::NextCharStart(std::size_t pos) const {
    pos = CharStartAtOrBefore(pos);
    if (pos >= FText.size()) return FText.size();
    const std::size_t line = LineOf(pos);
    // At a line end the next character is the next line's first, past the two bytes of CR LF.
    if (pos == LineEnd(line)) return pos + 2;
    return pos + CharLength(Line(line), pos - LineStart(line));
}

std::size_t EditorBuffer::PreviousCharStart(std::size_t pos) const {
    pos = CharStartAtOrBefore(pos);
    if (pos == 0) return 0;
    const std::size_t line = LineOf(pos);
    // From a line's start the previous position is the previous line's end, before its CR LF.
    if (pos == LineStart(line)) return LineEnd(line - 1);
    return CharStartAtOrBefore(pos - 1);
}

std::vector<LineBreak> EditorBuffer::Splice(std::size_t pos, std::size_t length, std::string_view bytes,
                                            const std::vector<LineBreak>& breaks) {
    // Changes the text, line starts, breaks and edit record for one edit but records no undo step.
    // `bytes` must hold CR LF breaks only, and `breaks` one kind per LF. For example, in ab CR LF
    // cd (starts 0 and 4), replacing the four bytes from 1 with X gives first 0, last 1 and no
    // added start, leaving only start 0 for aXd.
    const std::size_t first = LineOf(pos);
    const std::size_t last = LineOf(pos + length);
    // These are the offsets, in the text after the edit, of the lines that the inserted bytes
    // begin.
    std::vector<std::size_t> added;
    for (const TextLine& line : TextLines(bytes, kLfBreak))
        if (line.Break != LineBreak::None) added.push_back(pos + EndOf(bytes, line));
    std::vector<LineBreak> removed = SpliceBreaks(first, last, breaks);
    FText.replace(pos, length, bytes);
    // The starts of lines first+1 to last lay inside the replaced range and are dropped; the added
    // starts take their place.
    const auto at = FLineStarts.begin() + static_cast<std::ptrdiff_t>(first) + 1;
    FLineStarts.erase(at, FLineStarts.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    FLineStarts.insert(FLineStarts.begin() + static_cast<std::ptrdiff_t>(first) + 1, added.begin(),
                       added.end());
    const std::size_t moved = first + 1 + added.size();
    if (bytes.size() != length) {
        // Unsigned wrap-around adds the difference whichever its sign.
        const std::size_t delta = bytes.size() - length;
        for (std::size_t i = moved; i < FLineStarts.size(); ++i) FLineStarts[i] += delta;
    }
    // Only the lines the edit touched are measured, so the widest bound can grow here but never
    // shrinks; a deletion leaves it as it was.
    for (std::size_t line = first; line <= first + added.size(); ++line)
        FWidest = std::max(FWidest, ColumnsBound(Line(line)));
    // Starting at line first, this many breaks were removed and this many added.
    FLastEditLine = first;
    FLastEditRemoved = last - first;
    FLastEditAdded = added.size();
    ++FRevision;
    return removed;
}

void EditorBuffer::PushUndo(Step step) {
    if (FCleanDepth > static_cast<long long>(FUndo.size())) FCleanDepth = -1;  // the clean text was redone
    FRedo.clear();
    FUndo.push_back(std::move(step));
    // The oldest steps beyond the limit are dropped and the clean depth moves down with them. A
    // clean depth of 0 whose step is dropped becomes -1, out of reach.
    while (FUndo.size() > FUndoLimit) {
        FUndo.pop_front();
        if (FCleanDepth >= 0) --FCleanDepth;
    }
}

void EditorBuffer::SetUndoLimit(std::size_t steps) {
    // At least one step is always kept.
    FUndoLimit = std::max<std::size_t>(1, steps);
    while (FUndo.size() > FUndoLimit) {
        FUndo.pop_front();
        if (FCleanDepth >= 0) --FCleanDepth;
    }
}

std::size_t EditorBuffer::Replace(std::size_t pos, std::size_t length, std::string_view bytes,
                                  std::size_t caretBefore, std::size_t anchorBefore, bool typing) {
    // Both ends are snapped to character starts, the end forward when it fell inside a character,
    // so a range never splits one. An end on the second byte of a CP932 double-byte character, or
    // inside a CR LF, grows to cover it.
    pos = CharStartAtOrBefore(pos);
    std::size_t end = CharStartAtOrBefore(std::min(FText.size(), pos + length));
    if (end < std::min(FText.size(), pos + length)) end = NextCharStart(end);
    length = end - pos;
    const std::string inserted = NormalisedLineBreaks(bytes);
    // With nothing removed and nothing inserted, no step is made and the caret stays at pos.
    if (length == 0 && inserted.empty()) return pos;
    // Typing extends the last step only when that step was a pure insertion ending where this one
    // starts, no newline is involved, and the stack is not at the clean depth. Typing a at 10 then
    // b at 11 gives one step inserting ab at 10.
    const bool continues =
        typing && FTypingOpen && !FUndo.empty() && length == 0 && FUndo.back().Removed.empty() &&
        FUndo.back().Pos + FUndo.back().Inserted.size() == pos &&
        FCleanDepth != static_cast<long long>(FUndo.size()) && inserted.find('\n') == std::string::npos;
    if (continues) {
        FUndo.back().Inserted += inserted;
        FRedo.clear();
    } else {
        Step step;
        step.Pos = pos;
        step.Removed = FText.substr(pos, length);
        step.Inserted = inserted;
        step.CaretBefore = caretBefore;
        step.AnchorBefore = anchorBefore;
        PushUndo(std::move(step));
    }
    // A typed newline, or any edit that is not typing, closes the run, so the next key starts a
    // new step.
    FTypingOpen = typing && inserted.find('\n') == std::string::npos;
    // The new lines take the dominant kind of the text before the edit.
    const std::vector<LineBreak> breaks(
        static_cast<std::size_t>(std::count(inserted.begin(), inserted.end(), '\n')), DominantBreak());
    std::vector<LineBreak> removed = Splice(pos, length, inserted, breaks);
    // A merged step keeps its earlier break lists, since the text it merges holds no newline.
    if (!continues) {
        FUndo.back().RemovedBreaks = std::move(removed);
        FUndo.back().InsertedBreaks = breaks;
    }
    return pos + inserted.size();
}

void EditorBuffer::ReplaceAll(std::string&& bytes, std::size_t caretBefore, std::size_t anchorBefore) {
    ReplaceAll(PrepareText(std::move(bytes)), caretBefore, anchorBefore);
}

// Replaces the whole text with a prepared one as a single undo step that holds only what lies
// between the common prefix and suffix.
void EditorBuffer::ReplaceAll(EditorPreparedText&& text, std::size_t caretBefore, std::size_t anchorBefore) {
    std::string& bytes = text.Bytes;
    const std::vector<std::size_t>& starts = text.Index.LineStarts;
    // Both texts hold CR LF breaks only, so the common ends never split one.
    const std::size_t shorter = std::min(FText.size(), bytes.size());
    const auto prefix = static_cast<std::size_t>(
        std::mismatch(FText.begin(), FText.begin() + static_cast<std::ptrdiff_t>(shorter), bytes.begin())
            .first -
        FText.begin());
    // The suffix is sought only in what the prefix left, so the two never overlap. Old abcd and
    // new abXd give prefix 2 and suffix 1: one step replacing c with X.
    const auto suffix = static_cast<std::size_t>(
        std::mismatch(FText.rbegin(), FText.rbegin() + static_cast<std::ptrdiff_t>(shorter - prefix),
                      bytes.rbegin())
            .first -
        FText.rbegin());
    // Any whole replacement ends a typing run, even one that leaves the text unchanged.
    FTypingOpen = false;
    if (prefix == shorter && FText.size() == bytes.size()) return;  // the same text: no step
    // The new text is taken over whole with its index. The LFs of [from, to) start the lines in
    // (from, to].
    const auto count = [](const std::vector<std::size_t>& lineStarts, std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(std::upper_bound(lineStarts.begin(), lineStarts.end(), to) -
                                        std::upper_bound(lineStarts.begin(), lineStarts.end(), from));
    };
    // Breaks removed and added are counted as line starts inside the changed span of each text.
    const std::size_t removedBreaks = count(FLineStarts, prefix, FText.size() - suffix);
    const std::size_t addedBreaks = count(starts, prefix, bytes.size() - suffix);
    // These are taken from the old table, before it is replaced.
    const std::size_t firstLine = LineOf(prefix);
    const std::size_t lastLine = LineOf(FText.size() - suffix);
    Step step;
    step.Pos = prefix;
    // A text replaced whole goes into the step as it is, without a copy.
    step.Removed =
        prefix == 0 && suffix == 0 ? std::move(FText) : FText.substr(prefix, FText.size() - prefix - suffix);
    // The inserted bytes stay in the text until the step is undone; only then are they copied out.
    step.InsertedInText = bytes.size() - prefix - suffix;
    step.CaretBefore = caretBefore;
    step.AnchorBefore = anchorBefore;
    // Breaks the new span adds take the dominant kind, as in Replace.
    step.InsertedBreaks.assign(addedBreaks, DominantBreak());
    step.RemovedBreaks = SpliceBreaks(firstLine, lastLine, step.InsertedBreaks);
    PushUndo(std::move(step));
    // The old text, already moved into the step when replaced whole, is freed before the new one
    // is taken in.
    std::string().swap(FText);
    FText = std::move(bytes);
    std::vector<std::size_t>().swap(FLineStarts);
    FLineStarts = std::move(text.Index.LineStarts);
    FWidest = text.Index.Widest;
    ++FRevision;
    // This is measured in the new table; the prefix is the same in both texts.
    FLastEditLine = LineOf(prefix);
    FLastEditRemoved = removedBreaks;
    FLastEditAdded = addedBreaks;
}

bool EditorBuffer::Undo(std::size_t* caret, std::size_t* anchor) {
    if (FUndo.empty()) return false;
    Step step = std::move(FUndo.back());
    FUndo.pop_back();
    if (step.InsertedInText > 0) {
        // Every later step has been undone, so the text holds the bytes this one inserted.
        step.Inserted = FText.substr(step.Pos, step.InsertedInText);
        step.InsertedInText = 0;
    }
    // The inserted span is turned back into the removed bytes and breaks, and caret and anchor
    // return to where they stood before the edit.
    Splice(step.Pos, step.Inserted.size(), step.Removed, step.RemovedBreaks);
    *caret = step.CaretBefore;
    *anchor = step.AnchorBefore;
    // The clean depth is left alone; only the stack depth moves toward it or away from it.
    FRedo.push_back(std::move(step));
    FTypingOpen = false;
    return true;
}

bool EditorBuffer::Redo(std::size_t* caret, std::size_t* anchor) {
    if (FRedo.empty()) return false;
    Step step = std::move(FRedo.back());
    FRedo.pop_back();
    // Redo reapplies the step and puts caret and anchor together after what it inserted.
    Splice(step.Pos, step.Removed.size(), step.Inserted, step.InsertedBreaks);
    *caret = *anchor = step.Pos + step.Inserted.size();
    FUndo.push_back(std::move(step));
    FTypingOpen = false;
    return true;
}

void EditorBuffer::SetModified(bool modified) {
    // Unmodified records the current stack depth as clean, and modified sets -1, which no depth
    // equals. Either way the typing run closes, so later keys cannot extend a step across the
    // mark.
    FCleanDepth = modified ? -1 : static_cast<long long>(FUndo.size());
    FTypingOpen = false;
}

int CharColumns(std::string_view line, std::size_t pos, std::size_t length, TextEncoding encoding) {
    // A CP932 character is as wide as it is long in bytes, and so is a one-byte UTF-8 character.
    if (encoding == TextEncoding::Cp932 || length == 1) return static_cast<int>(length);
    // UTF-8: as wide as the same character in CP932, where only the half-width katakana
    // (U+FF61 to U+FF9F) take one column among the characters that are not ASCII.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(line[pos + i]); };
    const bool halfWidthKana = length == 3 && at(0) == 0xEF &&
                               ((at(1) == 0xBD && at(2) >= 0xA1) || (at(1) == 0xBE && at(2) <= 0x9F));
    // Every other multibyte UTF-8 character, four-byte ones included, counts two.
    return halfWidthKana ? 1 : 2;
}

void WrapRows(std::string_view line, int wrapColumns, std::vector<std::size_t>* rowStarts,
              TextEncoding encoding) {
    // Appends the byte offset of each row after the first; wrapColumns of 0 or less means no
    // wrapping.
    if (wrapColumns <= 0) return;
    int column = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t length = CharLengthAt(line, i, encoding);
        const bool tab = line[i] == '\t';
        // A tab reaches the next tab stop.
        int width = tab ? EditorBuffer::kTabWidth - column % EditorBuffer::kTabWidth
                        : CharColumns(line, i, length, encoding);
        // Only a character past the row's start can move down; one wider than the row at column 0
        // stays and overflows it.
        if (column > 0 && column + width > wrapColumns) {
            // A tab that starts inside the row is cut to what is left, so one at column 9 of ten
            // columns takes one, and the row then breaks before the character after it.
            if (tab && column < wrapColumns) {
                width = wrapColumns - column;  // a tab fills up the row
            } else {
                rowStarts->push_back(i);
                column = 0;
                // On a new row a tab starts at column 0 and so takes a full tab width.
                if (tab) width = EditorBuffer::kTabWidth;
            }
        }
        column += width;
        i += length;
    }
}

std::size_t RowCountOf(std::string_view line, int wrapColumns, TextEncoding encoding) {
    // A line of no more bytes than columns and without tabs fits in one row, since no character
    // takes more columns than it has bytes.
    if (wrapColumns <= 0 ||
        (static_cast<int>(line.size()) <= wrapColumns && line.find('\t') == std::string_view::npos))
        return 1;
    std::vector<std::size_t> starts;
    WrapRows(line, wrapColumns, &starts, encoding);
    return starts.size() + 1;
}

}  // namespace kotobane
