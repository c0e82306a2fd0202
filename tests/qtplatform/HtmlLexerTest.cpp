/*
 * Tests the HTML lexer against tables of lines whose expected token kinds and texts are listed
 * case by case. Each case is lexed line after line, and the state one line returns is passed into
 * the next so that comments, placeholders and tags can span lines. Every token list is also
 * checked to cover its line with no gaps. Further tests check the states returned at line ends and
 * replacing the reserved words. They also check that lexing a line in short stretches through
 * LexLinePart gives the same tokens and end state as one pass, and that TokenAt finds the token
 * that covers a column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qtplatform/core/HtmlLexer.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

using K = HtmlTokenKind;

// A token seen as its kind and the text it covers, so the tables can be written as strings and not
// as offsets; the defaulted equality lets vectors of pieces be compared whole.
struct Piece {
    K kind;
    std::u16string text;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Prints the kind as its integer value and the text escaped, so a failing comparison shows
// readable output.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << static_cast<int>(p.kind) << ":" << testsupport::Escaped(p.text);
}

// The tokens of the lines of a text, lexed one after the other from the initial state.
std::vector<Piece> Lex(const std::vector<std::u16string>& lines) {
    HtmlLexer lexer;
    std::vector<Piece> pieces;
    // Starting from the initial state and feeding each returned state into the next line is what
    // makes CommentAcrossLines give three Comment pieces: one for each line's share of the
    // comment.
    int state = HtmlLexer::kInitialState;
    for (const std::u16string& line : lines) {
        std::vector<HtmlToken> tokens;
        state = lexer.LexLine(line, state, &tokens);
        // covered is where the previous token ended, and each token must start there, so a gap or
        // an overlap fails. The check after the loop then requires the last token to end at the
        // line end; a line with no tokens passes only if it is empty.
        std::size_t covered = 0;
        for (const HtmlToken& t : tokens) {
            EXPECT_EQ(t.Start, covered) << "tokens must cover the line without gaps";
            covered = t.Start + t.Length;
            pieces.push_back({t.Kind, line.substr(t.Start, t.Length)});
        }
        EXPECT_EQ(covered, line.size());
    }
    return pieces;
}

// The name becomes the test name. The lines are lexed in order with the state carried between
// them, and expected lists the pieces of all lines run together.
struct LexCase {
    const char* name;
    std::vector<std::u16string> lines;
    std::vector<Piece> expected;
};

// Lets gtest print a failing parameter as its name and escaped lines rather than as raw bytes.
void PrintTo(const LexCase& c, std::ostream* out) {
    *out << c.name << ":";
    for (const std::u16string& line : c.lines) *out << " " << testsupport::Escaped(line);
}

// For example, LessThanInText shows that a '<' followed by a space is plain Text and opens no tag,
// and NotMailWithoutDomainDot shows that "a@b" stays three Text pieces because the domain has no
// dot.
const LexCase kCases[] = {
    {"PlainWords", {u"ab c"}, {{K::Text, u"ab"}, {K::Space, u" "}, {K::Text, u"c"}}},
    {"JapaneseRun", {u"日本語 x"}, {{K::Text, u"日本語"}, {K::Space, u" "}, {K::Text, u"x"}}},
    {"Tag",
     {u"<a href=x>"},
     {{K::TagBracket, u"<"},
      {K::Element, u"a"},
      {K::Space, u" "},
      {K::Attribute, u"href"},
      {K::Symbol, u"="},
      {K::AttributeValue, u"x"},
      {K::TagBracket, u">"}}},
    {"QuotedValueIsString",
     {u"<p class=\"c d\">"},
     {{K::TagBracket, u"<"},
      {K::Element, u"p"},
      {K::Space, u" "},
      {K::Attribute, u"class"},
      {K::Symbol, u"="},
      {K::String, u"\"c d\""},
      {K::TagBracket, u">"}}},
    {"EndTagAndEmptyTag",
     {u"</b><br/>"},
     {{K::TagBracket, u"</"},
      {K::Element, u"b"},
      {K::TagBracket, u">"},
      {K::TagBracket, u"<"},
      {K::Element, u"br"},
      {K::TagBracket, u"/>"}}},
    {"DoctypeReservedWords",
     {u"<!DOCTYPE html PUBLIC \"x\">"},
     {{K::TagBracket, u"<!"},
      {K::Reserved, u"DOCTYPE"},
      {K::Space, u" "},
      {K::Attribute, u"html"},
      {K::Space, u" "},
      {K::Reserved, u"PUBLIC"},
      {K::Space, u" "},
      {K::String, u"\"x\""},
      {K::TagBracket, u">"}}},
    {"LessThanInText",
     {u"a < b"},
     {{K::Text, u"a"}, {K::Space, u" "}, {K::Text, u"<"}, {K::Space, u" "}, {K::Text, u"b"}}},
    {"CharacterReferences",
     {u"&amp;&#38;&#x26;&x"},
     {{K::CharRef, u"&amp;"},
      {K::CharRef, u"&#38;"},
      {K::CharRef, u"&#x26;"},
      {K::Text, u"&"},
      {K::Text, u"x"}}},
    {"UrlInText",
     {u"see http://a.jp/b?c=1&amp;d. ok"},
     {{K::Text, u"see"},
      {K::Space, u" "},
      {K::Url, u"http://a.jp/b?c=1&amp;d"},
      {K::Text, u"."},
      {K::Space, u" "},
      {K::Text, u"ok"}}},
    {"UrlStopsAtJapanese", {u"https://x.jp/日本"}, {{K::Url, u"https://x.jp/"}, {K::Text, u"日本"}}},
    {"MailInText",
     {u"to a.b@c.co.jp."},
     {{K::Text, u"to"}, {K::Space, u" "}, {K::Mail, u"a.b@c.co.jp"}, {K::Text, u"."}}},
    {"NotMailWithoutDomainDot", {u"a@b"}, {{K::Text, u"a"}, {K::Text, u"@"}, {K::Text, u"b"}}},
    {"MailtoIsAWebAddress", {u"mailto:a@b.jp"}, {{K::Url, u"mailto:a@b.jp"}}},
    {"UrlInQuotedValue",
     {u"<a href=\"http://x.jp/\">"},
     {{K::TagBracket, u"<"},
      {K::Element, u"a"},
      {K::Space, u" "},
      {K::Attribute, u"href"},
      {K::Symbol, u"="},
      {K::String, u"\""},
      {K::Url, u"http://x.jp/"},
      {K::String, u"\""},
      {K::TagBracket, u">"}}},
    {"UnquotedUrlValue",
     {u"<a href=http://x.jp>"},
     {{K::TagBracket, u"<"},
      {K::Element, u"a"},
      {K::Space, u" "},
      {K::Attribute, u"href"},
      {K::Symbol, u"="},
      {K::Url, u"http://x.jp"},
      {K::TagBracket, u">"}}},
    {"CommentOnOneLine",
     {u"a<!-- <b> {$x} -->c"},
     {{K::Text, u"a"}, {K::Comment, u"<!-- <b> {$x} -->"}, {K::Text, u"c"}}},
    {"CommentAcrossLines",
     {u"a<!-- x", u"<b> y", u"z -->c"},
     {{K::Text, u"a"},
      {K::Comment, u"<!-- x"},
      {K::Comment, u"<b> y"},
      {K::Comment, u"z -->"},
      {K::Text, u"c"}}},
    {"PlaceholderAcrossLines",
     {u"x{$Na", u"me}y"},
     {{K::Text, u"x"}, {K::Placeholder, u"{$Na"}, {K::Placeholder, u"me}"}, {K::Text, u"y"}}},
    {"PlaceholderInQuotedValue",
     {u"<a href=\"{$url}\">"},
     {{K::TagBracket, u"<"},
      {K::Element, u"a"},
      {K::Space, u" "},
      {K::Attribute, u"href"},
      {K::Symbol, u"="},
      {K::String, u"\""},
      {K::Placeholder, u"{$url}"},
      {K::String, u"\""},
      {K::TagBracket, u">"}}},
    {"PlaceholderHoldsNoComment", {u"{$<!--}x"}, {{K::Placeholder, u"{$<!--}"}, {K::Text, u"x"}}},
    {"TagAcrossLines",
     {u"<img", u" src='a", u"b'>t"},
     {{K::TagBracket, u"<"},
      {K::Element, u"img"},
      {K::Space, u" "},
      {K::Attribute, u"src"},
      {K::Symbol, u"="},
      {K::String, u"'a"},
      {K::String, u"b'"},
      {K::TagBracket, u">"},
      {K::Text, u"t"}}},
    {"QuotesOutsideTagsAreText", {u"it's"}, {{K::Text, u"it"}, {K::Text, u"'"}, {K::Text, u"s"}}},
};

class HtmlLexerCases : public testing::TestWithParam<LexCase> {};

TEST_P(HtmlLexerCases, Tokens) {
    EXPECT_EQ(Lex(GetParam().lines), GetParam().expected);
}

// The generator names each instance after the case's name, so names must be unique and usable as
// gtest test names.
INSTANTIATE_TEST_SUITE_P(Lines, HtmlLexerCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LexCase>& info) { return info.param.name; });

// With a null token list, LexLine still returns the end state. Inside an open comment that state
// differs from the initial one, and closing the comment or the placeholder on the next line
// returns to the initial state.
TEST(HtmlLexer, StateAtLineEndsCarriesBracketPairs) {
    HtmlLexer lexer;
    const int inComment = lexer.LexLine(u"<!-- open", HtmlLexer::kInitialState, nullptr);
    EXPECT_NE(inComment, HtmlLexer::kInitialState);
    EXPECT_EQ(lexer.LexLine(u"close -->", inComment, nullptr), HtmlLexer::kInitialState);
    const int inPlaceholder = lexer.LexLine(u"{$a", HtmlLexer::kInitialState, nullptr);
    EXPECT_EQ(lexer.LexLine(u"b}", inPlaceholder, nullptr), HtmlLexer::kInitialState);
}

// The word is set in lower case but "<TABLE>" still gives three tokens, with the element name
// classed as Reserved.
TEST(HtmlLexer, ReservedWordsCanBeReplaced) {
    HtmlLexer lexer;
    lexer.SetReservedWords({u"table"});
    std::vector<HtmlToken> tokens;
    lexer.LexLine(u"<TABLE>", HtmlLexer::kInitialState, &tokens);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].Kind, K::Reserved);
}

TEST(HtmlLexer, LineLexedInStretchesGivesTheTokensOfTheWholeLine) {
    // Every case line, and all of them run together, cut in stretches of every length from 1 to 9
    // units: the tokens (each stretch ends at a token start) and the end state are those of one pass.
    HtmlLexer lexer;
    // Besides each case line, one line joining all of them is added, so that tokens meeting across
    // case boundaries are exercised too.
    std::vector<std::u16string> lines;
    std::u16string together;
    for (const LexCase& c : kCases) {
        for (const std::u16string& line : c.lines) {
            lines.push_back(line);
            together += line;
        }
    }
    lines.push_back(together);
    for (const std::u16string& line : lines) {
        // Three start states are used: initial, inside an unclosed comment, and inside an unclosed
        // quoted attribute value; the last two are the end states of lexing those prefixes.
        for (const int state : {HtmlLexer::kInitialState, lexer.LexLine(u"<!-- open", 0, nullptr),
                                lexer.LexLine(u"<a href=\"x", 0, nullptr)}) {
            std::vector<HtmlToken> whole;
            // The one-pass tokens, collected through the callback overload, are the reference for
            // every step size.
            const int end = lexer.LexLine(line, state, [&](K kind, std::size_t start, std::size_t length) {
                whole.push_back({kind, start, length});
            });
            for (std::size_t step = 1; step < 10; ++step) {
                std::vector<HtmlToken> parts;
                const HtmlLexer::TokenSink sink = [&](K kind, std::size_t start, std::size_t length) {
                    parts.push_back({kind, start, length});
                };
                int at = state;
                // Each call lexes from "from" up to the limit from+step and reports in "reached"
                // where it stopped, which may lie past the limit so that a token is not cut. The
                // loop resumes there. For example, with step 1 on "ab c", the first call reaches
                // 2, the end of "ab". The assertion requires progress of at least step units, or
                // to the line end, so the loop cannot stall.
                for (std::size_t from = 0; from < line.size();) {
                    std::size_t reached = 0;
                    at = lexer.LexLinePart(line, at, from, from + step, sink, &reached);
                    ASSERT_GE(reached, from + std::min(step, line.size() - from));
                    from = reached;
                }
                EXPECT_EQ(parts, whole) << "stretches of " << step;
                EXPECT_EQ(at, end);
            }
        }
    }
}

// A line, a column in it, and the token TokenAt must return for that column when lexing starts
// from the initial state.
struct AtCase {
    const char* name;
    std::u16string line;
    std::size_t column;
    HtmlToken expected;
};

void PrintTo(const AtCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.line) << " at column " << c.column << " -> token "
         << static_cast<int>(c.expected.Kind) << " from " << c.expected.Start << ", " << c.expected.Length
         << " long";
}

// LineEnd shows that a column equal to the line length gives the last token, "bar" at 4 with
// length 3. EmptyLine gives a zero-length Text token at 0.
const AtCase kAtCases[] = {
    {"UrlStart", u"x http://a.jp y", 2, {K::Url, 2, 11}},
    {"UrlMiddle", u"x http://a.jp y", 8, {K::Url, 2, 11}},
    {"MailMiddle", u"<p>a@b.jp</p>", 5, {K::Mail, 3, 6}},
    {"Word", u"foo bar", 5, {K::Text, 4, 3}},
    {"LineEnd", u"foo bar", 7, {K::Text, 4, 3}},
    {"EmptyLine", u"", 0, {K::Text, 0, 0}},
};

class HtmlLexerTokenAt : public testing::TestWithParam<AtCase> {};

TEST_P(HtmlLexerTokenAt, Token) {
    const AtCase& c = GetParam();
    EXPECT_EQ(HtmlLexer().TokenAt(c.line, HtmlLexer::kInitialState, c.column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Columns, HtmlLexerTokenAt, testing::ValuesIn(kAtCases),
                         [](const testing::TestParamInfo<AtCase>& info) { return info.param.name; });

}  // namespace
