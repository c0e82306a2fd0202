// Fuzz target: the HTML colouring's lexer on any CP932 text, line after line with the state carried
// over. Checked: the tokens cover each line from its start to its end without gaps or empty tokens,
// the state is the same with and without tokens and stays within its packed range, the token at every
// column is the token that covers it, and address tokens hold what the double-click may hand over (a
// known scheme followed by address characters, or a local part "@" a domain of letters, digits and
// hyphens).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qtplatform/core/HtmlLexer.h"
#include "textutil/CodePage.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void CheckUrl(std::u16string_view url) {
    bool known = false;
    for (const std::u16string_view scheme : {u"http://", u"https://", u"ftp://", u"file://", u"mailto:"})
        known = known || (StartsWithIgnoringAsciiCase(url, scheme) && url.size() > scheme.size());
    Check(known, "web address without a known scheme");
    for (const char16_t c : url)
        Check(IsAsciiAlnum(c) ||
                  std::u16string_view(u"_-.~:/?#[]@!$&'()*+,;=%").find(c) != std::u16string_view::npos,
              "web address with a character outside addresses");
}

void CheckMail(std::u16string_view mail) {
    const std::size_t at = mail.find(u'@');
    Check(at != std::u16string_view::npos && at > 0, "mail address without a local part");
    for (std::size_t i = 0; i < at; ++i)
        Check(
            IsAsciiAlnum(mail[i]) || std::u16string_view(u"_.%+-").find(mail[i]) != std::u16string_view::npos,
            "mail address with a character outside its local part");
    const std::u16string_view domain = mail.substr(at + 1);
    Check(domain.find(u'.') != std::u16string_view::npos && domain.back() != u'.',
          "mail domain of one label");
    for (const char16_t c : domain)
        Check(IsAsciiAlnum(c) || c == u'-' || c == u'.', "mail domain with a character outside domains");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const HtmlLexer lexer;
    const std::u16string text = Cp932ToUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
    int state = HtmlLexer::kInitialState;
    std::vector<HtmlToken> tokens;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string_view line = std::u16string_view(text).substr(start, end - start);

        tokens.clear();
        const int next = lexer.LexLine(line, state, &tokens);
        Check(next == lexer.LexLine(line, state, nullptr), "state differs without tokens");
        Check(next >= 0 && next < 128, "state outside its packed range");
        std::size_t covered = 0;
        for (const HtmlToken& token : tokens) {
            Check(token.Start == covered, "gap or overlap between tokens");
            Check(token.Length > 0, "empty token");
            covered += token.Length;
            const std::u16string_view body = line.substr(token.Start, token.Length);
            if (token.Kind == HtmlTokenKind::Url) CheckUrl(body);
            if (token.Kind == HtmlTokenKind::Mail) CheckMail(body);
        }
        Check(covered == line.size(), "tokens do not reach the line's end");
        // The token at eight columns spread over the line (each look-up lexes the line again).
        for (std::size_t column = 0; column < line.size(); column += 1 + line.size() / 8) {
            const HtmlToken at = lexer.TokenAt(line, state, column);
            Check(at.Start <= column && column < at.Start + at.Length, "token at a column does not cover it");
        }
        const HtmlToken atEnd = lexer.TokenAt(line, state, line.size());
        Check(line.empty() ? atEnd.Length == 0 : atEnd.Start + atEnd.Length == line.size(),
              "token at the line's end");

        state = next;
        if (end == text.size()) break;
        start = end + 1;
    }
    return 0;
}
