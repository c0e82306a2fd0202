/*
 * Converts the lines of a pair list between UTF-8 and CP932, one line at a time, using the code
 * page table in textutil. Each line is scanned character by character. Bytes that are no character
 * in the source encoding, and characters the target cannot hold, are collected for the whole line.
 * They are then thrown as one EPairEncodingError that names the row. The range U+F0000..U+F00FF is
 * how the code page conversion shows unreadable bytes, so it marks bad bytes on the CP932 side and
 * is refused as a character on the UTF-8 side.
 */
#include "rewrite/PairEncoding.h"

#include <algorithm>

#include "textutil/CodePage.h"
#include "textutil/Utf8.h"

namespace kotobane {

namespace {

std::string Cp932(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

constexpr char32_t kByteMarks = 0xF0000;  // U+F0000 + byte: a byte that is no character

// "0x82 0xFF"
std::string ShownBytes(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        if (!shown.empty()) shown += ' ';
        shown += "0x";
        shown += kHex[v >> 4];
        shown += kHex[v & 0xF];
    }
    return shown;
}

// U+F0000..U+F00FF stand for bytes in the display form: no character CP932 holds.
bool IsByteMark(char32_t c) {
    return c >= kByteMarks && c <= kByteMarks + 0xFF;
}

std::u16string Utf16Of(char32_t c) {
    // Characters above U+FFFF become a surrogate pair: for U+1F600 the offset is 0xF600, giving
    // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
            static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

// A character as a CP932 message shows it: itself when CP932 holds it, otherwise "U+XXXX".
std::string ShownCharacter(char32_t c) {
    const std::u16string units = Utf16Of(c);
    const std::string bytes = Cp932FromUnicode(units);
    // A character counts as shown by itself only when it survives the round trip to CP932 and
    // back; a real "?" is shown by its code, since its bytes could not be told from the "?" the
    // table gives for an unheld character.
    if (!IsByteMark(c) && c != U'?' && bytes != "?" && Cp932ToUnicode(bytes) == units) return bytes;
    static const char kHex[] = "0123456789ABCDEF";
    std::string code;
    // Hex digits are prepended until the value runs out and at least four are written: U+0041
    // gives "0041", U+1F600 gives "1F600".
    for (char32_t v = c; v != 0 || code.size() < 4; v >>= 4) code.insert(code.begin(), kHex[v & 0xF]);
    return "U+" + code;
}

[[noreturn]] void BadBytes(std::size_t row, TextEncoding from, const std::string& bytes) {
    throw EPairEncodingError(std::to_string(row) + Cp932(u" 行目に ") + std::string(EncodingName(from)) +
                                 Cp932(u" として正しくないバイト ") + ShownBytes(bytes) +
                                 Cp932(u" があります"),
                             row, {});
}

[[noreturn]] void Unheld(std::size_t row, TextEncoding to, const std::vector<char32_t>& characters) {
    std::string shown;
    std::u16string units;
    for (const char32_t c : characters) {
        shown += Cp932(u"「") + ShownCharacter(c) + Cp932(u"」");
        units += Utf16Of(c);
    }
    throw EPairEncodingError(std::to_string(row) + Cp932(u" 行目の") + shown + Cp932(u"は ") +
                                 std::string(EncodingName(to)) + Cp932(u" では表せません"),
                             row, units);
}

// The code point of a well-formed UTF-8 character of `length` bytes.
char32_t DecodeUtf8(std::string_view bytes) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    char32_t c = bytes.size() == 1   ? b
                 : bytes.size() == 2 ? b & 0x1F
                 : bytes.size() == 3 ? b & 0x0F
                                     : b & 0x07;
    // Each trail byte adds six bits: E3 81 82 gives 0x03, then 0xC1, then 0x3042.
    for (std::size_t i = 1; i < bytes.size(); ++i) c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return c;
}

// One UTF-8 line as CP932, character by character, by the code page's table.
std::string Cp932FromUtf8Line(const std::string& line, std::size_t row) {
    std::string out, bad;
    std::vector<char32_t> lost;
    out.reserve(line.size());
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t length = Utf8CharLengthAt(line, pos);
        const std::string_view piece = std::string_view(line).substr(pos, length);
        pos += length;
        if (length == 1 && static_cast<unsigned char>(piece[0]) < 0x80) {
            out += piece[0];
            continue;
        }
        // A lone byte at or above 0x80 is not well-formed UTF-8; it is kept and scanning goes on,
        // so every bad byte of the line is named together.
        if (length == 1) {
            bad += piece[0];
            continue;
        }
        const char32_t c = DecodeUtf8(piece);
        const std::u16string units = Utf16Of(c);
        const bool mark = IsByteMark(c);
        const std::string bytes = mark ? std::string() : Cp932FromUnicode(units);
        // A "?" from the table here means CP932 has no code for the character, because a real "?"
        // is ASCII and was copied above; each unheld character is listed once, in order of first
        // appearance.
        if (mark || bytes == "?") {
            if (std::find(lost.begin(), lost.end(), c) == lost.end()) lost.push_back(c);
            continue;
        }
        out += bytes;
    }
    // Bad bytes are reported before unheld characters, so a line with both throws only for its
    // bytes.
    if (!bad.empty()) BadBytes(row, TextEncoding::Utf8, bad);
    if (!lost.empty()) Unheld(row, TextEncoding::Cp932, lost);
    return out;
}

// One CP932 line as UTF-8. Every character CP932 holds has a Unicode character; the second code of
// a character held twice becomes that one character.
std::string Utf8FromCp932Line(const std::string& line, std::size_t row) {
    const std::u16string units = Cp932ToUnicode(line);
    std::string out, bad;
    // A two-byte CP932 character usually becomes three UTF-8 bytes, so one and a half times the
    // input is the first guess.
    out.reserve(line.size() * 3 / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (IsByteMark(c)) {
            // A byte mark gives back the unreadable byte it stands for, which the message shows in
            // hex.
            bad += static_cast<char>(c - kByteMarks);
            continue;
        }
        if (c == 0xFE00) continue;  // the mark of a second code
        AppendUtf8(out, c);
    }
    if (!bad.empty()) BadBytes(row, TextEncoding::Cp932, bad);
    return out;
}

}  // namespace

std::vector<std::string> ConvertPairLines(const std::vector<std::string>& lines, TextEncoding from,
                                          TextEncoding to) {
    if (from == to) return lines;
    std::vector<std::string> converted;
    converted.reserve(lines.size());
    // Rows count from 1, and the first failing line ends the conversion by its exception, so no
    // partial list is returned; any `to` other than CP932 takes the CP932-to-UTF-8 path.
    for (std::size_t i = 0; i < lines.size(); ++i)
        converted.push_back(to == TextEncoding::Cp932 ? Cp932FromUtf8Line(lines[i], i + 1)
                                                      : Utf8FromCp932Line(lines[i], i + 1));
    return converted;
}

}  // namespace kotobane
