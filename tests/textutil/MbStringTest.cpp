/*
 * Tests multibyte string helpers that count 1-based in characters, where a byte for which
 * IsDBCSLeadByte holds joins the next byte into one character. CharStarts is a reference model
 * that walks from the first byte and marks where each character starts. Chars groups the bytes
 * into characters, and Join rebuilds a range of them, clamped to the text. Fixed cases cover empty
 * text, trail bytes equal to ASCII delimiters, out-of-range indexes and a lone lead byte at the
 * end. A seeded random test checks every helper against the model.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/ThrowMessage.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

using namespace kotobane;

namespace {

// A deliberately simple model: the character starts (0-based) found by walking from the first byte.
std::vector<bool> CharStarts(const std::string& s) {
    std::vector<bool> start(s.size(), false);
    for (std::size_t i = 0; i < s.size();) {
        start[i] = true;
        // A lead byte in the last position has no byte to join, so it counts as a one-byte
        // character. "a\x82" has starts at bytes 0 and 1.
        i += IsDBCSLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
    }
    return start;
}

std::vector<std::string> Chars(const std::string& s) {
    std::vector<std::string> chars;
    const auto start = CharStarts(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Byte 0 is always a start, so back() exists whenever a continuation byte is appended.
        if (start[i])
            chars.emplace_back(1, s[i]);
        else
            chars.back().push_back(s[i]);
    }
    return chars;
}

std::string Join(const std::vector<std::string>& chars, long from, long to) {  // 0-based, [from, to)
    std::string out;
    // The range is clamped to [0, size), so a negative or oversized range yields just the
    // overlapping characters, or "" when they do not overlap.
    for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(chars.size())); ++i)
        out += chars[i];
    return out;
}

void ExpectIllegalIndex(const std::string& text, int index) {
    // MbIsTrailByte takes a 1-based byte index and rejects anything outside 1 to the length, so
    // even index 1 of "" throws.
    EXPECT_THROW_MSG(MbIsTrailByte(text, index), "Illegal Index") << "index " << index;
}

const std::string kBackslashTrail = "\x61\x95\x5C\x62";  // a, a character whose trail byte is 5C, b

TEST(MbString, EmptyText) {
    std::string empty;
    EXPECT_EQ(MbPos("a", empty), 0);
    EXPECT_EQ(MbLength(empty), 0);
    EXPECT_EQ(MbCopy(empty, 1, 5), "");
    // Inserting past the end of a text appends, here to an empty one.
    MbInsert("src", empty, 4);
    EXPECT_EQ(empty, "src");
    std::string e2;
    MbDelete(e2, 1, 1);
    EXPECT_EQ(e2, "");
    EXPECT_EQ(CutToken(e2, "="), "");
    EXPECT_EQ(e2, "");
    ExpectIllegalIndex("", 1);
}

TEST(MbString, TrailByteWithTheValueOfABackslash) {
    const std::string& t = kBackslashTrail;
    EXPECT_EQ(MbLength(t), 3);
    EXPECT_FALSE(MbIsTrailByte(t, 1));
    EXPECT_FALSE(MbIsTrailByte(t, 2));
    // Byte 3 is the trail of the second character, so MbPos does not find "\x5C" and CutToken
    // finds no delimiter. CutToken returns the whole text and leaves the rest empty. Copying or
    // deleting character 2 takes both of its bytes.
    EXPECT_TRUE(MbIsTrailByte(t, 3));
    EXPECT_FALSE(MbIsTrailByte(t, 4));
    ExpectIllegalIndex(t, 0);
    ExpectIllegalIndex(t, 5);
    EXPECT_EQ(MbPos("\x5C", t), 0);
    std::string cut = t;
    EXPECT_EQ(CutToken(cut, "\x5C"), t);
    EXPECT_EQ(cut, "");
    EXPECT_EQ(MbCopy(t, 2, 1), "\x95\x5C");
    std::string del = t;
    MbDelete(del, 2, 1);
    EXPECT_EQ(del, "\x61\x62");
    std::string ins = t;
    MbInsert("\x41", ins, 3);
    EXPECT_EQ(ins, "\x61\x95\x5C\x41\x62");
}

TEST(MbString, LeadByteRunsPairUpFromTheFront) {
    // Byte 1 leads, byte 2 is its trail even though it is also a lead value, and the letter at
    // byte 3 starts a new character.
    EXPECT_TRUE(MbIsTrailByte("\x95\x95\x41", 2));
    EXPECT_FALSE(MbIsTrailByte("\x95\x95\x41", 3));
    EXPECT_EQ(MbPos("\x41", "\x95\x5C\x41"), 2);  // a character number, not a byte index
}

TEST(MbString, OutOfRangeIndexesAndCounts) {
    // For MbCopy an index below 1 uses up part of the count: index 0 with count 3 covers
    // characters 0 to 2, giving "ab". Index -5 with count 3 ends before character 1 and gives "".
    // MbDelete with index 0 instead starts at character 1. MbInsert puts text at the front for
    // index 0 and appends for any index past the end.
    const std::string t = "abc\x82\xA0";  // a b c あ
    struct CopyCase {
        int index, count;
        std::string expected;
    } copies[] = {
        {1, 0, ""},           {2, 0, ""}, {0, 3, "ab"},       {-5, 3, ""},
        {3, 10, "c\x82\xA0"}, {5, 1, ""}, {4, 1, "\x82\xA0"}, {2, -1, ""},
    };
    for (const auto& c : copies)
        EXPECT_EQ(MbCopy(t, c.index, c.count), c.expected) << c.index << "," << c.count;

    struct DeleteCase {
        int index, count;
        std::string expected;
    } deletes[] = {
        {0, 1, "bc\x82\xA0"}, {2, 0, t}, {2, 100, "a"}, {5, 1, t}, {4, 1, "abc"},
    };
    for (const auto& c : deletes) {
        std::string s = t;
        MbDelete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }

    struct InsertCase {
        int index;
        std::string expected;
    } inserts[] = {{0, "Xabc\x82\xA0"}, {4, "abcX\x82\xA0"}, {5, "abc\x82\xA0X"}, {99, "abc\x82\xA0X"}};
    for (const auto& c : inserts) {
        std::string s = t;
        MbInsert("X", s, c.index);
        EXPECT_EQ(s, c.expected) << c.index;
    }
    // A pattern longer than the text is not found, giving 0.
    EXPECT_EQ(MbPos("abcdef", "abc"), 0);
}

TEST(MbString, LoneLeadByteAtTheEndIsOneCharacter) {
    const std::string t = "a\x82";
    // The trailing lead byte is its own character, so the length is 2 and copying or deleting
    // character 2 takes just that byte.
    EXPECT_EQ(MbLength(t), 2);
    EXPECT_EQ(MbCopy(t, 2, 1), "\x82");
    std::string d = t;
    MbDelete(d, 2, 1);
    EXPECT_EQ(d, "a");
    std::string i = t;
    MbInsert("X", i, 3);
    EXPECT_EQ(i, "a\x82X");
}

TEST(MbString, CutTokenCases) {
    struct Case {
        const char* name;
        std::string text, delimiters, token, rest;
    } cases[] = {
        {"delimiter first", "=abc", "=", "", "abc"},
        {"delimiter last", "abc=", "=", "abc", ""},
        {"key and value", "key=a=b", "=", "key", "a=b"},
        {"no delimiter", "abc", "=", "abc", ""},
        {"empty delimiters", "a=b", "", "a=b", ""},
        {"several delimiters", "a\tb\nc", "\n\t", "a", "b\nc"},
        {"trail byte equal to }", "\x83\x7D}x", "}", "\x83\x7D", "x"},
        {"lead byte as a delimiter", "a\x95\x95", "\x95", "a", "\x95"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutToken(text, c.delimiters), c.token) << c.name;
        EXPECT_EQ(text, c.rest) << c.name;
    }
}

// Random texts rich in lead bytes and in trail bytes that equal ASCII letters and separators.
std::string RandomText(std::mt19937& rng, int maxLength) {
    static const unsigned char alphabet[] = {'a',  'A',  'b',  '=',  '}',  '\\', '{',  '$',
                                             '\r', '\n', 0x81, 0x95, 0x9F, 0xE0, 0xFC, 0x82,
                                             0x83, 0x40, 0xA0, 0x5C, 0x7D, 0x00};
    std::string s(std::uniform_int_distribution<int>(0, maxLength)(rng), '\0');
    for (char& c : s)
        c = static_cast<char>(alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 1)(rng)]);
    return s;
}

TEST(MbString, AgreesWithASimpleModelOnRandomTexts) {
    std::mt19937 rng(42);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(rng, 24);
        const std::string sub = RandomText(rng, 3);
        const auto starts = CharStarts(text);
        const auto chars = Chars(text);

        for (std::size_t i = 0; i < text.size(); ++i)
            ASSERT_EQ(MbIsTrailByte(text, static_cast<int>(i + 1)), !starts[i]) << round;
        ASSERT_EQ(MbLength(text), static_cast<int>(chars.size()));

        int expectedPos = 0;
        if (!sub.empty()) {
            std::size_t offset = 0;
            // The expected position is the 1-based number of the first character start whose bytes
            // begin with sub. The match may run past that character's end.
            for (std::size_t n = 0; n < chars.size(); offset += chars[n].size(), ++n)
                if (text.compare(offset, sub.size(), sub) == 0 && offset + sub.size() <= text.size()) {
                    expectedPos = static_cast<int>(n + 1);
                    break;
                }
        }
        ASSERT_EQ(MbPos(sub, text), expectedPos) << round;

        const int index = std::uniform_int_distribution<int>(-2, 30)(rng);
        const int count = std::uniform_int_distribution<int>(-2, 30)(rng);
        // MbCopy is expected to return characters [index-1, index-1+count). The sum is done in
        // long so the end cannot overflow.
        ASSERT_EQ(MbCopy(text, index, count), Join(chars, index - 1, static_cast<long>(index) - 1 + count));
        std::string deleted = text;
        MbDelete(deleted, index, count);
        // MbDelete moves an index below 1 to the first character and removes count characters from
        // there; a count of 0 or less leaves the text unchanged.
        const long from = std::max(index, 1) - 1;
        ASSERT_EQ(deleted, count <= 0 ? text : Join(chars, 0, from) + Join(chars, from + count, 1L << 30));
        std::string inserted = text;
        MbInsert(sub, inserted, index);
        const long at = std::max(index, 1) - 1;
        ASSERT_EQ(inserted, Join(chars, 0, at) + sub + Join(chars, at, 1L << 30));

        std::string cut = text;
        std::size_t d = 0;
        while (d < text.size() && !(starts[d] && sub.find(text[d]) != std::string::npos)) ++d;
        const std::string token = CutToken(cut, sub);
        if (sub.empty() || d == text.size()) {
            ASSERT_EQ(token, text);
            ASSERT_EQ(cut, "");
        } else {
            ASSERT_EQ(token, text.substr(0, d));
            ASSERT_EQ(cut, text.substr(d + 1));
        }
    }
}

TEST(MbString, CutTokenOnAMillionLeadBytesFindsTheSeparator) {
    std::string text(1000000, '\x95');
    text += "\x95=rest";  // the "=" after an odd run of 0x95 is a trail byte, so none is found
    std::string copy = text;
    EXPECT_EQ(CutToken(copy, "="), text);
    // An even run of lead bytes pairs up completely, so "=" starts a character and the token is
    // exactly the run.
    text = std::string(1000000, '\x95') + "=rest";
    EXPECT_EQ(CutToken(text, "="), std::string(1000000, '\x95'));
    EXPECT_EQ(text, "rest");
}

}  // namespace
