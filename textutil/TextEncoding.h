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

// The code point of the well-formed character of `length` bytes at `pos`, `length` being what
// Utf8CharLengthAt gives there (an ASCII byte is a character of one byte).
char32_t Utf8CodePointAt(std::string_view text, std::size_t pos, std::size_t length) noexcept;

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
// Encodes UTF-16 text as UTF-8 character for character, U+F0080 to U+F00FF included: for text that
// leaves the program as UTF-8 and comes back through Cp932FromUnicode, where those stand for the bytes
// of a CP932 text that are no character. An unpaired surrogate becomes "?", as CP932 has it too, so
// that the bytes are always well-formed UTF-8.
std::string Utf8FromUtf16(std::u16string_view text);

// Either encoding's lossless display conversion (CP932: Cp932ToUnicode / Cp932FromUnicode).
std::u16string ToUnicode(std::string_view bytes, TextEncoding encoding);
std::string FromUnicode(std::u16string_view text, TextEncoding encoding);

// What a file's bytes say about their encoding.
struct DetectedEncoding {
    TextEncoding Encoding = TextEncoding::Cp932;
    bool Bom = false;  // the bytes begin with the UTF-8 byte order mark

    friend bool operator==(const DetectedEncoding&, const DetectedEncoding&) = default;
};

// How many bytes at the start of a text are looked at for a charset declaration.
inline constexpr std::size_t kDeclarationWindow = 4096;

// A text's encoding, by the first that applies:
// 1. the UTF-8 byte order mark: UTF-8, whatever follows;
// 2. a charset declaration in the first kDeclarationWindow bytes, the first one that names CP932 or
//    UTF-8 (case-blind; Shift_JIS, shift-jis, sjis, x-sjis, Windows-31J, cp932, MS932, UTF-8, utf8):
//    <meta charset=...>, the charset of <meta http-equiv="Content-Type" content="...">, the encoding
//    of an <?xml ...?> heading at the very start, or a CSS @charset "..."; rule. A declaration of
//    CP932 decides CP932. A declaration of UTF-8 decides UTF-8 only when the bytes are well-formed
//    UTF-8: bytes that are not are CP932 whatever the declaration says, since reading them as UTF-8
//    would leave characters undecodable (and unmatched) that CP932 reads;
// 3. well-formed UTF-8 with at least one multi-byte character: UTF-8;
// 4. otherwise (pure ASCII, or bytes that are not well-formed UTF-8) CP932.
// A short CP932 text whose bytes happen to be well-formed UTF-8 (half-width "ﾃｽ" is C3 BD, "ý" in
// UTF-8) is taken for UTF-8 without a declaration; a declaration settles it.
DetectedEncoding DetectEncoding(std::string_view bytes);

// DetectEncoding over a text given a piece at a time, for an input too long to hold: Finish gives
// what DetectEncoding gives for all the pieces joined.
class EncodingSniffer {
public:
    void Feed(std::string_view piece);
    // Whether the answer is known whatever follows (a BOM, a CP932 declaration, bytes that are not
    // well-formed UTF-8).
    bool Decided() const noexcept;
    // The answer for the text fed so far, taken as complete; with `complete` false, as the start of a
    // longer text (a character cut at its end counts as well-formed).
    DetectedEncoding Finish(bool complete = true) const;

private:
    enum class Declared : unsigned char { Nothing, Cp932, Utf8 };
    void ScanHead();
    std::string FHead;  // the first kDeclarationWindow bytes
    bool FHeadScanned = false;
    Declared FDeclared = Declared::Nothing;
    // The UTF-8 check: continuation bytes still wanted by the current character, and the range of
    // the next one.
    unsigned char FNeed = 0, FLow = 0x80, FHigh = 0xBF;
    bool FInvalid = false;
    bool FMultiByte = false;
};

}  // namespace kotobane
