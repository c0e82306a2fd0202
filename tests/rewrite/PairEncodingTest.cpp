/*
 * Checks ConvertPairLines, which converts a list of pair lines between CP932 and UTF-8 line by
 * line. Table cases give the lines expected after conversion. Refusal cases expect an
 * EPairEncodingError whose CP932 message, Row and Characters all match. A sweep over every
 * two-byte CP932 code sends each one to UTF-8 and back and checks what returns. The Conversion and
 * Refusal tables feed value-parameterized suites, and each case's name becomes its test suffix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/PairEncoding.h"
#include "tests/support/Printing.h"
#include "tests/support/ThrowMessage.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

// Thrown messages are CP932 bytes, so the expected text is built from UTF-16 literals through the
// same code page. This lets it compare byte for byte after the row digits are prefixed.
std::string Cp932(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

constexpr TextEncoding kCp932 = TextEncoding::Cp932;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// One conversion case: converting lines from `from` to `to` must give expected, element by
// element. The name becomes the test suffix, so each name must be unique and a valid identifier.
struct Conversion {
    const char* name;
    TextEncoding from, to;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

// gtest uses this overload when it prints a failing parameter. Escaping keeps bytes that are no
// character readable in the output.
void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.lines);
}

const Conversion kConversions[] = {
    {"Cp932ToUtf8",
     kCp932,
     kUtf8,
     {"{$title}=\x82\xA0\x82\xA2", "=", "abc"},
     {"{$title}=\xE3\x81\x82\xE3\x81\x84", "=", "abc"}},
    // Both codes of a character held twice become its one character.
    {"NecAndIbmCodesToOneCharacter",
     kCp932,
     kUtf8,
     {"\x81\xE6=\x87\x9A", "\xEE\xEF=\xFA\x40"},
     {"\xE2\x88\xB5=\xE2\x88\xB5", "\xE2\x85\xB0=\xE2\x85\xB0"}},
    {"Utf8ToCp932",
     kUtf8,
     kCp932,
     {"{$title}=\xE3\x81\x82\xE2\x91\xA0", "x=", ""},
     {"{$title}=\x82\xA0\x87\x40", "x=", ""}},
    {"HalfWidthKana", kUtf8, kCp932, {"\xEF\xBD\xB1=a"}, {"\xB1=a"}},
    // One encoding: the lines as they are, bytes that are no character too.
    {"SameEncodingCp932", kCp932, kCp932, {"\x82=\xFF"}, {"\x82=\xFF"}},
    {"SameEncodingUtf8", kUtf8, kUtf8, {"\xC0\xAF=\xE3\x81"}, {"\xC0\xAF=\xE3\x81"}},
};

class PairConversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(PairConversions, ConvertEveryLine) {
    EXPECT_EQ(ConvertPairLines(GetParam().lines, GetParam().from, GetParam().to), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairConversions, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// One refusal case: row is 1-based, as the message's leading digit shows. characters lists each
// character the target lacks once, in order; it is empty when the input bytes are malformed rather
// than unrepresentable.
struct Refusal {
    const char* name;
    TextEncoding from, to;
    std::vector<std::string> lines;
    std::string message;
    std::size_t row;
    std::u16string characters;
};

void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.lines);
}

const Refusal kRefusals[] = {
    {"CopyrightSignInShiftJis",
     kUtf8,
     kCp932,
     {"a=b", "x=y", "{$c}=\xC2\xA9 2026"},
     "3" + Cp932(u" 行目の「U+00A9」は Shift_JIS では表せません"),
     3,
     u"©"},
    {"EachCharacterOnceInTheTarget",
     kUtf8,
     kCp932,
     {"\xC2\xA9\xE2\x84\xA2=\xC2\xA9"},
     "1" + Cp932(u" 行目の「U+00A9」「U+2122」は Shift_JIS では表せません"),
     1,
     u"©™"},
    {"CharacterPastTheBasicPlane",
     kUtf8,
     kCp932,
     {"a=\xF0\x9F\x98\x80"},
     "1" + Cp932(u" 行目の「U+1F600」は Shift_JIS では表せません"),
     1,
     u"\U0001F600"},
    // The display form's byte marks are no characters of CP932, nor is a variation selector alone.
    {"ByteMarkCharacter",
     kUtf8,
     kCp932,
     {"a=\xF3\xB0\x82\x85"},
     "1" + Cp932(u" 行目の「U+F0085」は Shift_JIS では表せません"),
     1,
     u"\U000F0085"},
    {"VariationSelector",
     kUtf8,
     kCp932,
     {"\xE2\x88\xB5\xEF\xB8\x80=a"},
     "1" + Cp932(u" 行目の「U+FE00」は Shift_JIS では表せません"),
     1,
     u"\uFE00"},
    {"InvalidUtf8",
     kUtf8,
     kCp932,
     {"ok=ok", "\xFF=x\xC0\xAF"},
     "2" + Cp932(u" 行目に UTF-8 として正しくないバイト 0xFF 0xC0 0xAF があります"),
     2,
     u""},
    {"InvalidCp932",
     kCp932,
     kUtf8,
     {"x=\x82"},
     "1" + Cp932(u" 行目に Shift_JIS として正しくないバイト 0x82 があります"),
     1,
     u""},
};

class PairRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(PairRefusals, NameTheRowAndTheCharacters) {
    const Refusal& c = GetParam();
    EXPECT_THROW_TYPE_MSG(ConvertPairLines(c.lines, c.from, c.to), EPairEncodingError, c.message);
    // A second conversion catches the exception itself so that Row and Characters can be read. If
    // nothing is thrown, this block checks nothing.
    try {
        ConvertPairLines(c.lines, c.from, c.to);
    } catch (const EPairEncodingError& e) {
        EXPECT_EQ(e.Row(), c.row);
        EXPECT_EQ(e.Characters(), c.characters);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PairRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Every CP932 character goes to UTF-8 and comes back as the code CP932 gives its Unicode
// character: itself, or for the second code of a character held twice, the first.
TEST(PairConversions, EveryCp932CharacterComesBack) {
    std::vector<std::string> lines;
    // Only bytes that IsDBCSLeadByte accepts start a two-byte code; the trail range 0x40 to 0xFC
    // is tried in full.
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string shown = Cp932ToUnicode(bytes);
            // Codes that map to one UTF-16 unit are kept, and so are codes that map to one unit
            // followed by 0xFE00, the mark of a second code. Anything else is no character and is
            // passed over.
            if (shown.size() != 1 && !(shown.size() == 2 && shown[1] == 0xFE00)) continue;  // no character
            lines.push_back(bytes);
        }
    }
    // Keeps the test from passing on a nearly empty list if the lead-byte check or the code page
    // conversion fails.
    ASSERT_GT(lines.size(), 7000u);
    // Converting the whole list in one call each way keeps back[i] aligned with lines[i].
    const std::vector<std::string> utf8 = ConvertPairLines(lines, kCp932, kUtf8);
    const std::vector<std::string> back = ConvertPairLines(utf8, kUtf8, kCp932);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string shown = Cp932ToUnicode(lines[i]);
        if (shown.size() == 2) shown.pop_back();  // the second code's mark
        // For a character held twice, both codes must come back as the code CP932 gives that one
        // character.
        EXPECT_EQ(back[i], Cp932FromUnicode(shown)) << testsupport::Escaped(lines[i]);
        EXPECT_EQ(Cp932ToUnicode(back[i]), shown) << testsupport::Escaped(lines[i]);
    }
}

}  // namespace
