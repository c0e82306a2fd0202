#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/textutil/RomanNumerals.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

std::string Bytes(unsigned code) {
    if (code <= 0xFF) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The measured folding table: input code -> output code.
std::map<unsigned, unsigned> ReadFoldTable(const std::string& name) {
    std::ifstream in(std::string(KOTOBANE_TEST_DATA) + "/cp932/" + name);
    std::map<unsigned, unsigned> table;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string from, to;
        fields >> from >> to;
        table[std::stoul(from, nullptr, 16)] = std::stoul(to, nullptr, 16);
    }
    return table;
}

// Every character of code page 932 as its bytes: single bytes and every lead/trail pair.
template <typename F>
void ForEveryCode(F&& f) {
    for (unsigned b = 0; b <= 0xFF; ++b)
        if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) f(b);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0; trail <= 0xFF; ++trail) f(lead << 8 | trail);
    }
}

TEST(CodePage, LeadBytesAreTheShiftJisRanges) {
    for (unsigned b = 0; b <= 0xFF; ++b)
        EXPECT_EQ(IsDBCSLeadByte(static_cast<unsigned char>(b)),
                  (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            << std::hex << b;
}

TEST(CodePage, CharacterLengthIsTwoForALeadByteWithAByteAfterIt) {
    struct Case {
        const char* text;
        std::size_t pos;
        std::size_t length;
    };
    const Case cases[] = {
        {"a", 0, 1},         {"\x82\xA0", 0, 2}, {"\x82\xA0", 1, 1}, {"\x82", 0, 1},
        {"\xE0\x40x", 0, 2}, {"\xFC\xFC", 0, 2}, {"\xFD\x40", 0, 1}, {"\xA0\x40", 0, 1},
        {"\xDF\x40", 0, 1},  {"\x80\x40", 0, 1}, {"\x9F\x40", 0, 2}, {"\x81\r", 0, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(CharLengthAt(c.text, c.pos), c.length) << c.text << " at " << c.pos;
}

// The table the rewrite's kernels match by folds every character exactly as CaseFoldBuff does.
TEST(CodePage, CaseFoldTableIsTheFoldingOfCaseFoldBuff) {
    const CaseFoldTable& folds = CaseFolds();
    for (unsigned b = 0; b <= 0xFF; ++b)
        EXPECT_EQ(Bytes(folds.Single[b]), AnsiCaseFold(Bytes(b))) << std::hex << b;
    ForEveryCode([&](unsigned code) {
        if (code <= 0xFF) return;
        const auto lead = static_cast<unsigned char>(code >> 8);
        const auto trail = static_cast<unsigned char>(code & 0xFF);
        EXPECT_EQ(Bytes(folds.FoldPair(lead, trail)), AnsiCaseFold(Bytes(code))) << std::hex << code;
    });
}

TEST(CodePage, CaseFoldingMatchesTheMeasuredTables) {
    const auto upper = ReadFoldTable("upper.txt");
    const auto lower = ReadFoldTable("lower.txt");
    ASSERT_EQ(upper.size(), 129u);
    ASSERT_EQ(lower.size(), 129u);
    ForEveryCode([&](unsigned code) {
        const std::string in = Bytes(code);
        const auto up = upper.find(code);
        const auto low = lower.find(code);
        EXPECT_EQ(AnsiUpperCase(in), up == upper.end() ? in : Bytes(up->second)) << std::hex << code;
        EXPECT_EQ(AnsiLowerCase(in), low == lower.end() ? in : Bytes(low->second)) << std::hex << code;
    });
}

TEST(CodePage, FoldingGoesByCharactersAndKeepsTheLength) {
    struct Case {
        const char* name;
        std::string in, upper, lower;
    } cases[] = {
        {"ascii", "aZ1_", "AZ1_", "az1_"},
        {"trail byte with a letter's value stays", "\x83\x61z", "\x83\x61Z", "\x83\x61z"},
        {"full-width a", "\x82\x81", "\x82\x60", "\x82\x81"},
        {"lone lead byte at the end stays", "a\x82", "A\x82", "a\x82"},
        {"unassigned code with a letter trail", "\x84\x61", "\x84\x61", "\x84\x61"},
        {"invalid bytes pass", "\x80\xA0\xFD\xFE\xFFq", "\x80\xA0\xFD\xFE\xFFQ", "\x80\xA0\xFD\xFE\xFFq"},
        {"half-width katakana untouched", "\xB1\xB2", "\xB1\xB2", "\xB1\xB2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiUpperCase(c.in), c.upper) << c.name;
        EXPECT_EQ(AnsiLowerCase(c.in), c.lower) << c.name;
    }
}

TEST(CodePage, SameTextIsEqualityOfTheFoldedBytes) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"{$Title}", "{$TITLE}", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"\x82\x81", "\x82\x60", true},   // full-width a / A
        {"a", "\x82\x81", false},         // half-width and full-width stay distinct
        {"\x82\xA0", "\x83\x41", false},  // hiragana and katakana stay distinct
        {"\x83\xBF", "\x83\x9F", true},   // Greek alpha / ALPHA
        {"\x83\x61", "\x83\x41", false},  // trail bytes are not folded
        {std::string(300, 'x'), std::string(300, 'X'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiSameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// The folding for matching is the upper-casing, except that the capital Roman numerals of the IBM rows,
// which the upper-casing leaves, join the NEC capitals that both small forms upper-case to.
TEST(CodePage, CaseFoldIsTheUpperCasingWithTheIbmCapitalNumeralsJoined) {
    ForEveryCode([](unsigned code) {
        const std::string in = Bytes(code);
        const std::string expected =
            code >= 0xFA4A && code <= 0xFA53 ? Bytes(0x8754 + code - 0xFA4A) : AnsiUpperCase(in);
        EXPECT_EQ(AnsiCaseFold(in), expected) << std::hex << code;
        // A lone lead byte at the end stays; the length never changes.
        EXPECT_EQ(AnsiCaseFold("a" + in + "ú"), "A" + expected + "ú") << std::hex << code;
    });
}

// Every code of a numeral against every code of every numeral: the same text exactly when the numeral
// is the same, on its own, inside a name, and in a name too long for the short path.
TEST(CodePage, SameTextTakesTheCodesOfOneRomanNumeralAsOneCharacter) {
    const auto codes = numerals::AllCodes();
    ASSERT_EQ(codes.size(), 40u);
    const std::string longA(300, 'q'), longB(300, 'Q');
    for (const auto& a : codes) {
        for (const auto& b : codes) {
            const bool same = a.numeral == b.numeral;
            const std::string what = numerals::Describe(a) + " / " + numerals::Describe(b);
            EXPECT_EQ(AnsiSameText(a.bytes, b.bytes), same) << what;
            EXPECT_EQ(AnsiSameText("x" + a.bytes + "Y", "X" + b.bytes + "y"), same) << what;
            EXPECT_EQ(AnsiSameText(longA + a.bytes, longB + b.bytes), same) << what;
            EXPECT_EQ(AnsiCaseFold(a.bytes) == AnsiCaseFold(b.bytes), same) << what;
        }
    }
}

TEST(CodePage, UnicodeConversionIsLosslessForEveryCode) {
    ForEveryCode([](unsigned code) {
        const std::string in = Bytes(code);
        EXPECT_EQ(Cp932FromUnicode(Cp932ToUnicode(in)), in) << std::hex << code;
        // And in context: after a lone lead byte, before a lone lead byte at the end.
        const std::string framed = "\x81" + in + "x\x95";
        EXPECT_EQ(Cp932FromUnicode(Cp932ToUnicode(framed)), framed) << std::hex << code;
    });
}

TEST(CodePage, UnicodeConversionIsLosslessForRandomBytes) {
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(seed % 40);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes.push_back(static_cast<char>(seed >> 16));
        }
        EXPECT_EQ(Cp932FromUnicode(Cp932ToUnicode(bytes)), bytes);
    }
}

TEST(CodePage, ValidShiftJisDecodesToItsCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ascii and NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"kana and kanji", "\x83\x65\x83\x4C\x83\x58\x83\x67\x8F\x91\x8A\xB7", u"テキスト書換"},
        {"half-width katakana", "\xB6\xC5", u"ｶﾅ"},
        {"NEC row 13", "\x87\x40\x87\x54", u"①Ⅰ"},
        {"IBM extension", "\xFA\x40\xFA\x5C", u"ⅰ纊"},
        {"user-defined area", "\xF0\x40\xF9\xFC", u"\uE000\uE757"},
        {"full-width reverse solidus", "\x81\x5F", u"＼"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUnicode(c.bytes), c.text) << c.name;
        EXPECT_EQ(Cp932FromUnicode(c.text), c.bytes) << c.name;
    }
}

TEST(CodePage, DuplicateAndInvalidCodesStayDistinct) {
    // 87 90 and 81 E0 are both U+2252; ED 40 and FA 5C are both U+7E8A; 0x80 is unmapped.
    EXPECT_EQ(Cp932ToUnicode("\x81\xE0"), u"≒");
    EXPECT_EQ(Cp932ToUnicode("\x87\x90"), u"≒\uFE00");
    EXPECT_EQ(Cp932ToUnicode("\xED\x40"), u"纊\uFE00");
    EXPECT_NE(Cp932ToUnicode("\x80"), Cp932ToUnicode("\xA0"));
    EXPECT_EQ(Cp932FromUnicode(u"≒"), "\x81\xE0");
    EXPECT_EQ(Cp932FromUnicode(u"ⅰ"), "\xFA\x40");  // Windows prefers the IBM code
    EXPECT_EQ(Cp932FromUnicode(u"€😀"), "??");       // characters CP932 cannot hold
}

}  // namespace
