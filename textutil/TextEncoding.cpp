#include "textutil/TextEncoding.h"

#include "textutil/CodePage.h"
#include "textutil/Utf8.h"

namespace kotobane {

std::string_view EncodingName(TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "Shift_JIS";
}

std::size_t Utf8CharLengthAt(std::string_view text, std::size_t pos) noexcept {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = at(pos);
    if (b < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong form
        if (b == 0xED) high = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;   // no overlong form
        if (b == 0xF4) high = 0x8F;  // at most U+10FFFF
    } else {
        return 1;
    }
    if (pos + length > text.size()) return 1;
    if (at(pos + 1) < low || at(pos + 1) > high) return 1;
    for (std::size_t i = 2; i < length; ++i)
        if (at(pos + i) < 0x80 || at(pos + i) > 0xBF) return 1;
    return length;
}

std::size_t CharLengthAt(std::string_view text, std::size_t pos, TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? Utf8CharLengthAt(text, pos) : CharLengthAt(text, pos);
}

namespace {

constexpr char32_t kByteMarks = 0xF0000;  // U+F0000 + byte: a byte that is not part of a character

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

std::u16string Utf8ToUnicode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8CharLengthAt(bytes, pos);
        const auto b = static_cast<unsigned char>(bytes[pos]);
        char32_t c = 0;
        if (length == 1) {
            c = b < 0x80 ? b : kByteMarks + b;
        } else {
            c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
            for (std::size_t i = 1; i < length; ++i)
                c = c << 6 | (static_cast<unsigned char>(bytes[pos + i]) & 0x3F);
        }
        if (length > 1 && c >= kByteMarks + 0x80 && c <= kByteMarks + 0xFF) {
            // A well-formed mark would read back as the one byte it stands for: show its bytes instead.
            for (std::size_t i = 0; i < length; ++i)
                AppendUtf16(out, kByteMarks + static_cast<unsigned char>(bytes[pos + i]));
        } else {
            AppendUtf16(out, c);
        }
        pos += length;
    }
    return out;
}

std::string Utf8FromUnicode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back('?');
            continue;
        }
        if (c >= kByteMarks + 0x80 && c <= kByteMarks + 0xFF)
            out.push_back(static_cast<char>(c - kByteMarks));
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::u16string ToUnicode(std::string_view bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8ToUnicode(bytes) : Cp932ToUnicode(bytes);
}

std::string FromUnicode(std::u16string_view text, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8FromUnicode(text) : Cp932FromUnicode(text);
}

DetectedEncoding DetectEncoding(std::string_view bytes) {
    // The first form: the byte order mark and well-formed multi-byte text. The charset declarations
    // come next.
    if (bytes.starts_with(kUtf8Bom)) return {TextEncoding::Utf8, true};
    bool multiByte = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8CharLengthAt(bytes, pos);
        if (length == 1 && static_cast<unsigned char>(bytes[pos]) >= 0x80) return {};
        multiByte = multiByte || length > 1;
        pos += length;
    }
    return {multiByte ? TextEncoding::Utf8 : TextEncoding::Cp932, false};
}

}  // namespace kotobane
