#pragma once

// Character-wise routines for CP932 byte text. Positions and counts of characters are 1-based, as
// are the byte indexes of MbIsTrailByte; a lead byte at the very end of a text is a character of one
// byte. No search ever begins on the trail byte of a double-byte character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textutil/CodePage.h"

namespace kotobane {

// True when the byte at the 1-based index is the trail byte of a double-byte character.
// Throws Exception("Illegal Index") for an index outside 1..length.
bool MbIsTrailByte(std::string_view text, std::int32_t index);

// The character number at which the substring first begins in the text, 0 when it does not occur
// (or the substring is empty). Letter case matters.
std::int32_t MbPos(std::string_view substring, std::string_view text);

// The number of characters of the text.
std::int32_t MbLength(std::string_view text);

// The characters numbered index to index + count - 1 that exist.
std::string MbCopy(std::string_view text, std::int32_t index, std::int32_t count);

// Inserts the source before the character at index (clamped to 1; appended past the end).
void MbInsert(std::string_view source, std::string& text, std::int32_t index);

// Removes count characters from the character at index (clamped to 1) on.
void MbDelete(std::string& text, std::int32_t index, std::int32_t count);

// Cuts the token before the first delimiter byte that is not a trail byte off the front of the text,
// together with that delimiter, and returns it; with no delimiter the whole text is the token.
std::string CutToken(std::string& text, std::string_view delimiters);

// 0-based offset of the first byte at or after `from` that is one of the delimiters and not a trail
// byte, walking characters from `from` (which must be a character start); npos when there is none.
std::size_t FindDelimiter(std::string_view text, std::size_t from, std::string_view delimiters) noexcept;

// 0-based offset of the first occurrence of `needle` at or after `from` that begins on a character
// boundary, `from` being a character start; npos when there is none. Letter case matters.
std::size_t FindAtBoundary(std::string_view text, std::size_t from, std::string_view needle) noexcept;

// True when the 0-based offset `pos` of the buffer is a character start, given that `known` <= pos is
// one. Looks back only over the run of lead-byte values before pos, never further than `known`.
inline bool IsCharStart(const unsigned char* p, std::size_t known, std::size_t pos) noexcept {
    std::size_t i = pos;
    while (i > known && IsDBCSLeadByte(p[i - 1])) --i;
    return ((pos - i) & 1) == 0;
}

}  // namespace kotobane
