// Marked places of an editor's text: moved over line breaks made CR LF, and the next and previous one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qtplatform/core/EditorMarks.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

using Marks = std::vector<EditorMark>;

// One row of the table: marks are byte ranges of the text as given, and the expected ranges are
// where they land once each lone CR or LF has grown into CR LF; for example "a\nbc" with {2, 3} on
// "b" gains one byte in front, giving {3, 4}.
struct BreakCase {
    const char* name;
    std::string text;
    Marks marks;
    Marks expected;
};

// GoogleTest calls this to name a failing parameter, so a failure shows the row's name and its
// text with the breaks escaped.
void PrintTo(const BreakCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.text);
}

class MarksOverLineBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(MarksOverLineBreaks, StayOnTheirBytes) {
    const BreakCase& c = GetParam();
    // The size is asserted first so that the loop never reads past the end of the expected marks.
    const Marks moved = MarksAfterLineBreaks(c.text, c.marks);
    ASSERT_EQ(moved.size(), c.expected.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].Start, c.expected[i].Start) << i;
        EXPECT_EQ(moved[i].End, c.expected[i].End) << i;
    }
}

// Tracing "RunsOfBreaks": the lone CR at byte 0 gains a byte, the CR LF at 1 and 2 stays, and the
// lone LF at 3 gains one more, so an empty mark at 1 goes to 2 and "x" at 4 goes to 6; in
// "PastTheEnd" the end 9 lies past the text and comes back as the length of "a\r\n", 3.
INSTANTIATE_TEST_SUITE_P(
    Table, MarksOverLineBreaks,
    testing::Values(BreakCase{"CrLfOnly", "a\r\nbc", {{0, 1}, {3, 5}}, {{0, 1}, {3, 5}}},
                    BreakCase{"LoneLfBefore", "a\nbc", {{2, 3}}, {{3, 4}}},
                    BreakCase{"LoneCrBefore", "a\rbc", {{2, 3}}, {{3, 4}}},
                    BreakCase{"AMarkOverALoneBreak", "a\nb\rc", {{0, 5}}, {{0, 7}}},
                    BreakCase{"AMarkOnTheLoneLf", "ab\n", {{2, 3}}, {{2, 4}}},
                    BreakCase{"AnEmptyMarkAfterBreaks", "\n\n", {{2, 2}}, {{4, 4}}},
                    BreakCase{"PastTheEnd", "a\n", {{1, 9}}, {{1, 3}}},
                    BreakCase{
                        "RunsOfBreaks", "\r\r\n\nx", {{0, 0}, {1, 1}, {4, 5}}, {{0, 0}, {2, 2}, {6, 7}}},
                    BreakCase{"ALoneCrAtTheEnd", "ab\r", {{3, 3}}, {{4, 4}}}));

// Both lookups compare starts strictly: NextMark gives the first mark starting after the position
// and PreviousMark the last one starting before it, so at position 6 the mark {6, 6} is neither
// and the answers are 2 and 0.
TEST(EditorMarks, NextAndPreviousByTheirStarts) {
    const Marks marks = {{2, 4}, {6, 6}, {9, 12}};
    const struct {
        std::size_t pos;
        std::size_t next;
        std::size_t previous;
    } cases[] = {
        {0, 0, kNoMark}, {2, 1, kNoMark}, {3, 1, 0}, {6, 2, 0}, {7, 2, 1}, {9, kNoMark, 1}, {20, kNoMark, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextMark(marks, c.pos), c.next) << c.pos;
        EXPECT_EQ(PreviousMark(marks, c.pos), c.previous) << c.pos;
    }
    EXPECT_EQ(NextMark({}, 0), kNoMark);
    EXPECT_EQ(PreviousMark({}, 5), kNoMark);
}

}  // namespace
