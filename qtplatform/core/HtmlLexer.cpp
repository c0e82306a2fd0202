/*
 * Cuts HTML-like text into coloured tokens a line at a time. A small state goes from line to line:
 * text or tag, which part of the tag, an open quote, and an open comment or placeholder. It is
 * packed into a non-negative int, so callers can store one per line. LineLexer::Run repeatedly
 * picks a method by that state, and each method emits one token, which advances the position.
 * Tokens go to a sink callback, to a token vector in which adjacent Space and String tokens merge,
 * or to both. HtmlLexer wraps this to lex a whole line, a resumable range of a line, or to find
 * the token at a column.
 */
#include "qtplatform/core/HtmlLexer.h"

#include <algorithm>
#include <utility>

namespace kotobane {

namespace {

// The state carried from line to line, packed into a non-negative int.
enum Context { kText = 0, kTag = 1 };
enum TagPart { kElementName = 0, kAttributes = 1, kValue = 2 };
enum Quote { kNoQuote = 0, kDoubleQuote = 1, kSingleQuote = 2 };
enum Bracket { kNoBracket = 0, kComment = 1, kPlaceholder = 2 };

struct State {
    int context = kText;
    int part = kElementName;
    int quote = kNoQuote;
    int bracket = kNoBracket;

    // Bit 0 holds the context, bits 1 and 2 the part, bits 3 and 4 the quote, and bits 5 and 6 the
    // bracket. A tag inside a double-quoted value packs to 1 | 2 << 1 | 1 << 3 = 13.
    static State Unpack(int s) { return {s & 1, (s >> 1) & 3, (s >> 3) & 3, (s >> 5) & 3}; }
    int Pack() const { return context | part << 1 | quote << 3 | bracket << 5; }
};

constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
constexpr std::u16string_view kPlaceholderOpen = u"{$";
constexpr std::u16string_view kPlaceholderClose = u"}";
constexpr std::u16string_view kUrlSchemes[] = {u"http://", u"https://", u"ftp://", u"file://", u"mailto:"};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsWordChar(char16_t c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_';
}
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x3000;
}
bool IsNameChar(char16_t c) {
    return IsWordChar(c) || c == u'-' || c == u':' || c == u'.';
}
bool IsMailLocalChar(char16_t c) {
    return IsWordChar(c) || c == u'.' || c == u'%' || c == u'+' || c == u'-';
}
bool IsUrlChar(char16_t c) {
    if (IsWordChar(c)) return true;
    return c < 0x80 && std::u16string_view(u"-.~:/?#[]@!$&'()*+,;=%").find(c) != std::u16string_view::npos;
}
char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Only ASCII letters are folded, so any other character must match exactly.
bool StartsWithIgnoringCase(std::u16string_view text, std::size_t at, std::u16string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[at + i]) != AsciiUpper(prefix[i])) return false;
    return true;
}

// Cuts one line; every method advances `pos` and appends the tokens it passes.
class LineLexer {
public:
    // The reserved words are held by reference, so a LineLexer must not outlive the HtmlLexer that
    // made it.
    LineLexer(const std::vector<std::u16string>& reserved, std::u16string_view line, int state,
              std::vector<HtmlToken>* tokens, const HtmlLexer::TokenSink* sink = nullptr)
        : FReserved(reserved), FLine(line), FState(State::Unpack(state)), FTokens(tokens), FSink(sink) {}

    // An open comment or placeholder is continued before anything else. The placeholder opener is
    // recognised in text, in tags and inside quotes alike, and a quote stays open after the
    // placeholder closes. The comment opener counts only in text.
    int Run(std::size_t from = 0, std::size_t stop = std::u16string_view::npos) {
        FPos = from;
        // `stop` can fall inside a token. The token that has begun still runs to its end, so
        // Position() can pass `stop`.
        while (FPos < FLine.size() && FPos < stop) {
            if (FState.bracket == kComment) {
                BracketBody(kCommentClose, HtmlTokenKind::Comment);
            } else if (FState.bracket == kPlaceholder) {
                BracketBody(kPlaceholderClose, HtmlTokenKind::Placeholder);
            } else if (At(kPlaceholderOpen)) {
                FState.bracket = kPlaceholder;
                BracketBody(kPlaceholderClose, HtmlTokenKind::Placeholder, kPlaceholderOpen.size());
            } else if (FState.context == kText && At(kCommentOpen)) {
                FState.bracket = kComment;
                BracketBody(kCommentClose, HtmlTokenKind::Comment, kCommentOpen.size());
            } else if (FState.quote != kNoQuote) {
                QuotedString();
            } else if (FState.context == kTag) {
                Tag();
            } else {
                Text();
            }
        }
        return FState.Pack();
    }

