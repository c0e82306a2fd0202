#pragma once

// Case folding of UTF-8 text for case-blind matching, and the character boundaries a match keeps.
//
// The letters that fold are exactly those CP932's folding folds (CaseFoldBuff), so that a text gives the
// same result in either encoding: a small letter becomes its capital for
//   - ASCII a-z;
//   - full-width Latin U+FF41-U+FF5A;
//   - Greek U+03B1-U+03C9 but the final sigma U+03C2 (CP932 has no final sigma);
//   - Cyrillic U+0430-U+044F and U+0451 (ё);
//   - the small Roman numerals U+2170-U+2179 (to U+2160-U+2169).
// Every one of these keeps its byte length. Letters outside this set do not fold, among them the ones
// whose two cases differ in length in UTF-8 and so could never fold here: U+0131 ı and U+017F ſ (two
// bytes, their capitals one), U+1E9E ẞ, U+2126 Ω (Ohm), U+212A K (Kelvin) and U+212B Å (three bytes, the
// letters they fold to one or two), U+1FBE ι (three bytes, ι two) and Cyrillic U+1C80-U+1C88 (three
// bytes, their capitals two). Kana kinds and full- and half-width forms stay distinct.
//
// Characters are those of Utf8CharLengthAt: a well-formed sequence is one character, every other byte a
// character of its own, which never folds. Folding keeps the byte length and the character boundaries
// of a text.

#include <cstddef>
#include <string>
#include <string_view>

namespace kotobane {

// Folds the character of `length` bytes at `p` (a whole character as Utf8CharLengthAt cuts it) into
// `out` (the same length). Returns whether it changed.
bool Utf8FoldChar(const unsigned char* p, std::size_t length, unsigned char* out) noexcept;

// The other character that folds to the folded character of `length` bytes at `p` (its small letter),
// written to `out` (the same length); false when only the character itself folds to it.
bool Utf8UnfoldChar(const unsigned char* p, std::size_t length, unsigned char* out) noexcept;

// Folds a buffer in place, character by character.
void Utf8CaseFoldBuff(char* text, std::size_t length) noexcept;
// Folded copy of a text.
std::string Utf8CaseFold(std::string_view text);
// True when both texts fold to the same bytes.
bool Utf8SameText(std::string_view a, std::string_view b) noexcept;

// Whether `pos` (<= text.size()) is a character boundary: the start or end of the text, or a byte that
// is not inside a well-formed sequence that began before it. Looks at most three bytes either side.
bool Utf8IsBoundary(std::string_view text, std::size_t pos) noexcept;

// The first offset at or after `from` where `needle` occurs in `text` beginning and ending on character
// boundaries; npos when there is none or the needle is empty.
std::size_t Utf8FindAtBoundary(std::string_view text, std::size_t from, std::string_view needle) noexcept;

}  // namespace kotobane
