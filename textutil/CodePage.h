#pragma once

// Code page 932 (Shift-JIS as Windows has it): lead bytes, case folding, case-blind comparison and a
// lossless conversion to and from UTF-16 for display.

#include <cstddef>
#include <string>
#include <string_view>

// True for the bytes that begin a double-byte character: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsDBCSLeadByte(unsigned char b) noexcept {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsDBCSLeadByte(char b) noexcept {
    return IsDBCSLeadByte(static_cast<unsigned char>(b));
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