    std::size_t Position() const { return FPos; }

private:
    bool At(std::u16string_view s) const { return FLine.substr(FPos).starts_with(s); }
    // A NUL is returned past the end, so lookaheads need no bounds check of their own.
    char16_t Char(std::size_t at) const { return at < FLine.size() ? FLine[at] : u'\0'; }

    void Emit(HtmlTokenKind kind, std::size_t length) {
        if (FSink && length > 0) (*FSink)(kind, FPos, length);
        if (FTokens && length > 0) {
            // Merging joins, for example, the opening quote emitted by Tag and the body emitted by
            // QuotedString into one String token.
            const bool mergeable = kind == HtmlTokenKind::Space || kind == HtmlTokenKind::String;
            if (mergeable && !FTokens->empty() && FTokens->back().Kind == kind &&
                FTokens->back().Start + FTokens->back().Length == FPos) {
                FTokens->back().Length += length;
            } else {
                FTokens->push_back({kind, FPos, length});
            }
        }
        FPos += length;
    }

    // The rest of a bracket pair: up to and including the closing string, or to the line's end.
    void BracketBody(std::u16string_view close, HtmlTokenKind kind, std::size_t skip = 0) {
        // The search for the closer starts after the opener. That way "<!-->" is not closed by its
        // own dashes.
        const std::size_t end = FLine.find(close, FPos + skip);
        if (end == std::u16string_view::npos) {
            // An unclosed bracket takes the rest of the line, and the bracket state carries into
            // the next line.
            Emit(kind, FLine.size() - FPos);
        } else {
            Emit(kind, end + close.size() - FPos);
            FState.bracket = kNoBracket;
        }
    }

    // Length of a web address at the position, 0 when none begins there.
    std::size_t UrlLength(char16_t quote) const {
        if (FPos > 0 && IsWordChar(FLine[FPos - 1])) return 0;
        const auto scheme =
            std::find_if(std::begin(kUrlSchemes), std::end(kUrlSchemes),
                         [&](std::u16string_view s) { return StartsWithIgnoringCase(FLine, FPos, s); });
        if (scheme == std::end(kUrlSchemes)) return 0;
        std::size_t end = FPos + scheme->size();
        while (end < FLine.size() && IsUrlChar(FLine[end]) && FLine[end] != quote) ++end;
        // Signs that end a sentence or close a bracket are not taken as the address's last character.
        while (end > FPos + scheme->size() &&
               std::u16string_view(u".,;:!?)'").find(FLine[end - 1]) != std::u16string_view::npos)
            --end;
        return end == FPos + scheme->size() ? 0 : end - FPos;
    }

    // Length of a mail address (local part "@" domain with at least two labels) at the position, or 0.
    std::size_t MailLength() const {
        if (FPos > 0 && IsMailLocalChar(FLine[FPos - 1])) return 0;
        std::size_t at = FPos;
        while (at < FLine.size() && IsMailLocalChar(FLine[at])) ++at;
        if (at == FPos || Char(at) != u'@') return 0;
        std::size_t end = at + 1;
        int labels = 0;
        while (true) {
            const std::size_t labelStart = end;
            while (end < FLine.size() &&
                   (IsAsciiLetter(FLine[end]) || IsAsciiDigit(FLine[end]) || FLine[end] == u'-'))
                ++end;
            if (end == labelStart) {
                if (labels > 0) --end;  // the "." before an empty label is not part of the address
                break;
            }
            ++labels;
            if (Char(end) != u'.') break;
            ++end;
        }
        return labels >= 2 ? end - FPos : 0;
    }

