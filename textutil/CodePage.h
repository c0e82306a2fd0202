#pragma once

// Code page 932 (Shift-JIS as Windows has it): lead bytes, case folding, case-blind comparison and a
// lossless conversion to and from UTF-16 for display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// The bytes that begin a double-byte character, 0x81-0x9F and 0xE0-0xFC, as a table for the hot loops.
inline constexpr std::array<bool, 256> kLeadBytes = [] {
    std::array<bool, 256> lead{};
    for (int b = 0x81; b <= 0x9F; ++b) lead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b) lead[b] = true;
    return lead;
}();

// True for the bytes that begin a double-byte character.
constexpr bool IsDBCSLeadByte(unsigned char b) noexcept {
    return kLeadBytes[b];
}
constexpr bool IsDBCSLeadByte(char b) noexcept {
    return IsDBCSLeadByte(static_cast<unsigned char>(b));
}

// The byte length of the character that starts at `pos` of a text: 2 for a lead byte with a byte after
// it, else 1 (a lead byte at the very end stands alone).
constexpr std::size_t CharLengthAt(std::string_view text, std::size_t pos) noexcept {
    return IsDBCSLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// Upper-cases the characters of a buffer in place; the byte length never changes and a trail byte is
// never changed on its own. A lead byte at the very end is a character of one byte and stays.
void CharUpperBuff(char* text, std::size_t length) noexcept;
// Lower-cases the characters of a buffer in place, with the same guarantees.
void CharLowerBuff(char* text, std::size_t length) noexcept;

// Upper-cased copy of a text.
std::string AnsiUpperCase(std::string_view text);
// Lower-cased copy of a text.
std::string AnsiLowerCase(std::string_view text);

// Folds a buffer in place for case-blind matching, never for display: the upper-casing of CharUpperBuff,
// and beyond it the codes that upper-casing leaves apart although they hold one character of another
// code that it folds to. Those are the capital Roman numerals of the IBM rows (FA 4A-FA 53): Windows
// upper-cases both small forms (EE EF-EE F8, FA 40-FA 49) to the NEC capitals (87 54-87 5D) and leaves
// the IBM capitals as they are, so each numeral's four codes fold to its NEC capital here. The same
// guarantees as CharUpperBuff: the byte length never changes, a lead byte stays a lead byte, a trail
// byte is never changed on its own.
void CaseFoldBuff(char* text, std::size_t length) noexcept;
// Case-folded copy of a text: two texts match without regard to case when their folded copies are equal.
std::string AnsiCaseFold(std::string_view text);

// A folding of CP932 text character by character: of each one-byte character, and of each double-byte
// character by its lead byte's row. The rewrite's kernels match folded targets against the text as it
// stands through the table that CaseFoldBuff folds by.
struct CaseFoldTable {
    std::array<unsigned char, 256> Single{};  // a one-byte character folded (a lead byte alone stays)
    std::array<unsigned char, 256> Row{};     // lead byte -> row of Pairs; 0 when no character of it folds
    std::vector<std::array<std::uint16_t, 256>> Pairs;  // row -> trail byte -> folded code (row 0 unused)

    // The folded code of the double-byte character lead, trail.
    std::uint16_t FoldPair(unsigned char lead, unsigned char trail) const noexcept {
        const unsigned char r = Row[lead];
        return r ? Pairs[r][trail] : static_cast<std::uint16_t>(lead << 8 | trail);
    }
};

// The folding of CaseFoldBuff, AnsiCaseFold and AnsiSameText.
const CaseFoldTable& CaseFolds();

// True when both texts case-fold to the same bytes: the case-blind equality used for name look-ups.
// Full-width and half-width forms, hiragana and katakana stay distinct.
bool AnsiSameText(std::string_view a, std::string_view b) noexcept;

// Decodes CP932 bytes for display. Lossless: Cp932FromUnicode(Cp932ToUnicode(b)) == b for every b.
// Valid characters decode to their Unicode characters; the second code of a character that CP932
// holds twice decodes to the character followed by U+FE00; a byte that is not part of a valid
// character decodes to U+F0000 + the byte value (a supplementary private-use character).
std::u16string Cp932ToUnicode(std::string_view bytes);
// Encodes UTF-16 text as CP932. Characters CP932 cannot hold become "?".
std::string Cp932FromUnicode(std::u16string_view text);

}  // namespace kotobane
