// The system's texts on Windows. A reason of the C runtime (strerror) comes in the ANSI code page,
// and a console shows its output code page; on a Japanese Windows both are code page 932, the
// program's own encoding, and the bytes pass as they are. Any other code page is converted through
// UTF-16 by the system, with "?" for what the other side cannot hold.

#include "textutil/SystemText.h"

// The system's IsDBCSLeadByte goes by another name here: ours (CodePage.h) is the one for CP932.
#define IsDBCSLeadByte WindowsIsDBCSLeadByte
#include <windows.h>
#undef IsDBCSLeadByte

#include "textutil/CodePage.h"

namespace kotobane {

namespace {

constexpr UINT kCp932 = 932;

// The code page of the console this process writes to; without a console, the ANSI code page.
UINT ConsoleCodePage() {
    const UINT codePage = GetConsoleOutputCP();
    return codePage != 0 ? codePage : GetACP();
}

}  // namespace

std::string LocaleEncoding() {
    return "CP" + std::to_string(ConsoleCodePage());
}

std::string Cp932FromLocaleText(std::string_view text) {
    const UINT codePage = GetACP();
    if (codePage == kCp932 || text.empty()) return std::string(text);
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::string(text.size(), '?');
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return Cp932FromUnicode(std::u16string(wide.begin(), wide.end()));
}

std::string LocaleTextFromCp932(std::string_view cp932) {
    const UINT codePage = ConsoleCodePage();
    if (codePage == kCp932 || cp932.empty()) return std::string(cp932);
    const std::u16string unicode = Cp932ToUnicode(cp932);
    std::wstring wide;
    wide.reserve(unicode.size());
    for (std::size_t i = 0; i < unicode.size(); ++i) {
        const char16_t c = unicode[i];
        // The mark of a character's second code changes nothing of how it reads.
        if (c == 0xFE00) continue;
        // A byte that is no character decodes to a private-use character of plane 15 or 16 (a
        // surrogate pair from 0xDB80 on): it reads as "?".
        if (c >= 0xDB80 && c <= 0xDBFF && i + 1 < unicode.size()) {
            wide.push_back(L'?');
            ++i;
            continue;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string(wide.size(), '?');
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace kotobane