    // Length of a character reference at "&", or 0.
    std::size_t CharRefLength() const {
        std::size_t end = FPos + 1;
        if (Char(end) == u'#') {
            ++end;
            const bool hex = Char(end) == u'x' || Char(end) == u'X';
            if (hex) ++end;
            const std::size_t digits = end;
            while (end < FLine.size() && (IsAsciiDigit(FLine[end]) ||
                                          (hex && std::u16string_view(u"abcdefABCDEF").find(FLine[end]) !=
                                                      std::u16string_view::npos)))
                ++end;
            // "&#;" and "&#x;" have no digits and are not references. Every reference must end in
            // ';'.
            if (end == digits) return 0;
        } else {
            if (!IsAsciiLetter(Char(end))) return 0;
            while (end < FLine.size() && (IsAsciiLetter(FLine[end]) || IsAsciiDigit(FLine[end]))) ++end;
        }
        return Char(end) == u';' ? end + 1 - FPos : 0;
    }

    // Web and mail addresses inside text or values; true when one was taken.
    bool Address(char16_t quote) {
        // A web address is tried before a mail address.
        if (const std::size_t n = UrlLength(quote)) {
            Emit(HtmlTokenKind::Url, n);
            return true;
        }
        if (const std::size_t n = MailLength()) {
            Emit(HtmlTokenKind::Mail, n);
            return true;
        }
        return false;
    }

    void QuotedString() {
        const char16_t quote = FState.quote == kDoubleQuote ? u'"' : u'\'';
        if (Address(quote)) return;
        std::size_t end = FPos;
        while (end < FLine.size()) {
            const char16_t c = FLine[end];
            if (c == quote) {
                Emit(HtmlTokenKind::String, end + 1 - FPos);
                FState.quote = kNoQuote;
                // A closing quote ends an attribute value and returns to attributes. A quote
                // elsewhere in the tag keeps its part.
                if (FState.part == kValue) FState.part = kAttributes;
                return;
            }
            // The string stops before "{$" so that Run opens the placeholder on the next turn.
            if (FLine.substr(end).starts_with(kPlaceholderOpen)) break;
            // Addresses are probed only where a word begins, so the next call can emit the address
            // as a token of its own.
            if (end > FPos && !IsMailLocalChar(FLine[end - 1]) && (IsMailLocalChar(c) || IsAsciiLetter(c))) {
                // an address may begin here
                const std::size_t saved = FPos;
                FPos = end;
                const bool address = UrlLength(quote) > 0 || MailLength() > 0;
                FPos = saved;
                if (address) break;
            }
            ++end;
        }
        // With no closing quote on the line, the quote state carries into the next line.
        Emit(HtmlTokenKind::String, end - FPos);
    }

    void Tag() {
        const char16_t c = FLine[FPos];
        if (IsBlank(c)) {
            std::size_t end = FPos;
            while (end < FLine.size() && IsBlank(FLine[end])) ++end;
            Emit(HtmlTokenKind::Space, end - FPos);
        } else if (c == u'>') {
            Emit(HtmlTokenKind::TagBracket, 1);
            // Both ">" and "/>" reset the state to the default, which is text.
            FState = State{};
        } else if (At(u"/>")) {
            Emit(HtmlTokenKind::TagBracket, 2);
            FState = State{};
        } else if (c == u'"' || c == u'\'') {
            FState.quote = c == u'"' ? kDoubleQuote : kSingleQuote;
            Emit(HtmlTokenKind::String, 1);
        } else if (FState.part == kValue) {
            // An unquoted value runs to a blank, ">" or "{$", and the state goes back to
            // attributes.
            FState.part = kAttributes;
            if (Address(u'\0')) return;
            std::size_t end = FPos;
            while (end < FLine.size() && !IsBlank(FLine[end]) && FLine[end] != u'>' &&
                   !FLine.substr(end).starts_with(kPlaceholderOpen))
                ++end;
            Emit(HtmlTokenKind::AttributeValue, end - FPos);
        } else if (c == u'=') {
            Emit(HtmlTokenKind::Symbol, 1);
            FState.part = kValue;
        } else if (IsNameChar(c) || c >= 0x80) {
            std::size_t end = FPos;
            while (end < FLine.size() && (IsNameChar(FLine[end]) || FLine[end] >= 0x80)) ++end;
            const std::u16string_view word = FLine.substr(FPos, end - FPos);
            const HtmlTokenKind kind = IsReserved(word)              ? HtmlTokenKind::Reserved
                                       : FState.part == kElementName ? HtmlTokenKind::Element
                                                                     : HtmlTokenKind::Attribute;
            Emit(kind, end - FPos);
            // Only the first word of a tag is an element name. Each later word is an attribute,
            // unless it is reserved.
            FState.part = kAttributes;
        } else {
            Emit(HtmlTokenKind::Symbol, 1);
        }
    }

