#pragma once

// The HTML colouring's lexer: cuts one line of decoded text into tokens, carrying a small state from
// line to line (inside a tag, inside a quoted value, inside "<!--" ... "-->" or "{$" ... "}").
// Plain C++: the editor's colouring adapter and its "token at the caret" both use it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// The kinds of token. The two address kinds keep the token codes that the desktop editor component
// this control stands in for gives them (web address 21, mail address 22), the codes the window's
// "open the address at the caret" goes by; the other kinds count from 0 and stay below them.
enum class HtmlTokenKind {
    Text = 0,        // ordinary text: a word, a run of non-ASCII characters or one other sign
    Space,           // blanks and tabs
    Reserved,        // a reserved word inside a tag
    CharRef,         // a character reference, "&amp;" or "&#38;" or "&#x26;"
    String,          // a quoted string inside a tag
    Attribute,       // an attribute name
    AttributeValue,  // an unquoted attribute value
    TagBracket,      // "<", "</", "<!", "<?", ">", "/>"
    Element,         // an element name
    Symbol,          // another sign inside a tag, such as "="
    Comment,         // from "<!--" to "-->"
    Placeholder,     // from "{$" to "}"
    Url = 21,        // a web address: the component's code for it
    Mail = 22,       // a mail address: the component's code for it
};

// Tables with an entry per token kind (a colouring scheme's formats, a painter's colours). Every code
// fits in 5 bits, the highest being Mail's 22: a table has 32 slots, and a kind's slot is its code
// masked to those 5 bits, so that no value of the type reaches outside the table.
enum HtmlTokenKindTable : std::size_t {
    kHtmlTokenKindBits = 5,
    kHtmlTokenKindSlots = std::size_t{1} << kHtmlTokenKindBits,  // 32
    kHtmlTokenKindMask = kHtmlTokenKindSlots - 1,                // 31
};
static_assert(static_cast<std::size_t>(HtmlTokenKind::Mail) < kHtmlTokenKindSlots);

// The slot of a token kind in a table of kHtmlTokenKindSlots entries.
constexpr std::size_t HtmlTokenKindSlot(HtmlTokenKind kind) {
    return static_cast<std::size_t>(kind) & kHtmlTokenKindMask;
}

// One token: its kind and where it lies in the line, in UTF-16 units.
struct HtmlToken {
    HtmlTokenKind Kind;
    std::size_t Start;
    std::size_t Length;

    friend bool operator==(const HtmlToken&, const HtmlToken&) = default;
};

class HtmlLexer {
public:
    // The state before the first line of a text. States are never negative.
    static constexpr int kInitialState = 0;

    HtmlLexer();

    // Reserved words, matched without regard to ASCII case in the element and attribute positions of a
    // tag. The default list holds the words of a document-type declaration: DOCTYPE, PUBLIC, SYSTEM.
    void SetReservedWords(std::vector<std::u16string> words);
    const std::vector<std::u16string>& ReservedWords() const { return FReservedWords; }

    // Cuts a line (without its line break) that begins in `state` into tokens covering it from start to
    // end, appended to `tokens` when given; gives back the state at the end of the line.
    int LexLine(std::u16string_view line, int state, std::vector<HtmlToken>* tokens) const;
    // The same, handing each token to `sink` as it is cut (neighbours of one kind are not joined).
    using TokenSink = std::function<void(HtmlTokenKind kind, std::size_t start, std::size_t length)>;
    int LexLine(std::u16string_view line, int state, const TokenSink& sink) const;
    // Goes on cutting a line from `from`, a token start where the state was `state`, until the first
    // token start at or after `stop`, which it gives in `reached`; gives the state there. The tokens are
    // those of the whole line.
    int LexLinePart(std::u16string_view line, int state, std::size_t from, std::size_t stop,
                    const TokenSink& sink, std::size_t* reached) const;

    // The token that covers `column` of the line (or ends at it, when column is the line's length);
    // a Text token of length 0 for an empty line.
    HtmlToken TokenAt(std::u16string_view line, int state, std::size_t column) const;

private:
    std::vector<std::u16string> FReservedWords;
};

}  // namespace kotobane
