/*
 * Tests for EditorBuffer. It holds its text with CR LF breaks and keeps an index of line starts.
 * It steps through characters in CP932 or UTF-8, has undo and redo that restore the caret, merges
 * typing into one step, keeps an undo limit and a modified flag, treats ReplaceAll as a single
 * step, remembers each line's own break in the file, and pairs with the WrapRows and RowCountOf
 * row wrapping. StartsOf rebuilds the line starts from the text alone and StartsIn reads them from
 * the buffer's index, so many tests compare the two after an edit. The table-driven suites pair a
 * case struct with a PrintTo overload so a failing case shows its bytes escaped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qtplatform/core/EditorBuffer.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

// The line starts of a CR LF text, worked out afresh.
std::vector<std::size_t> StartsOf(const std::string& text) {
    // The first line starts at 0 even in an empty text, which matches the one empty line the
    // buffer reports for it.
    std::vector<std::size_t> starts{0};
    // Stopping one byte short keeps text[i + 1] in range, so a CR at the very end is no break.
    // Only CR LF pairs count, because they are the only form the buffer's text holds. For example,
    // "a\r\nb" gives {0, 3}.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
    return starts;
}

// Reads the index the buffer keeps up to date as it goes, one LineStart per line, for comparison
// with the index StartsOf rebuilds.
std::vector<std::size_t> StartsIn(const EditorBuffer& buffer) {
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < buffer.LineCount(); ++line) starts.push_back(buffer.LineStart(line));
    return starts;
}

// One Replace call: the range pos and length as asked for, which the buffer may move to a
// character or break boundary, the text put in, and the CR LF text expected afterwards.
struct EditCase {
    const char* name;
    std::string text;
    std::size_t pos;
    std::size_t length;
    std::string insert;
    std::string expected;
    std::size_t end;  // where the inserted text ends
};

// Google Test uses this to print a failing parameter. Escaped makes the CR, LF and high bytes
// readable.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name << ": in " << testsupport::Escaped(c.text) << " at " << c.pos << " replace " << c.length
         << " bytes by " << testsupport::Escaped(c.insert) << " -> " << testsupport::Escaped(c.expected)
         << ", ends at " << c.end;
}

class EditorBufferEdit : public testing::TestWithParam<EditCase> {};

// The caret and anchor given to Replace are both pos, so Undo must hand back that position. Undo
// restores the normalised form of the text, because Assign already made its breaks CR LF. Redo
// puts the caret at the end of the inserted text, the value Replace returned.
TEST_P(EditorBufferEdit, ReplacesAndKeepsTheLineIndex) {
    const EditCase& c = GetParam();
    EditorBuffer buffer;
    buffer.Assign(c.text);
    EXPECT_EQ(buffer.Replace(c.pos, c.length, c.insert, c.pos, c.pos), c.end);
    EXPECT_EQ(buffer.Text(), c.expected);
    EXPECT_EQ(StartsIn(buffer), StartsOf(c.expected));
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), EditorBuffer::NormalisedLineBreaks(c.text));
    EXPECT_EQ(StartsIn(buffer), StartsOf(buffer.Text()));
    ASSERT_TRUE(buffer.Redo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), c.expected);
    EXPECT_EQ(caret, c.end);
}

// Worked cases. Inserting "1\r2\n3\r\n" into "ab" at 1 turns each of its three breaks into CR LF,
// which is 9 bytes, so it ends at 1 + 9 = 10. Position 3 in "ab\r\ncd" is between the CR and the
// LF, so the insert goes in at 2, before the CR, and ends at 3. A range 1..3 that ends in the same
// place grows to 4, so "b\r\n" goes. A pos on the trail byte of a double-byte pair moves back to
// its lead byte. A lone lead byte before a CR counts as one character. A pos of 9 past a 2-byte
// text becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorBufferEdit,
    testing::Values(
        EditCase{"InsertIntoALine", "abc\r\ndef", 1, 0, "XY", "aXYbc\r\ndef", 3},
        EditCase{"InsertALineBreak", "abc\r\ndef", 2, 0, "\n", "ab\r\nc\r\ndef", 4},
        EditCase{"LoneCrAndLfBecomeCrLf", "ab", 1, 0, "1\r2\n3\r\n", "a1\r\n2\r\n3\r\nb", 10},
        EditCase{"JoinLinesByRemovingTheBreak", "ab\r\ncd\r\nef", 2, 2, "", "abcd\r\nef", 2},
        EditCase{"RemoveSeveralLines", "a\r\nb\r\nc\r\nd", 1, 6, "", "a\r\nd", 1},
        EditCase{"ReplaceAcrossLinesWithLines", "a\r\nb\r\nc", 0, 4, "x\ny\nz", "x\r\ny\r\nz\r\nc", 7},
        EditCase{"AppendAtTheEnd", "a\r\n", 3, 0, "b", "a\r\nb", 4},
        EditCase{"StartInsideACrLfIsTheLineEnd", "ab\r\ncd", 3, 0, "X", "abX\r\ncd", 3},
        EditCase{"RangeEndingInsideACrLfTakesTheWholeBreak", "ab\r\ncd", 1, 2, "", "acd", 1},
        EditCase{"StartOnATrailByteIsTheCharacterStart", "a\x82\xA0z", 2, 0, "X", "aX\x82\xA0z", 2},
        EditCase{"RangeEndingOnATrailByteTakesTheWholeCharacter", "a\x82\xA0z", 0, 2, "", "z", 0},
        EditCase{"LeadByteAtALineEndIsACharacter", "a\x82\r\nb", 2, 0, "X", "a\x82X\r\nb", 3},
        EditCase{"PositionsPastTheEndAreTheEnd", "ab", 9, 0, "c", "abc", 3}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The breaks here are CR, LF, CR LF, LF and CR: LF followed by CR counts as two breaks, not one.
// Five breaks give six lines. A position on the CR or between the CR and the LF belongs to the
// line that the break ends.
TEST(EditorBuffer, AssignNormalisesLineBreaksAndIndexesLines) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("a\rb\nc\r\n\n\rd"));
    EXPECT_EQ(buffer.Text(), "a\r\nb\r\nc\r\n\r\n\r\nd");
    ASSERT_EQ(buffer.LineCount(), 6u);
    EXPECT_EQ(buffer.Line(0), "a");
    EXPECT_EQ(buffer.Line(2), "c");
    EXPECT_EQ(buffer.Line(3), "");
    EXPECT_EQ(buffer.Line(5), "d");
    EXPECT_EQ(buffer.LineOf(0), 0u);
    EXPECT_EQ(buffer.LineOf(1), 0u);  // on the CR
    EXPECT_EQ(buffer.LineOf(2), 0u);  // between CR and LF
    EXPECT_EQ(buffer.LineOf(3), 1u);
    EXPECT_FALSE(buffer.Modified());
    EXPECT_FALSE(buffer.CanUndo());
}

// An empty text still has one line. A text of just CR LF has two lines: the first ends at 0 and
// the second starts at 2, after the break.
TEST(EditorBuffer, EmptyTextHasOneEmptyLine) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view());
    EXPECT_EQ(buffer.LineCount(), 1u);
    EXPECT_EQ(buffer.Line(0), "");
    buffer.Assign(std::string_view("\r\n"));
    EXPECT_EQ(buffer.LineCount(), 2u);
    EXPECT_EQ(buffer.LineEnd(0), 0u);
    EXPECT_EQ(buffer.LineStart(1), 2u);
}

// A string moved in that already has only CR LF breaks is kept rather than copied, as the equal
// data pointers show. The 64K size puts its bytes on the heap, so the pointer is the string's own
// buffer. A string with a lone LF is still converted.
TEST(EditorBuffer, AssignKeepsAGivenCrLfStringWithoutACopy) {
    std::string text(1 << 16, 'x');
    text += "\r\nlast";
    const char* bytes = text.data();
    EditorBuffer buffer;
    buffer.Assign(std::move(text));
    EXPECT_EQ(buffer.Text().data(), bytes);
    EXPECT_EQ(buffer.LineCount(), 2u);

    std::string lone = "a\nb";
    buffer.Assign(std::move(lone));
    EXPECT_EQ(buffer.Text(), "a\r\nb");
}

// Character starts: "a" at 0, the pair at 1 and 2, the lone lead byte at 3, the CR LF at 4 and 5
// taken as one step, "b" at 6, and the end at 7. NextCharStart stays at the end, and a position
// past the end falls back to it.
TEST(EditorBuffer, CharacterSteps) {
    EditorBuffer buffer;
    // "a", a double-byte character, a lead byte ending its line, a CR LF, "b".
    buffer.Assign(std::string_view("a\x88\x9F\x82\r\nb"));
    const std::vector<std::size_t> forward{0, 1, 3, 4, 6, 7};
    std::size_t pos = 0;
    for (std::size_t i = 1; i < forward.size(); ++i) {
        pos = buffer.NextCharStart(pos);
        EXPECT_EQ(pos, forward[i]);
    }
    EXPECT_EQ(buffer.NextCharStart(7), 7u);
    for (std::size_t i = forward.size() - 1; i > 0; --i) {
        pos = buffer.PreviousCharStart(pos);
        EXPECT_EQ(pos, forward[i - 1]);
    }
    EXPECT_EQ(buffer.CharStartAtOrBefore(2), 1u);  // the trail byte
    EXPECT_EQ(buffer.CharStartAtOrBefore(5), 4u);  // between CR and LF
    EXPECT_EQ(buffer.CharStartAtOrBefore(99), 7u);
}

// Replace takes the position, the length, the new text, then the caret and anchor to restore on
// Undo. Redo sets both to the end of the insert, 4 + 1 = 5. There is only the one step, so the
// second Undo and the second Redo give false.
TEST(EditorBuffer, UndoAndRedoPutTheCaretBack) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("one two"));
    buffer.Replace(4, 3, "2", 7, 4);  // the caret at 7, the anchor at 4: "two" was selected
    EXPECT_EQ(buffer.Text(), "one 2");
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "one two");
    EXPECT_EQ(caret, 7u);
    EXPECT_EQ(anchor, 4u);
    EXPECT_FALSE(buffer.Undo(&caret, &anchor));
    ASSERT_TRUE(buffer.Redo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "one 2");
    EXPECT_EQ(caret, 5u);
    EXPECT_EQ(anchor, 5u);
    EXPECT_FALSE(buffer.Redo(&caret, &anchor));
}

// The last argument marks the edit as typing, so "a", "b" and "c" merge into one step. The undone
// texts show that the CR LF is a step of its own, that the "d" after it starts a new step, and
// that BreakTyping keeps "e" apart from "d".
TEST(EditorBuffer, TypingMergesUntilABreakOrAMove) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view());
    std::size_t at = 0;
    for (const char* c : {"a", "b", "c"}) at = buffer.Replace(at, 0, c, at, at, true);
    at = buffer.Replace(at, 0, "\r\n", at, at, true);
    at = buffer.Replace(at, 0, "d", at, at, true);
    buffer.BreakTyping();  // the caret moved
    buffer.Replace(at, 0, "e", at, at, true);
    EXPECT_EQ(buffer.Text(), "abc\r\nde");
    std::size_t caret = 0, anchor = 0;
    std::vector<std::string> seen;
    while (buffer.Undo(&caret, &anchor)) seen.push_back(buffer.Text());
    EXPECT_EQ(seen, (std::vector<std::string>{"abc\r\nd", "abc\r\n", "abc", ""}));
}

// Seventy one-byte edits against a limit of 64: the oldest six cannot be undone, so the undo loop
// stops at six "x".
TEST(EditorBuffer, KeepsTheUndoLimitsSteps) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view());
    buffer.SetUndoLimit(64);
    for (int i = 0; i < 70; ++i) buffer.Replace(buffer.Size(), 0, "x", 0, 0);
    std::size_t caret = 0, anchor = 0;
    int undone = 0;
    while (buffer.Undo(&caret, &anchor)) ++undone;
    EXPECT_EQ(undone, 64);
    EXPECT_EQ(buffer.Text(), std::string(6, 'x'));
}

// Modified compares the current place in the history with the clean point. After
// SetModified(false), that point is the redo state, so undoing leaves it. A new edit made while
// undone drops the redo steps, and with them the only way back to the clean point. Assign starts
// clean again.
TEST(EditorBuffer, ModifiedFollowsUndoToTheCleanText) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("a"));
    std::size_t caret = 0, anchor = 0;
    buffer.Replace(1, 0, "b", 1, 1);
    EXPECT_TRUE(buffer.Modified());
    buffer.Undo(&caret, &anchor);
    EXPECT_FALSE(buffer.Modified());
    buffer.Redo(&caret, &anchor);
    EXPECT_TRUE(buffer.Modified());
    buffer.SetModified(false);  // saved here
    buffer.Undo(&caret, &anchor);
    EXPECT_TRUE(buffer.Modified());
    buffer.Replace(0, 0, "z", 0, 0);  // the saved text can no longer be reached
    EXPECT_TRUE(buffer.Modified());
    buffer.Undo(&caret, &anchor);
    EXPECT_TRUE(buffer.Modified());
    buffer.Assign(std::string_view("new"));
    EXPECT_FALSE(buffer.Modified());
}

// Random edits over a text of many lines: the index always matches one built afresh, and undoing
// every edit gives the first text back.
TEST(EditorBuffer, LineIndexStaysRightOverRandomEdits) {
    // A fixed seed makes every run make the same edits.
    std::mt19937 random(932);
    std::string text;
    // Lines whose number is a multiple of 7 get no double-byte pair. The rest end their text with
    // one, so edits fall between and inside characters.
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + (i % 7 ? "\x82\xA0" : "") + "\r\n";
    EditorBuffer buffer;
    buffer.Assign(std::string_view(text));
    // The limit is above the 300 rounds, so undoing everything gets back to the first text.
    buffer.SetUndoLimit(1000);
    // The pieces hold lone CR and LF, a run of breaks, double-byte pairs and a lone lead byte, so
    // the buffer must normalise breaks and snap ranges to boundaries while it edits.
    const char* pieces[] = {"", "x", "\r\n", "a\rb\nc", "\x93\xfa\x96\x7b", "\r\n\r\n\r\n", "\x82"};
    for (int round = 0; round < 300; ++round) {
        // A position from 0 to Size inclusive, so appends at the very end are tested too.
        const std::size_t pos = random() % (buffer.Size() + 1);
        // One edit in three removes up to 199 bytes, enough to span several lines. The rest remove
        // up to 3 bytes.
        const std::size_t length = random() % 3 == 0 ? random() % 200 : random() % 4;
        buffer.Replace(pos, length, pieces[random() % std::size(pieces)], pos, pos);
        // A full index comparison only every 25 rounds keeps a text of 20000 lines quick to test.
        // The last comparison after the loop covers the end.
        if (round % 25 == 0) {
            ASSERT_EQ(StartsIn(buffer), StartsOf(buffer.Text())) << "round " << round;
        }
        // The widest line must be at least as wide as the bytes of the line just edited, which
        // checks that the width follows the edits.
        EXPECT_GE(buffer.WidestLineColumns(), buffer.Line(buffer.LineOf(pos)).size());
    }
    EXPECT_EQ(StartsIn(buffer), StartsOf(buffer.Text()));
    std::size_t caret = 0, anchor = 0;
    while (buffer.Undo(&caret, &anchor)) {
    }
    EXPECT_EQ(buffer.Text(), text);
    EXPECT_EQ(StartsIn(buffer), StartsOf(text));
}

// rowStarts lists the byte offsets where the second and later rows begin. A wrap of 0 means no
// wrapping.
struct WrapCase {
    const char* name;
    std::string line;
    int wrap;
    std::vector<std::size_t> rowStarts;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.line) << " wrapped at " << c.wrap << " -> rows at";
    for (const std::size_t start : c.rowStarts) *out << " " << start;
}

class EditorWrapRows : public testing::TestWithParam<WrapCase> {};

// There is one more row than there are row starts, because the first row starts at 0 and is not
// listed.
TEST_P(EditorWrapRows, BreaksAtTheWrapColumn) {
    const WrapCase& c = GetParam();
    std::vector<std::size_t> starts;
    WrapRows(c.line, c.wrap, &starts);
    EXPECT_EQ(starts, c.rowStarts);
    EXPECT_EQ(RowCountOf(c.line, c.wrap), c.rowStarts.size() + 1);
}

// Gives count double-byte pairs, which take two columns each, so Wide(n) is 2n bytes and 2n
// columns.
std::string Wide(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "\x82\xA0";
    return s;
}

// Lines are built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal + a string.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorWrapRows,
    testing::Values(WrapCase{"NoWrap", std::string(300, 'a'), 0, {}},
                    WrapCase{"FitsExactly", std::string(20, 'a'), 20, {}},
                    WrapCase{"Ascii", std::string(50, 'a'), 20, {20, 40}},
                    WrapCase{"WideCharacterMovesWhole", std::string("a").append(Wide(15)), 20, {19}},
                    WrapCase{"WideCharactersFitEvenly", Wide(20), 20, {20}},
                    WrapCase{"TabRunsToTheNextStop", std::string("\t").append(12, 'a').append("b"), 20, {13}},
                    WrapCase{"TabFillsUpTheRow", std::string(17, 'a') + "\tb", 20, {18}},
                    WrapCase{"LeadByteAtTheEndIsOneColumn", std::string(19, 'a') + "\x82", 20, {}},
                    WrapCase{"Empty", "", 20, {}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// In the first test, before gets "typed " put in front before ReplaceAll runs, so after is the
// whole new text compared against that.
struct ReplaceAllCase {
    const char* name;
    std::string before;
    std::string after;     // as given; its line breaks are made CR LF
    std::string expected;  // the text after it
};

class EditorBufferReplaceAll : public testing::TestWithParam<ReplaceAllCase> {};

}  // namespace

// ReplaceAll takes the caret and anchor that Undo must give back, here 3 and 1. Undo returns to
// the exact bytes before it, and the undo step for the typing stays below it.
TEST_P(EditorBufferReplaceAll, IsOneUndoStepBackToTheExactBytes) {
    const ReplaceAllCase& c = GetParam();
    EditorBuffer buffer;
    buffer.Assign(c.before);
    buffer.Replace(0, 0, "typed ", 0, 0, true);  // an earlier step stays below it
    const std::string earlier = buffer.Text();
    buffer.ReplaceAll(std::string(c.after), 3, 1);
    EXPECT_EQ(buffer.Text(), c.expected);
    EXPECT_EQ(StartsIn(buffer), StartsOf(c.expected));
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), earlier);
    EXPECT_EQ(StartsIn(buffer), StartsOf(earlier));
    EXPECT_EQ(caret, 3u);
    EXPECT_EQ(anchor, 1u);
    ASSERT_TRUE(buffer.Redo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), c.expected);
    EXPECT_EQ(StartsIn(buffer), StartsOf(c.expected));
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));  // then the typing
    EXPECT_EQ(buffer.Text(), EditorBuffer::NormalisedLineBreaks(c.before));
}

// A text made ready apart from the buffer (PrepareText) gives the text and index of the bytes given
// directly, and the edit names the line breaks of the part that differs.
TEST_P(EditorBufferReplaceAll, APreparedTextIsTheSameEdit) {
    // PrepareText normalises the breaks and builds the index outside any buffer. HadOnlyCrLf holds
    // only when that changed nothing, which is when after already equals expected.
    const ReplaceAllCase& c = GetParam();
    EditorPreparedText prepared = EditorBuffer::PrepareText(std::string(c.after));
    EXPECT_EQ(prepared.Bytes, c.expected);
    EXPECT_EQ(prepared.Index.LineStarts, StartsOf(c.expected));
    EXPECT_EQ(prepared.HadOnlyCrLf, c.after == c.expected);
    EditorBuffer buffer;
    buffer.Assign(c.before);
    // Typing a tab here makes the widest-line count pass through the tab rule checked below.
    buffer.Replace(0, 0, "typed\t", 0, 0, true);
    const std::string earlier = buffer.Text();
    buffer.ReplaceAll(std::move(prepared), 3, 1);
    EXPECT_EQ(buffer.Text(), c.expected);
    EXPECT_EQ(StartsIn(buffer), StartsOf(c.expected));
    // The widest line, a tab counted as eight columns.
    std::size_t widest = 0;
    // The width counts each tab as eight columns, whatever column it stands at: its byte plus 7.
    for (std::size_t line = 0; line < buffer.LineCount(); ++line) {
        const std::string_view text = buffer.Line(line);
        widest = std::max(
            widest, text.size() + 7 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t')));
    }
    EXPECT_EQ(buffer.WidestLineColumns(), widest);
    const std::string& now = c.expected;
    // The common prefix and suffix of the text before and after the edit. The suffix is capped at
    // shorter - prefix so the two cannot overlap. For ChangeInTheMiddle, the text goes from
    // "typed\ta\r\nb\r\nc" to "x\r\nyy\r\nc": the prefix is 0 and the suffix is 3 ("\r\nc").
    const std::size_t shorter = std::min(earlier.size(), now.size());
    std::size_t prefix = 0;
    while (prefix < shorter && earlier[prefix] == now[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && earlier[earlier.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const auto breaks = [](std::string_view part) {
        return static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    };
    // The edit's line is the number of LFs in the unchanged prefix. The removed and added break
    // counts are the LFs in the differing middles, 1 and 1 in the example above.
    EXPECT_EQ(buffer.LastEditLine(),
              static_cast<std::size_t>(
                  std::count(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(prefix), '\n')));
    EXPECT_EQ(buffer.LastEditRemovedBreaks(),
              breaks(std::string_view(earlier).substr(prefix, earlier.size() - prefix - suffix)));
    EXPECT_EQ(buffer.LastEditAddedBreaks(),
              breaks(std::string_view(now).substr(prefix, now.size() - prefix - suffix)));
}

// In OnlyTheTrailByteDiffers, the difference lies on the last byte of a double-byte pair, inside a
// character.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorBufferReplaceAll,
    testing::Values(
        ReplaceAllCase{"ChangeInTheMiddle", "a\r\nb\r\nc", "x\r\nyy\r\nc", "x\r\nyy\r\nc"},
        ReplaceAllCase{"ScatteredChanges", "abc\r\ndef\r\nghi", "Xbc\r\ndef\r\nghY", "Xbc\r\ndef\r\nghY"},
        ReplaceAllCase{"LinesAddedAtTheEnd", "ab", "typed ab\r\n\r\n", "typed ab\r\n\r\n"},
        ReplaceAllCase{"LinesTakenOut", "a\r\nb\r\nc", "typed c", "typed c"},
        ReplaceAllCase{"LoneBreaksBecomeCrLf", "a\r\nb", "typed a\nb\rc", "typed a\r\nb\r\nc"},
        ReplaceAllCase{"EmptyResult", "abc", "", ""},
        ReplaceAllCase{"NothingInCommon", "abc\r\nd", "x\r\ny\r\nz", "x\r\ny\r\nz"},
        ReplaceAllCase{"OnlyTheTrailByteDiffers", "\x82\xA0", "typed \x82\xA2", "typed \x82\xA2"}),
    [](const testing::TestParamInfo<ReplaceAllCase>& info) { return std::string(info.param.name); });

// A Replace at 9 appends to the 9-byte text. The three undos unwind the later edits first, then
// the ReplaceAll, and the three redos replay them in order, each with a correct index.
TEST(EditorBuffer, ReplaceAllUndoneAfterLaterEditsGivesBackItsOwnText) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("old text"));
    buffer.ReplaceAll(std::string("new\r\ntext"), 0, 0);
    buffer.Replace(0, 3, "NEW", 0, 0, true);
    buffer.Replace(9, 0, "!", 0, 0, false);
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "new\r\ntext");
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "old text");
    for (const char* expected : {"new\r\ntext", "NEW\r\ntext", "NEW\r\ntext!"}) {
        ASSERT_TRUE(buffer.Redo(&caret, &anchor));
        EXPECT_EQ(buffer.Text(), expected);
        EXPECT_EQ(StartsIn(buffer), StartsOf(expected));
    }
    EXPECT_FALSE(buffer.Redo(&caret, &anchor));
}

// The same ReplaceAll text adds no step, so one Undo reaches "old" and nothing remains below it.
TEST(EditorBuffer, ReplaceAllClearsNothingButTheRedoSteps) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("old"));
    EXPECT_FALSE(buffer.Modified());
    buffer.ReplaceAll(std::string("new"), 0, 0);
    EXPECT_TRUE(buffer.Modified());
    buffer.SetModified(false);  // as the after-editor does after a rewrite
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "old");
    EXPECT_TRUE(buffer.Modified());
    ASSERT_TRUE(buffer.Redo(&caret, &anchor));
    EXPECT_FALSE(buffer.Modified());
    // The same text again makes no step.
    buffer.ReplaceAll(std::string("new"), 0, 0);
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.Text(), "old");
    EXPECT_FALSE(buffer.CanUndo());
}

// --- The file's own line breaks ---

struct BreakStyleCase {
    // The bytes hold the file's own breaks, which the buffer must give back after it has
    // normalised them.
    const char* name;
    std::string file;  // the bytes as a file holds them
};

void PrintTo(const BreakStyleCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.file);
}

class EditorOwnBreaks : public testing::TestWithParam<BreakStyleCase> {};

// Breaks holds one entry per line, the last line included, and that is what lets TextWithOwnBreaks
// write each break back. Both Assign paths, the view that is copied and the string that is taken
// over, must agree.
TEST_P(EditorOwnBreaks, TextWithOwnBreaksGivesTheBytesBack) {
    const BreakStyleCase& c = GetParam();
    EditorBuffer buffer;
    buffer.Assign(std::string_view(c.file));
    EXPECT_EQ(buffer.TextWithOwnBreaks(), c.file);
    EXPECT_EQ(buffer.Text(), EditorBuffer::NormalisedLineBreaks(c.file));
    EXPECT_EQ(buffer.Breaks().size(), buffer.LineCount());
    // The string taken over gives the same.
    EditorBuffer taken;
    taken.Assign(std::string(c.file));
    EXPECT_EQ(taken.TextWithOwnBreaks(), c.file);
}

TEST_P(EditorOwnBreaks, AnEditAndItsUndoKeepTheOtherLinesBreaks) {
    const BreakStyleCase& c = GetParam();
    EditorBuffer buffer;
    buffer.Assign(std::string_view(c.file));
    const std::string crlf = buffer.Text();
    // Join the first two lines, then put a break back in: the break is new and takes the dominant one.
    if (buffer.LineCount() < 2) GTEST_SKIP() << "one line";
    const std::size_t end = buffer.LineEnd(0);
    buffer.Replace(end, 2, "", 0, 0);
    EXPECT_EQ(buffer.Breaks().size(), buffer.LineCount());
    buffer.Replace(end, 0, "\r\n", 0, 0);
    EXPECT_EQ(buffer.Text(), crlf);
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.TextWithOwnBreaks(), c.file);
    ASSERT_TRUE(buffer.Redo(&caret, &anchor));
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.TextWithOwnBreaks(), c.file);
}

// LfCrIsTwoBreaks reads LF then CR as two breaks. NulAndCtrlZ gives the length 6 so the NUL is
// kept, and neither the NUL nor the 0x1A ends the text.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorOwnBreaks,
    testing::Values(BreakStyleCase{"CrLf", "a\r\nb\r\nc\r\n"},
                    BreakStyleCase{"CrLfNoFinalBreak", "a\r\nb\r\nc"}, BreakStyleCase{"Lf", "a\nb\nc\n"},
                    BreakStyleCase{"LfNoFinalBreak", "a\nb\nc"}, BreakStyleCase{"Cr", "a\rb\rc\r"},
                    BreakStyleCase{"CrNoFinalBreak", "a\rb\rc"}, BreakStyleCase{"Mixed", "a\r\nb\nc\rd\n\r"},
                    BreakStyleCase{"MixedNoFinalBreak", "a\nb\r\nc\rd"},
                    BreakStyleCase{"LfCrIsTwoBreaks", "a\n\rb"}, BreakStyleCase{"OnlyBreaks", "\n\n\r\r\n"},
                    BreakStyleCase{"NulAndCtrlZ", std::string("a\0b\n\x1A\n", 6)},
                    BreakStyleCase{"Empty", ""}, BreakStyleCase{"OneLine", "abc"}));

// The break style new lines take, and whether the file mixes styles.
struct DominantCase {
    const char* name;
    std::string file;
    LineBreak dominant;
    bool mixed;
};

void PrintTo(const DominantCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.file);
}

class EditorDominantBreak : public testing::TestWithParam<DominantCase> {};

// The paste holds CR LF, LF and CR, and each of its three breaks comes out in the dominant style.
TEST_P(EditorDominantBreak, NewLinesTakeIt) {
    const DominantCase& c = GetParam();
    EditorBuffer buffer;
    buffer.Assign(std::string_view(c.file));
    EXPECT_EQ(buffer.DominantBreak(), c.dominant);
    EXPECT_EQ(buffer.MixedBreaks(), c.mixed);
    // Breaks pasted in any form at the end become the dominant one.
    const std::size_t end = buffer.Size();
    buffer.Replace(end, 0, "x\r\ny\nz\r", end, end);
    const std::string_view b = c.dominant == LineBreak::CrLf ? "\r\n"
                               : c.dominant == LineBreak::Lf ? "\n"
                                                             : "\r";
    std::string want = c.file;
    want += std::string("x").append(b).append("y").append(b).append("z").append(b);
    EXPECT_EQ(buffer.TextWithOwnBreaks(), want);
}

// A text with no breaks gets CR LF. MostlyLf has three LF against one CR LF. A tie of one LF and
// one CR LF gives CR LF, and a tie of LF and CR gives LF.
INSTANTIATE_TEST_SUITE_P(Table, EditorDominantBreak,
                         testing::Values(DominantCase{"NewText", "", LineBreak::CrLf, false},
                                         DominantCase{"NoBreak", "abc", LineBreak::CrLf, false},
                                         DominantCase{"CrLf", "a\r\nb\r\n", LineBreak::CrLf, false},
                                         DominantCase{"Lf", "a\nb\n", LineBreak::Lf, false},
                                         DominantCase{"Cr", "a\rb", LineBreak::Cr, false},
                                         DominantCase{"MostlyLf", "a\nb\nc\r\nd\n", LineBreak::Lf, true},
                                         DominantCase{"TieTakesCrLf", "a\nb\r\n", LineBreak::CrLf, true},
                                         DominantCase{"LfOverCr", "a\nb\r", LineBreak::Lf, true}));

TEST(EditorBreaks, TheDominantBreakOutlivesTheLastBreak) {
    // All lines of a LF text joined: a break typed again is still LF.
    EditorBuffer buffer;
    // In the normalised text "a\r\nb\r\n" of 6 bytes, removing 5 bytes from 1 leaves "a" with no
    // break at all, yet LF is still remembered for the next break.
    buffer.Assign(std::string_view("a\nb\n"));
    buffer.Replace(1, buffer.Size() - 1, "", 1, 1);
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "a");
    buffer.Replace(1, 0, "\r\n", 1, 1);
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "a\n");
}

// The expected bytes show that the lines around the change keep their breaks. The replaced line's
// CR stays on the last of the lines that replace it, and the line added before it takes LF, the
// style of two of the four breaks here.
TEST(EditorBreaks, ReplaceAllKeepsTheBreaksOfTheLinesAroundTheChange) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("one\ntwo\rthree\r\nfour\n"));
    // A rewrite's result comes as a CR LF text; the second line is replaced by two lines.
    buffer.ReplaceAll(std::string("one\r\nTWO\r\n2\r\nthree\r\nfour\r\n"), 0, 0);
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "one\nTWO\n2\rthree\r\nfour\n");
    std::size_t caret = 0, anchor = 0;
    ASSERT_TRUE(buffer.Undo(&caret, &anchor));
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "one\ntwo\rthree\r\nfour\n");
}

// Each line takes the break given for it in the list, and None leaves the last line with none. A
// list whose length does not match the line count is not used: every break takes the fallback, and
// Text stays CR LF throughout.
TEST(EditorBreaks, SetBreaksTakesEachLinesBreakOrTheFallback) {
    EditorBuffer buffer;
    buffer.Assign(std::string_view("a\r\nb\r\nc"));
    buffer.SetBreaks({LineBreak::Lf, LineBreak::Cr, LineBreak::None}, LineBreak::Lf);
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "a\nb\rc");
    buffer.SetBreaks({LineBreak::Lf, LineBreak::None}, LineBreak::Cr);  // another line count
    EXPECT_EQ(buffer.TextWithOwnBreaks(), "a\rb\rc");
    EXPECT_EQ(buffer.Text(), "a\r\nb\r\nc");
}

// --- UTF-8 characters ---

TEST(EditorUtf8, CharactersAreWholeSequencesAndStrayBytesStandAlone) {
    // The encoding is set before Assign, so the character steps read the bytes as UTF-8. Character
    // starts: "a" at 0, the 3-byte character at 1, the stray byte at 4, the 4-byte character at 5,
    // the two bytes of the cut sequence at 9 and 10, 0xFF at 11, "b" at 12, and the end at 13.
    EditorBuffer buffer;
    buffer.SetEncoding(TextEncoding::Utf8);
    // "a", "あ" (3 bytes), a stray continuation byte, "𠀋" (4 bytes), a cut sequence (2 bytes, each
    // one character), 0xFF, "b".
    const std::string text = std::string("a\xE3\x81\x82\x80\xF0\xA0\x80\x8B\xE3\x81\xFF") + "b";
    buffer.Assign(std::string_view(text));
    const std::vector<std::size_t> starts{0, 1, 4, 5, 9, 10, 11, 12, 13};
    std::vector<std::size_t> forward{0};
    // Walks forward from 0, collecting each start up to the end.
    for (std::size_t pos = 0; pos < buffer.Size();) forward.push_back(pos = buffer.NextCharStart(pos));
    EXPECT_EQ(forward, starts);
    std::vector<std::size_t> back{buffer.Size()};
    // Walks back from the end and must reach the same starts, so a stray byte or a cut sequence is
    // never merged into a neighbour.
    for (std::size_t pos = buffer.Size(); pos > 0;)
        back.insert(back.begin(), pos = buffer.PreviousCharStart(pos));
    EXPECT_EQ(back, starts);
    // Inside a character: its start.
    EXPECT_EQ(buffer.CharStartAtOrBefore(2), 1u);
    EXPECT_EQ(buffer.CharStartAtOrBefore(3), 1u);
    EXPECT_EQ(buffer.CharStartAtOrBefore(8), 5u);
    EXPECT_EQ(buffer.CharStartAtOrBefore(11), 11u);
    // The same bytes in CP932 are other characters: 0xE3 0x81 is one.
    buffer.SetEncoding(TextEncoding::Cp932);
    // Read as CP932, 0xE3 is a lead byte that pairs with 0x81, so the character at 1 is two bytes
    // and the next start is 3.
    EXPECT_EQ(buffer.NextCharStart(1), 3u);
}

TEST(EditorUtf8, CharactersTakeTheColumnsTheyTakeInCp932) {
    struct Case {
        std::string character;
        int columns;
    };
    const Case cases[] = {{"a", 1},
                          {"\xEF\xBD\xB1", 1},  // ｱ, half-width katakana
                          {"\xEF\xBD\xA1", 1},  // ｡, the first of them
                          {"\xEF\xBE\x9F", 1},  // ﾟ, the last
                          {"\xEF\xBD\xA0", 2},  // ｠, just before them
                          {"\xE3\x81\x82", 2},  // あ
                          {"\xC3\xA9", 2},      // é
                          {"\xF0\x9F\x98\x80", 2},
                          {"\x80", 1},  // a byte that is no character
                          {"\xFF", 1}};
    for (const Case& c : cases) {
        // The columns of one UTF-8 character, from its first byte to the length Utf8CharLengthAt
        // gives. Half-width katakana takes 1 column, other non-ASCII characters take 2, and a byte
        // that starts no character takes 1.
        EXPECT_EQ(CharColumns(c.character, 0, Utf8CharLengthAt(c.character, 0), TextEncoding::Utf8),
                  c.columns)
            << testsupport::Escaped(c.character);
    }
    // Wrapping counts them so: ten "あ" wrap at 20 columns as ten CP932 ones do.
    std::string line;
    // Eleven 3-byte characters of 2 columns each: ten fill the 20 columns, so the second row
    // starts at byte 10 × 3 = 30.
    for (int i = 0; i < 11; ++i) line += "\xE3\x81\x82";
    std::vector<std::size_t> starts;
    WrapRows(line, 20, &starts, TextEncoding::Utf8);
    EXPECT_EQ(starts, std::vector<std::size_t>{30});
    EXPECT_EQ(RowCountOf(line, 20, TextEncoding::Utf8), 2u);
}
