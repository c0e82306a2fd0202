#include "textutil/SystemText.h"

// Windows has no locale encodings of this kind: see textutil/win32/SystemTextOnWindows.cpp.
#ifndef _WIN32

#include <langinfo.h>

#include <climits>
#include <cwchar>

#include "textutil/CodePage.h"
#include "textutil/Utf8.h"

#if !defined(__STDC_ISO_10646__)
#error "wide characters must be Unicode code points"
#endif

namespace kotobane {

namespace {

// How a locale's encoding relates to CP932.
enum class Encoding { Ascii, ShiftJis, Other };

Encoding EncodingKind(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty())
        return Encoding::Ascii;
    for (const char* sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "MS932", "WINDOWS-31J", "IBM-943"})
        if (name == sjis) return Encoding::ShiftJis;
    return Encoding::Other;
}

}  // namespace

std::string LocaleEncoding() {
    const char* name = ::nl_langinfo(CODESET);
    return name ? name : "";
}

std::string Cp932FromLocaleText(std::string_view text) {
    if (EncodingKind(LocaleEncoding()) != Encoding::Other) return std::string(text);
    std::u16string unicode;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            // No character of the encoding, or one cut short at the end: a "?" for the byte.
            unicode.push_back(u'?');
            text.remove_prefix(1);
            state = {};
            continue;
        }
        const std::size_t used = n == 0 ? 1 : n;  // a zero byte is a character of its own
        const auto code = static_cast<char32_t>(c);
        AppendUtf16(unicode, code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : U'?');
        text.remove_prefix(used);
    }
    return Cp932FromUnicode(unicode);
}

std::string LocaleTextFromCp932(std::string_view cp932) {
    if (EncodingKind(LocaleEncoding()) != Encoding::Other) return std::string(cp932);
    const std::u16string unicode = Cp932ToUnicode(cp932);
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < unicode.size(); ++i) {
        char32_t c = unicode[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < unicode.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unicode[i + 1] - 0xDC00);
            ++i;
        }
        // The mark of a character's second code changes nothing of how it reads.
        if (c == 0xFE00) continue;
        // A byte that is no character decodes to a private-use character: it reads as "?".
        if (c >= 0xF0000) c = U'?';
        const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
        if (n == static_cast<std::size_t>(-1)) {
            out.push_back('?');
            state = {};
            continue;
        }
        out.append(bytes, n);
    }
    return out;
}

}  // namespace kotobane

#endif  // !_WIN32
