#pragma once

// The two byte encodings a text can be in, CP932 (Shift-JIS as Windows writes it) and UTF-8, and what
// differs between them outside the rewrite: how long a character is, how the bytes show as Unicode
// and back without losing any, and how a file's bytes tell which of the two they are.

#include <cstddef>
#include <string>
#include <string_view>

namespace kotobane {

enum class TextEncoding : unsigned char { Cp932, Utf8 };

// The name shown to the user and taken by the batch tool: "Shift_JIS" / "UTF-8".
std::string_view EncodingName(TextEncoding encoding) noexcept;

// The UTF-8 byte order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length of a UTF-8 character at `pos` (pos < text.size()): a well-formed sequence (no overlong
// form, no surrogate, at most U+10FFFF) is one character; every byte that does not begin one is a
// character of its own.
std::size_t Utf8CharLengthAt(std::string_view text, std::size_t pos) noexcept;

// The length of the character at `pos` in either encoding (CP932: CharLengthAt).
std::size_t CharLengthAt(std::string_view text, std::size_t pos, TextEncoding encoding) noexcept;

// Decodes UTF-8 bytes for display. Lossless: Utf8FromUnicode(Utf8ToUnicode(b)) == b for every b.
// Well-formed characters decode to themselves; every byte not part of one decodes to U+F0000 + the
// byte value (a supplementary private-use character), as does each byte of a well-formed U+F0080 to
// U+F00FF, so that those never stand for two things.
std::u16string Utf8ToUnicode(std::string_view bytes);
// Encodes UTF-16 text as UTF-8; U+F0080 to U+F00FF become the byte they stand for, an unpaired
// surrogate becomes "?".
std::string Utf8FromUnicode(std::u16string_view text);

// Either encoding's lossless display conversion (CP932: Cp932ToUnicode / Cp932FromUnicode).
std::u16string ToUnicode(std::string_view bytes, TextEncoding encoding);
std::string FromUnicode(std::u16string_view text, TextEncoding encoding);

// What a file's bytes say about their encoding.
struct DetectedEncoding {
    TextEncoding Encoding = TextEncoding::Cp932;
    bool Bom = false;  // the bytes begin with the UTF-8 byte order mark

    friend bool operator==(const DetectedEncoding&, const DetectedEncoding&) = default;
};

// A UTF-8 BOM; else an HTML/XML charset declaration; else well-formed UTF-8 with at least one
// multi-byte character; else CP932.
DetectedEncoding DetectEncoding(std::string_view bytes);

}  // namespace kotobane
