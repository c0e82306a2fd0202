// UTF-8 folding: the letters CP932 folds and no others, so that a text folds alike in both encodings;
// character boundaries as the walk from the start of a text finds them.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "textutil/CodePage.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8.h"
#include "textutil/Utf8Text.h"

using namespace kotobane;

namespace {

// The character a CP932 code stands for: its decoding without the mark of a second code (U+FE00);
// empty for a code that is no character.
std::u16string Cp932Character(const std::string& code) {
    std::u16string u = Cp932ToUnicode(code);
    if (!u.empty() && u.back() == u'\uFE00') u.pop_back();
    if (u.size() != 1 || (u[0] >= 0xD800 && u[0] <= 0xDFFF)) return {};
    return u;
}

TEST(Utf8Text, EveryCharacterOfCp932FoldsAsInCp932) {
    int folding = 0;
    const auto check = [&](const std::string& code) {
        const std::u16string character = Cp932Character(code);
        if (character.empty()) return;
        const std::u16string cp932Folded = Cp932Character(AnsiCaseFold(code));
        const std::string utf8 = Utf8FromUnicode(character);
        const std::string utf8Folded = Utf8CaseFold(utf8);
        ASSERT_EQ(utf8Folded.size(), utf8.size());
        EXPECT_EQ(Utf8ToUnicode(utf8Folded), cp932Folded) << std::hex << static_cast<int>(character[0]);
        if (cp932Folded != character) ++folding;
    };
    for (int b = 0; b < 256; ++b)
        if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) check(std::string(1, static_cast<char>(b)));
    for (int lead = 0; lead < 256; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0; trail < 256; ++trail)
            check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    // a-z, ａ-ｚ, 24 Greek, 33 Cyrillic and the small Roman numerals in their codes (ⅰ-ⅹ twice)
    EXPECT_EQ(folding, 26 + 26 + 24 + 33 + 20);
}

TEST(Utf8Text, OnlyCharactersOfCp932Fold) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        AppendUtf8(utf8, c);
        const std::string folded = Utf8CaseFold(utf8);
        if (folded == utf8) continue;
        ASSERT_EQ(folded.size(), utf8.size());
        const std::u16string character = Utf8ToUnicode(utf8);
        const std::u16string capital = Utf8ToUnicode(folded);
        EXPECT_EQ(Cp932ToUnicode(Cp932FromUnicode(character)), character)
            << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(AnsiCaseFold(Cp932FromUnicode(character)), Cp932FromUnicode(capital))
            << std::hex << static_cast<unsigned>(c);
        // and its small letter is the one other character folding to it
        unsigned char small[4];
        ASSERT_TRUE(
            Utf8UnfoldChar(reinterpret_cast<const unsigned char*>(folded.data()), folded.size(), small));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(small), folded.size()), utf8);
    }
}

TEST(Utf8Text, FoldingKeepsInvalidBytesAndBoundaries) {
    struct Case {
        std::string text, folded;
    };
    const Case cases[] = {
        {"abcXYZ", "ABCXYZ"},
        {"ａｂｚ αωσς аяё ⅰⅹ", "ＡＢＺ ΑΩΣς АЯЁ ⅠⅩ"},
        // cases of another length (ı ſ, the Kelvin and Ohm signs, ẞ) and other letters: not folded
        {"ıſ\xE2\x84\xAA\xE2\x84\xA6ẞßé", "ıſ\xE2\x84\xAA\xE2\x84\xA6ẞßé"},
        {"\xCE\xB1\xCE", "\xCE\x91\xCE"},  // a cut sequence stays
        {"\xCE\xCE\xB1", "\xCE\xCE\x91"},
        {"\xC0\xE1\xE0\x80\x80", "\xC0\xE1\xE0\x80\x80"},  // overlong forms are bytes of their own
        {"\xED\xA0\x80", "\xED\xA0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8CaseFold(c.text), c.folded) << c.text;
        EXPECT_TRUE(Utf8SameText(c.text, c.folded)) << c.text;
    }
    EXPECT_FALSE(Utf8SameText("あ", "ア"));
    EXPECT_FALSE(Utf8SameText("ς", "σ"));
}

TEST(Utf8Text, BoundariesAreThoseOfTheWalkFromTheStart) {
    const char* const bytes[] = {"a",    "\x80", "\xBF", "\xC3", "\xA9", "\xE3", "\x81", "\x82",
                                 "\xF0", "\x9F", "\x98", "\x80", "\xED", "\xA0", "\xFF", "\xC0"};
    std::mt19937 engine(5);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t n = engine() % 12;
        for (std::size_t i = 0; i < n; ++i) text += bytes[engine() % std::size(bytes)];
        std::vector<bool> boundary(text.size() + 1, false);
        for (std::size_t i = 0; i < text.size(); i += Utf8CharLengthAt(text, i)) boundary[i] = true;
        boundary[text.size()] = true;
        for (std::size_t i = 0; i <= text.size(); ++i)
            ASSERT_EQ(Utf8IsBoundary(text, i), boundary[i]) << ::testing::PrintToString(text) << " " << i;
    }
}

TEST(Utf8Text, FindAtBoundaryNeverInsideACharacter) {
    EXPECT_EQ(Utf8FindAtBoundary("\xE3\x81\x82\x81\x82", 0, "\x81\x82"), 3u);
    EXPECT_EQ(Utf8FindAtBoundary("\xE3\x81\x82", 0, "\xE3\x81"), std::string_view::npos);
    EXPECT_EQ(Utf8FindAtBoundary("\xE3\x81x", 0, "\xE3\x81"), 0u);
    EXPECT_EQ(Utf8FindAtBoundary("abab", 1, "ab"), 2u);
    EXPECT_EQ(Utf8FindAtBoundary("abab", 0, ""), std::string_view::npos);
}

}  // namespace
