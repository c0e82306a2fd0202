// The system's text and the program's CP932 text, converted under the locales a user runs in.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "textutil/CodePage.h"
#include "textutil/SystemText.h"

using namespace kotobane;

namespace {

std::string Utf8(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

std::string Cp932(std::u16string_view text) {
    return Cp932FromUnicode(text);
}

// Runs the test body under a locale and goes back to the C locale afterwards.
class UnderLocale {
public:
    explicit UnderLocale(const char* name) {
        ::unsetenv("LANGUAGE");  // would choose the messages' language before the locale does
        FSet = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~UnderLocale() { std::setlocale(LC_ALL, "C"); }
    bool Set() const { return FSet; }

private:
    bool FSet = false;
};

#define UNDER_LOCALE(name)                                    \
    UnderLocale underLocale(name);                            \
    ASSERT_TRUE(underLocale.Set()) << "the locale " << (name) \
                                   << " is not installed; tools/install-deps.sh generates it"

TEST(SystemText, JapaneseReasonsReadTheSameInCp932) {
    UNDER_LOCALE("ja_JP.UTF-8");
    EXPECT_EQ(LocaleEncoding(), "UTF-8");
    // The C library's own Japanese messages, as a failed Open or Save shows them.
    EXPECT_EQ(Cp932FromLocaleText(std::strerror(EISDIR)), Cp932(u"ディレクトリです"));
    EXPECT_EQ(Cp932FromLocaleText(std::strerror(ENOENT)),
              Cp932(u"そのようなファイルやディレクトリはありません"));
    EXPECT_EQ(Cp932FromLocaleText(std::strerror(EACCES)), Cp932(u"許可がありません"));
}

struct FromLocaleCase {
    const char* name;
    std::string text;  // UTF-8
    std::string cp932;
};

TEST(SystemText, Utf8TextToCp932) {
    const FromLocaleCase cases[] = {
        {"ascii", "No such file or directory", "No such file or directory"},
        {"kana and kanji", Utf8(u8"読み込み専用ファイルシステムです"),
         Cp932(u"読み込み専用ファイルシステムです")},
        {"half-width kana", Utf8(u8"ｶﾅ"), "\xB6\xC5"},
        {"wave dash as Windows has it", Utf8(u8"\uFF5E"), "\x81\x60"},
        {"no CP932 character", Utf8(u8"caf\u00E9 \U0001F600"), "caf? ?"},
        {"broken UTF-8",
         "a\xE3\x81"
         "b\xFF",
         "a??b?"},
        {"cut short at the end", "a\xE3\x81", "a??"},
        {"zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const char* locale : {"ja_JP.UTF-8", "C.UTF-8"}) {
        UNDER_LOCALE(locale);
        for (const FromLocaleCase& c : cases)
            EXPECT_EQ(Cp932FromLocaleText(c.text), c.cp932) << locale << ": " << c.name;
    }
}

struct ToLocaleCase {
    const char* name;
    std::string cp932;
    std::string text;  // UTF-8
};

TEST(SystemText, Cp932ToUtf8Text) {
    const ToLocaleCase cases[] = {
        {"ascii", "kotobane-rewrite: pair 1 '{$a}': 2", "kotobane-rewrite: pair 1 '{$a}': 2"},
        {"the list's message", Cp932(u"キーは等号記号（“=”）を含めません。"),
         Utf8(u8"キーは等号記号（“=”）を含めません。")},
        {"half-width kana", "\xB6\xC5", Utf8(u8"ｶﾅ")},
        {"a character held twice reads as one", "\xED\x40\xFA\x5C", Utf8(u8"纊纊")},
        {"a lead byte at the end", "a\x81", "a?"},
        {"a byte that is no character",
         "a\xA0"
         "b\xFD",
         "a?b?"},
        {"zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const char* locale : {"ja_JP.UTF-8", "C.UTF-8"}) {
        UNDER_LOCALE(locale);
        for (const ToLocaleCase& c : cases)
            EXPECT_EQ(LocaleTextFromCp932(c.cp932), c.text) << locale << ": " << c.name;
    }
}

// The C locale knows no encoding beyond ASCII: the bytes go through as they are, both ways.
TEST(SystemText, TheCLocaleKeepsTheBytes) {
    UNDER_LOCALE("C");
    const std::string cp932 = Cp932(u"キーは等号記号（“=”）を含めません。") + "\x81";
    EXPECT_EQ(LocaleTextFromCp932(cp932), cp932);
    EXPECT_EQ(Cp932FromLocaleText(cp932), cp932);
    EXPECT_EQ(Cp932FromLocaleText(std::strerror(EISDIR)), "Is a directory");
}

TEST(SystemText, RoundTripOfEveryCp932Character) {
    UNDER_LOCALE("C.UTF-8");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsDBCSLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string unicode = Cp932ToUnicode(code);
            // Only valid characters that CP932 holds once come back as the same bytes.
            if (unicode.size() != 1 || (unicode[0] >= 0xD800 && unicode[0] <= 0xDFFF)) continue;
            EXPECT_EQ(Cp932FromLocaleText(LocaleTextFromCp932(code)), code) << std::hex << lead << trail;
        }
    }
}

}  // namespace
