/*
 * Checks how a file's bytes become editor lines and text again. Each ReadCase gives the file's
 * bytes, the lines and final-break flag ReadEditorLines must produce, and the text the editor
 * holds. Four parameterised tests run every case through ReadEditorLines, JoinEditorLines and the
 * one-pass EditorTextFromFileBytes, so both routes must give the same text. A lone CR, a lone LF
 * and CR LF each end a line and come back as CR LF, while Ctrl-Z and NUL stay ordinary bytes
 * inside a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Printing.h"
#include "textutil/EditorText.h"

using namespace kotobane;

namespace {

using namespace std::string_literals;

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
    bool endsWithLineBreak;
    std::string text;  // what the editor holds and writes back
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name << ": file " << testsupport::Escaped(c.file) << ", lines " << testsupport::Escaped(c.lines)
         << (c.endsWithLineBreak ? ", ends with a line break" : "") << ", text "
         << testsupport::Escaped(c.text);
}

// Traced: "a\rb\r" splits at both CRs into "a" and "b" with the final break remembered, and joins
// to "a\r\nb\r\n". "\n\r" is two breaks, not one reversed pair. A Ctrl-Z after the last break
// starts one more line, so that file no longer ends with a break.
const ReadCase kReadCases[] = {
    {"Empty", "", {}, false, ""},
    {"OneLineNoBreak", "abc", {"abc"}, false, "abc"},
    {"OneLineCrLf", "abc\r\n", {"abc"}, true, "abc\r\n"},
    {"LoneCr", "a\rb\r", {"a", "b"}, true, "a\r\nb\r\n"},
    {"LoneLf", "a\nb", {"a", "b"}, false, "a\r\nb"},
    {"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}, false, "a\r\n\r\nb"},
    {"MixedBreaks", "a\r\nb\rc\nd", {"a", "b", "c", "d"}, false, "a\r\nb\r\nc\r\nd"},
    {"OnlyABreak", "\r\n", {""}, true, "\r\n"},
    {"TwoEmptyLines", "\n\n", {"", ""}, true, "\r\n\r\n"},
    {"CtrlZKept",
     "abc\r\nde\x1A"
     "fg\r\n",
     {"abc",
      "de\x1A"
      "fg"},
     true,
     "abc\r\nde\x1A"
     "fg\r\n"},
    {"CtrlZAfterBreak", "abc\r\n\x1A", {"abc", "\x1A"}, false, "abc\r\n\x1A"},
    {"CtrlZFirst",
     "\x1A"
     "abc",
     {"\x1A"
      "abc"},
     false,
     "\x1A"
     "abc"},
    {"OnlyCtrlZ", "\x1A\x1A", {"\x1A\x1A"}, false, "\x1A\x1A"},
    {"NulKept", "a\0b\r\n\0"s, {"a\0b"s, "\0"s}, false, "a\0b\r\n\0"s},
    {"DoubleByteBeforeBreak",
     "\x82\xA0\r\n\x8A\xBF",
     {"\x82\xA0", "\x8A\xBF"},
     false,
     "\x82\xA0\r\n\x8A\xBF"},
};

class EditorTextRead : public testing::TestWithParam<ReadCase> {};

TEST_P(EditorTextRead, LinesAndBreak) {
    const ReadCase& c = GetParam();
    const EditorLines read = ReadEditorLines(c.file);
    EXPECT_EQ(read.Lines, c.lines);
    EXPECT_EQ(read.EndsWithLineBreak, c.endsWithLineBreak);
}

// Joining puts CR LF between lines and adds one more only when EndsWithLineBreak is set.
TEST_P(EditorTextRead, WrittenBack) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(JoinEditorLines(ReadEditorLines(c.file)), c.text);
}

TEST_P(EditorTextRead, OnePassAgreesWithLines) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(EditorTextFromFileBytes(c.file), c.text);
}

// The held text read again gives itself, so a saved file reads back unchanged.
TEST_P(EditorTextRead, WritingIsStable) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(EditorTextFromFileBytes(c.text), c.text);
}

// The case's name becomes the test name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, EditorTextRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(EditorTextJoin, FinalBreakOnlyWhenRemembered) {
    EXPECT_EQ(JoinEditorLines({{"a", "b"}, false}), "a\r\nb");
    EXPECT_EQ(JoinEditorLines({{"a", "b"}, true}), "a\r\nb\r\n");
    // No lines give empty text even with the flag set, unlike OnlyABreak, whose single empty line
    // gives "\r\n".
    EXPECT_EQ(JoinEditorLines({{}, true}), "");
}

}  // namespace