    void Text() {
        const char16_t c = FLine[FPos];
        if (c == u'<') {
            const char16_t next = Char(FPos + 1);
            std::size_t bracket = 0;
            // Only "<" before a letter, or "</", "<!" or "<?" before a letter, opens a tag, so "a
            // < b" stays text.
            if (IsAsciiLetter(next)) {
                bracket = 1;
            } else if ((next == u'/' || next == u'!' || next == u'?') && IsAsciiLetter(Char(FPos + 2))) {
                bracket = 2;
            }
            if (bracket > 0) {
                Emit(HtmlTokenKind::TagBracket, bracket);
                FState = State{kTag, kElementName, kNoQuote, kNoBracket};
                return;
            }
            Emit(HtmlTokenKind::Text, 1);
        } else if (c == u'&') {
            const std::size_t n = CharRefLength();
            Emit(n > 0 ? HtmlTokenKind::CharRef : HtmlTokenKind::Text, n > 0 ? n : 1);
        } else if (IsBlank(c)) {
            std::size_t end = FPos;
            while (end < FLine.size() && IsBlank(FLine[end])) ++end;
            Emit(HtmlTokenKind::Space, end - FPos);
        } else if (Address(u'\0')) {
        } else if (IsWordChar(c)) {
            std::size_t end = FPos;
            while (end < FLine.size() && IsWordChar(FLine[end])) ++end;
            Emit(HtmlTokenKind::Text, end - FPos);
        } else if (c >= 0x80) {
            std::size_t end = FPos;
            while (end < FLine.size() && FLine[end] >= 0x80 && FLine[end] != 0x3000) ++end;
            Emit(HtmlTokenKind::Text, end - FPos);
        } else {
            Emit(HtmlTokenKind::Text, 1);
        }
    }

    bool IsReserved(std::u16string_view word) const {
        return std::any_of(FReserved.begin(), FReserved.end(), [&](const std::u16string& r) {
            // The match is whole-word and ignores case, so "doctype" counts as reserved.
            return r.size() == word.size() && StartsWithIgnoringCase(word, 0, r);
        });
    }

    const std::vector<std::u16string>& FReserved;
    std::u16string_view FLine;
    State FState;
    std::vector<HtmlToken>* FTokens;
    const HtmlLexer::TokenSink* FSink;
    std::size_t FPos = 0;
};

}  // namespace

// These are the default reserved words, until SetReservedWords replaces them.
HtmlLexer::HtmlLexer() : FReservedWords{u"DOCTYPE", u"PUBLIC", u"SYSTEM"} {}

void HtmlLexer::SetReservedWords(std::vector<std::u16string> words) {
    FReservedWords = std::move(words);
}

int HtmlLexer::LexLine(std::u16string_view line, int state, std::vector<HtmlToken>* tokens) const {
    return LineLexer(FReservedWords, line, state, tokens).Run();
}

int HtmlLexer::LexLine(std::u16string_view line, int state, const TokenSink& sink) const {
    return LineLexer(FReservedWords, line, state, nullptr, &sink).Run();
}

// `reached` reports where the lexer stopped, so the caller can resume there with the returned
// state.
int HtmlLexer::LexLinePart(std::u16string_view line, int state, std::size_t from, std::size_t stop,
                           const TokenSink& sink, std::size_t* reached) const {
    LineLexer lexer(FReservedWords, line, state, nullptr, &sink);
    const int end = lexer.Run(from, stop);
    *reached = lexer.Position();
    return end;
}

HtmlToken HtmlLexer::TokenAt(std::u16string_view line, int state, std::size_t column) const {
    std::vector<HtmlToken> tokens;
    LexLine(line, state, &tokens);
    for (const HtmlToken& token : tokens)
        if (column < token.Start + token.Length) return token;
    if (!tokens.empty()) return tokens.back();
    return {HtmlTokenKind::Text, 0, 0};
}

}  // namespace kotobane
