/*
 * Checks the scrambler used for settings values. A text is hex-encoded twice, each hex digit is
 * swapped for a character of a 16-character key that turns by one place after every digit, and "_"
 * is put in front; decoding runs the same steps backwards. A fixture sends error boxes into a
 * vector through the error hook so tests can count them, and sets no hook afterwards. Table tests
 * cover each stage alone, and random round trips check that any bytes come back under random keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "textutil/CodePage.h"
#include "textutil/Scramble.h"

using namespace kotobane;

namespace {

// Builds the string from the literal's length, so embedded NUL bytes stay in; a plain const char*
// would end at the first NUL.
std::string operator""_b(const char* s, std::size_t n) {
    return std::string(s, n);
}

// Sixteen characters, the shortest key the scrambler takes without an error box, as
// ShortKeyShowsTheBoxInEveryMode shows.
const std::string Key = "QWERTYUIOPASDFGH";

// Records every error box the scrambler asks for.
class ScrambleBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Each error message is appended to FBoxes instead of being shown, so a test can check how
        // many boxes came and with what text.
        SetScrambleErrorHook([this](const std::string& message) { FBoxes.push_back(message); });
    }
    // Clearing the hook stops the lambda, which captures this fixture, from being called after the
    // fixture is gone.
    void TearDown() override { SetScrambleErrorHook(nullptr); }
    std::vector<std::string> FBoxes;
};

// Seven is none of the named modes; it shows that the key length is checked before the mode is
// looked at.
const TScrambleMode AllModes[] = {smAuto, smEncode, smDecode, static_cast<TScrambleMode>(7)};

TEST_F(ScrambleBox, EmptyTextIsEmptyWithoutABox) {
    for (const TScrambleMode mode : AllModes) {
        EXPECT_EQ(ScrambleValue("", "short", mode), "");
        EXPECT_EQ(ScrambleValue("", Key, mode), "");
    }
    // An empty text returns at once, before even the short key is checked.
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(ScrambleBox, ShortKeyShowsTheBoxInEveryMode) {
    const std::string key15 = Key.substr(0, 15);
    for (const TScrambleMode mode : AllModes) EXPECT_EQ(ScrambleValue("a", key15, mode), "");
    // One box per mode: the key check comes first, so even mode 7 reports it.
    EXPECT_EQ(FBoxes, std::vector<std::string>(4, "ZTPasswordError!!!"));
    FBoxes.clear();
    const std::string scrambled = ScrambleValue("a", Key.substr(0, 16), smEncode);
    // One plain byte gives the "_" mark and four key characters.
    EXPECT_EQ(scrambled.size(), 5u);
    EXPECT_EQ(scrambled[0], '_');
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(ScrambleBox, OtherModeIsEmptyWithoutABox) {
    // With a valid key, a mode that is none of the named three gives an empty result and stays
    // silent.
    EXPECT_EQ(ScrambleValue("abc", Key, static_cast<TScrambleMode>(3)), "");
    EXPECT_EQ(ScrambleValue("_abc", Key, static_cast<TScrambleMode>(255)), "");
    EXPECT_TRUE(FBoxes.empty());
}

TEST(Scramble, WithoutAHookTheErrorIsSilent) {
    SetScrambleErrorHook(nullptr);
    // With no hook set, a short key still gives an empty result, but nothing is reported.
    EXPECT_EQ(ScrambleValue("a", "short", smEncode), "");
}

TEST(Scramble, HexEncode) {
    EXPECT_EQ(HexEncode(""), "");
    EXPECT_EQ(HexEncode("abc"), "616263");
    EXPECT_EQ(HexEncode("616263"), "363136323633");
    // Two upper-case digits per byte, high half first.
    EXPECT_EQ(HexEncode("\x00\x0F\xA0\xFF"_b), "000FA0FF");
}

TEST(Scramble, HexDecode) {
    struct Case {
        std::string hex;
        std::string bytes;
    };
    // Hex text is read two characters at a time, and a double-byte character counts as one. A pair
    // of hex digits in either case gives its byte. A pair that is not two hex digits gives back
    // its first character and drops the second. A lone last digit gives its own value, so 41424
    // becomes A, B and 04.
    const std::vector<Case> cases = {
        {"", ""},
        {"41", "A"},
        {"4", "\x04"},
        {"41424", "AB\x04"},
        {"4G", "4"},
        {"zz41", "zA"},
        {"6a6B", "jk"},
        {"000FA0FF", "\x00\x0F\xA0\xFF"_b},
        {"4\0"_b, "\x04"},  // a NUL second digit counts as none
        {"\0"
         "41"_b,
         "\0\x01"_b},  // a NUL first digit passes through
        {"\x82\xA0"
         "41"_b,
         "\x82\xA0\x01"_b},  // a double-byte character is one character of the pair
        {"4\x82\xA0"_b, "4"},
        {"\x81"_b, "\x81"_b},  // a lead byte at the end stands alone
    };
    for (const auto& c : cases) EXPECT_EQ(HexDecode(c.hex), c.bytes) << testing::PrintToString(c.hex);
}

TEST(Scramble, SubstituteDigitsTurnsTheAlphabetAfterEveryDigit) {
    EXPECT_EQ(SubstituteDigits("0000", Key), "QWER");
    EXPECT_EQ(SubstituteDigits("F", Key), "H");
    // F is place 15, which holds H; the alphabet then turns to WERTYUIOPASDFGHQ, whose place 15
    // holds Q.
    EXPECT_EQ(SubstituteDigits("FF", Key), "HQ");
    // Sixteen turns bring the alphabet back to its start, so the 17th zero gives Q again.
    EXPECT_EQ(SubstituteDigits(std::string(17, '0'), Key), Key + "Q");
    EXPECT_EQ(SubstituteDigits("x0", Key), "W");  // no place for x, yet the alphabet turns
    EXPECT_EQ(SubstituteDigits("a", Key), "");    // lower case is not in the digit order
    // A longer alphabet is cut to 16 characters by its first turn.
    EXPECT_EQ(SubstituteDigits(std::string(18, '0'), "ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMNOPQB");
}

TEST(Scramble, RestoreDigits) {
    EXPECT_EQ(RestoreDigits("QWER", Key), "0000");
    // Q is place 0, giving 0; after one turn Q sits at place 15, giving F.
    EXPECT_EQ(RestoreDigits("QQ", Key), "0F");
    // A character missing from the alphabet gives eight F digits.
    EXPECT_EQ(RestoreDigits("?", Key), "FFFFFFFF");
    // Q gives 0 and ? gives FFFFFFFF; after two turns the alphabet is ERTYUIOPASDFGHQW, where W is
    // at place 15, giving F.
    EXPECT_EQ(RestoreDigits("Q?W", Key), "0FFFFFFFFF");
    // In a 17-character alphabet Q is at place 16, written as the two digits 10.
    EXPECT_EQ(RestoreDigits("Q", "ABCDEFGHIJKLMNOPQ"), "10");
    EXPECT_EQ(RestoreDigits("", Key), "");
}

TEST(Scramble, KnownAnswer) {
    // a = 61 -> 3631; with the digits as their own alphabet, turning after each: 3, 7, 5, 4.
    EXPECT_EQ(ScrambleEncode("a", "0123456789ABCDEF"), "_3754");
    EXPECT_EQ(ScrambleDecode("3754", "0123456789ABCDEF"), "a");
}

TEST(Scramble, EncodedFormUsesFourKeyCharactersPerByte) {
    const std::string plain = "xxxxxxxxx";
    const std::string scrambled = ScrambleEncode(plain, Key);
    ASSERT_EQ(scrambled.size(), 1 + 4 * plain.size());
    EXPECT_EQ(scrambled[0], '_');
    for (std::size_t i = 1; i < scrambled.size(); ++i) EXPECT_NE(Key.find(scrambled[i]), std::string::npos);
    auto group = [&](std::size_t k) { return scrambled.substr(1 + 4 * k, 4); };
    // Equal bytes 4 apart are written alike; at any other distance differently.
    EXPECT_EQ(group(0), group(4));
    EXPECT_EQ(group(1), group(5));
    EXPECT_EQ(group(0), group(8));
    for (std::size_t k = 1; k < 4; ++k) EXPECT_NE(group(0), group(k)) << k;
}

TEST(Scramble, Modes) {
    const std::string plain = "pass word";
    const std::string scrambled = ScrambleEncode(plain, Key);
    EXPECT_EQ(ScrambleValue(plain, Key, smEncode), scrambled);
    EXPECT_EQ(ScrambleValue(plain, Key, smAuto), scrambled);
    // smAuto decodes when the text starts with "_" and encodes otherwise.
    EXPECT_EQ(ScrambleValue(scrambled, Key, smAuto), plain);
    EXPECT_EQ(ScrambleValue(scrambled, Key, smDecode), plain);
    EXPECT_EQ(ScrambleValue(scrambled.substr(1), Key, smDecode), plain);  // no "_": the whole text
    // smEncode scrambles a leading "_" with the rest.
    EXPECT_EQ(ScrambleValue("_x", Key, smEncode), ScrambleEncode("_x", Key));
    // A lone "_" leaves nothing to decode.
    EXPECT_EQ(ScrambleValue("_", Key, smDecode), "");
    EXPECT_EQ(ScrambleValue("_", Key, smAuto), "");
    // Only the first "_" is taken off.
    EXPECT_EQ(ScrambleValue("_" + scrambled, Key, smDecode), ScrambleDecode(scrambled, Key));
}

TEST(Scramble, DamagedTextFollowsTheDecodingRules) {
    // Characters outside the alphabet give FFFFFFFF each; the 0xFF bytes then pass through in pairs.
    EXPECT_EQ(ScrambleDecode("????", Key), std::string(8, '\xFF'));
    EXPECT_EQ(ScrambleValue("_????", Key, smDecode), std::string(8, '\xFF'));
    // A truncated text decodes what is there.
    const std::string scrambled = ScrambleEncode("ab", Key);
    // The first four key characters are the whole encoding of a.
    EXPECT_EQ(ScrambleDecode(scrambled.substr(1, 4), Key), "a");
}

TEST(Scramble, DefaultKeyIsSixteenDifferentSingleByteCharacters) {
    const std::string& key = DefaultScrambleKey();
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(std::set<char>(key.begin(), key.end()).size(), 16u);
    for (const char c : key) {
        EXPECT_FALSE(IsDBCSLeadByte(c));
        EXPECT_NE(c, '_');
    }
    // Both calls return the same object, so the key is built once and kept.
    EXPECT_EQ(&DefaultScrambleKey(), &key);
}

// ---- round trips over random input ----

std::string RandomKey(std::mt19937& rng) {
    std::string singles;
    for (int b = 0; b < 256; ++b)
        if (!IsDBCSLeadByte(static_cast<unsigned char>(b))) singles += static_cast<char>(b);
    // Every byte that is not a lead byte appears once, so the first 16 after shuffling are always
    // distinct single-byte characters.
    std::shuffle(singles.begin(), singles.end(), rng);
    return singles.substr(0, 16);
}

TEST(ScrambleRoundTrip, AnyBytesComeBack) {
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    // Texts that start with "_", a NUL, a lone lead byte and a whole double-byte character are
    // checked alongside the random ones.
    std::vector<std::string> plains = {"_", "__", "_x", std::string(1, '\0'), "\x81", "\x82\xA0"};
    for (int run = 0; run < 1000; ++run) {
        std::string plain(length(rng), '\0');
        for (auto& c : plain) c = static_cast<char>(byte(rng));
        plains.push_back(plain);
    }
    for (const std::string& plain : plains) {
        // Each text gets a fresh random key.
        const std::string key = RandomKey(rng);
        const std::string scrambled = ScrambleValue(plain, key, smEncode);
        if (plain.empty()) {
            // An empty text encodes to an empty string, not to a bare "_".
            EXPECT_EQ(scrambled, "");
            continue;
        }
        EXPECT_EQ(ScrambleValue(scrambled, key, smDecode), plain) << testing::PrintToString(plain);
        EXPECT_EQ(ScrambleValue(scrambled, key, smAuto), plain) << testing::PrintToString(plain);
        EXPECT_EQ(ScrambleValue(ScrambleValue(plain, DefaultScrambleKey(), smEncode), DefaultScrambleKey(),
                                smDecode),
                  plain);
    }
}

}  // namespace
