/*
 * Edits and searches CP932 byte text by characters. Every routine either walks forward from a
 * known character start by CharLengthAt, or checks a byte found by a raw search with IsCharStart,
 * so no position ever falls on a trail byte. OffsetOfChar turns 1-based character numbers into
 * byte offsets for MbCopy, MbInsert and MbDelete. FindAtBoundary serves MbPos and the
 * one-delimiter case of FindDelimiter, which CutToken uses.
 */
#include "textutil/MbString.h"

#include <array>
#include <cstring>

#include "textutil/CodePage.h"
#include "textutil/Exception.h"

namespace kotobane {

namespace {

// 0-based byte offset of character number `index` (>= 1), or npos when the text ends before it.
std::size_t OffsetOfChar(std::string_view text, std::int32_t index) noexcept {
    std::size_t p = 0;
    // Worked example: for a one-byte, a two-byte and a one-byte character, index 3 steps p from 0
    // to 1 to 3 and gives 3. Index 4 reaches 4, the text size, and gives npos.
    for (std::int32_t n = 1; n < index; ++n) {
        if (p >= text.size()) return std::string_view::npos;
        p += CharLengthAt(text, p);
    }
    return p < text.size() ? p : std::string_view::npos;
}

}  // namespace

bool MbIsTrailByte(std::string_view text, std::int32_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > text.size()) throw Exception("Illegal Index");
    if (index == 1) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // Byte index - 1 is checked with the text start as the known boundary, so only the run of
    // lead-byte values directly before it is counted.
    return !IsCharStart(p, 0, static_cast<std::size_t>(index - 1));
}

std::size_t FindAtBoundary(std::string_view text, std::size_t from, std::string_view needle) noexcept {
    if (needle.empty() || from > text.size() || needle.size() > text.size() - from)
        return std::string_view::npos;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t known = from;  // latest offset known to be a character start
    std::size_t scan = from;
    while (scan + needle.size() <= text.size()) {
        const void* hit = memmem(p + scan, text.size() - scan, needle.data(), needle.size());
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t at = static_cast<const unsigned char*>(hit) - p;
        // A hit inside a double-byte character is passed by one byte and memmem resumes, and the
        // look-back then starts no earlier than `known`.
        if (IsCharStart(p, known, at)) return at;
        known = at + 1;  // `at` is a trail byte, so the next byte starts a character
        scan = at + 1;
    }
    return std::string_view::npos;
}

std::int32_t MbPos(std::string_view substring, std::string_view text) {
    const std::size_t at = FindAtBoundary(text, 0, substring);
    if (at == std::string_view::npos) return 0;
    // The byte offset becomes a character number by counting the characters before it: a hit at
    // offset 3, after a one-byte and a two-byte character, gives 2 + 1 = 3.
    return MbLength(text.substr(0, at)) + 1;
}

std::int32_t MbLength(std::string_view text) {
    std::int32_t n = 0;
    for (std::size_t p = 0; p < text.size(); p += CharLengthAt(text, p)) ++n;
    return n;
}

std::string MbCopy(std::string_view text, std::int32_t index, std::int32_t count) {
    if (count <= 0) return {};
    // Computed in 64 bits so that index + count cannot overflow. Example: index -1 and count 3
    // give last 2, so only character 1 is copied.
    const std::int64_t last = static_cast<std::int64_t>(index) + count;  // first number not copied
    if (last <= 1) return {};
    const std::size_t begin = index <= 1 ? 0 : OffsetOfChar(text, index);
    if (begin == std::string_view::npos) return {};
    std::size_t end = begin;
    for (std::int64_t n = index < 1 ? 1 : index; n < last && end < text.size(); ++n)
        end += CharLengthAt(text, end);
    return std::string(text.substr(begin, end - begin));
}

void MbInsert(std::string_view source, std::string& text, std::int32_t index) {
    const std::size_t at = OffsetOfChar(text, index < 1 ? 1 : index);
    if (at == std::string_view::npos)
        text.append(source);
    else
        text.insert(at, source);
}

void MbDelete(std::string& text, std::int32_t index, std::int32_t count) {
    if (count <= 0) return;
    const std::size_t begin = OffsetOfChar(text, index < 1 ? 1 : index);
    if (begin == std::string_view::npos) return;
    std::size_t end = begin;
    for (std::int32_t n = 0; n < count && end < text.size(); ++n) end += CharLengthAt(text, end);
    text.erase(begin, end - begin);
}

std::size_t FindDelimiter(std::string_view text, std::size_t from, std::string_view delimiters) noexcept {
    if (delimiters.size() == 1) {
        // One delimiter: jump from candidate to candidate and settle the boundary only there.
        const std::size_t at = FindAtBoundary(text, from, delimiters);
        return at;
    }
    std::array<bool, 256> isDelimiter{};
    // A lookup by byte value. The walk below tests only character starts, so a delimiter value met
    // as a trail byte is passed over.
    for (char d : delimiters) isDelimiter[static_cast<unsigned char>(d)] = true;
    for (std::size_t i = from; i < text.size(); i += CharLengthAt(text, i))
        if (isDelimiter[static_cast<unsigned char>(text[i])]) return i;
    return std::string_view::npos;
}

std::string CutToken(std::string& text, std::string_view delimiters) {
    std::string token;
    const std::size_t at = delimiters.empty() ? std::string::npos : FindDelimiter(text, 0, delimiters);
    if (at == std::string::npos) {
        token.swap(text);
        text.clear();
    } else {
        token.assign(text, 0, at);
        // at + 1 also removes the matched delimiter, which is a single byte.
        text.erase(0, at + 1);
    }
    return token;
}

}  // namespace kotobane
