/*
 * Tests TextLines, which splits a text into TextLine views under a LinePolicy. The policy chooses
 * which of CR LF, LF and lone CR end a line, and whether a NUL ends the text. Render flattens the
 * lines into one string so each expectation can be a literal; EveryPolicy gives all 16 flag
 * combinations and Name labels failures. The tests cover one sample text under each break policy,
 * empty and unbroken texts, NUL handling, and lines with their breaks tiling the text exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "textutil/TextLines.h"

using namespace kotobane;

namespace {

using namespace std::string_literals;

// The lines as one string: each line's bytes and the break that ended it in angle brackets, the lines
// joined by "|".
std::string Render(std::string_view text, LinePolicy policy) {
    std::string out;
    bool first = true;
    for (const TextLine& line : TextLines(text, policy)) {
        if (!first) out += '|';
        first = false;
        out += line.Text;
        // A last line with no break adds only its bytes, so an unterminated tail renders bare.
        switch (line.Break) {
            case LineBreak::None:
                break;
            case LineBreak::CrLf:
                out += "<CRLF>";
                break;
            case LineBreak::Lf:
                out += "<LF>";
                break;
            case LineBreak::Cr:
                out += "<CR>";
                break;
        }
    }
    return out;
}

std::vector<LinePolicy> EveryPolicy() {
    std::vector<LinePolicy> policies;
    for (int bits = 0; bits < 16; ++bits)
        policies.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    return policies;
}

std::string Name(const LinePolicy& p) {
    std::string name;
    if (p.CrLf) name += "CrLf ";
    if (p.Lf) name += "Lf ";
    if (p.Cr) name += "Cr ";
    if (p.NulEndsText) name += "NulEndsText ";
    return name.empty() ? "no breaks" : name;
}

// Every form of break, the lone ones next to each other and next to a CR LF, and a CR at the very end.
const std::string kAllBreaks = "a\r\nb\rc\nd\n\re\r\r\nf\r";

struct BreaksCase {
    LinePolicy policy;
    std::string lines;  // Render of kAllBreaks under the policy (NulEndsText off and on alike)
};

// The eight break policies with NulEndsText off. A CR followed by LF is one break only under CrLf;
// otherwise it splits into two lone breaks when both are on (a<CR>|<LF>), or its bytes stay in the
// line. Under Lf alone, the "\re\r\r" after d's LF is one line.
const BreaksCase kBreaksCases[] = {
    {{true, true, true, false}, "a<CRLF>|b<CR>|c<LF>|d<LF>|<CR>|e<CR>|<CRLF>|f<CR>"},
    {{true, true, false, false}, "a<CRLF>|b\rc<LF>|d<LF>|\re\r<CRLF>|f\r"},
    {{true, false, true, false}, "a<CRLF>|b<CR>|c\nd\n<CR>|e<CR>|<CRLF>|f<CR>"},
    {{true, false, false, false}, "a<CRLF>|b\rc\nd\n\re\r<CRLF>|f\r"},
    {{false, true, true, false}, "a<CR>|<LF>|b<CR>|c<LF>|d<LF>|<CR>|e<CR>|<CR>|<LF>|f<CR>"},
    {{false, true, false, false}, "a\r<LF>|b\rc<LF>|d<LF>|\re\r\r<LF>|f\r"},
    {{false, false, true, false}, "a<CR>|\nb<CR>|c\nd\n<CR>|e<CR>|<CR>|\nf<CR>"},
    {{false, false, false, false}, kAllBreaks},
};

TEST(TextLines, EveryBreakPolicy) {
    // Makes sure no row is dropped: all eight combinations of the three break flags must be
    // present.
    ASSERT_EQ(std::size(kBreaksCases), 8u);
    for (const BreaksCase& c : kBreaksCases) {
        EXPECT_EQ(Render(kAllBreaks, c.policy), c.lines) << Name(c.policy);
        // kAllBreaks holds no NUL, so turning on NulEndsText must leave the lines unchanged.
        LinePolicy upToNul = c.policy;
        upToNul.NulEndsText = true;
        EXPECT_EQ(Render(kAllBreaks, upToNul), c.lines) << Name(upToNul);
    }
}

TEST(TextLines, EmptyTextHasNoLinesAndATextWithoutBreakIsOneLine) {
    for (const LinePolicy& policy : EveryPolicy()) {
        EXPECT_EQ(Render("", policy), "") << Name(policy);
        // A default string_view, with null data, must act as an empty text.
        EXPECT_EQ(Render(std::string_view(), policy), "") << Name(policy);
        EXPECT_EQ(Render("x", policy), "x") << Name(policy);
        // Bytes that are no break (a CP932 character, a tab, 0x1A) stay in the line under every
        // policy.
        EXPECT_EQ(Render("\x82\xA0\t\x1A", policy), "\x82\xA0\t\x1A") << Name(policy);
        EXPECT_TRUE(TextLines("", policy).begin() == TextLines("", policy).end()) << Name(policy);
    }
}

struct NulCase {
    const char* name;
    std::string text;
    std::string keptNul;   // Render under kAnyBreak
    std::string endAtNul;  // Render under kAnyBreakUpToNul
};

// When NUL ends the text, everything from the first NUL on is dropped, even a break after it:
// NulBetweenCrAndLf keeps only a<CR>. Otherwise NUL is an ordinary byte.
const NulCase kNulCases[] = {
    {"NulInsideALine", "a\r\nb\0c\nd"s, "a<CRLF>|b\0c<LF>|d"s, "a<CRLF>|b"},
    {"NulFirst", "\0a\nb"s, "\0a<LF>|b"s, ""},
    {"NulAfterABreak", "a\n\0"s, "a<LF>|\0"s, "a<LF>"},
    {"NulBetweenCrAndLf", "a\r\0\n"s, "a<CR>|\0<LF>"s, "a<CR>"},
    {"OnlyNuls", "\0\0"s, "\0\0"s, ""},
};

TEST(TextLines, NulEndsTheTextOnlyWhenThePolicySaysSo) {
    for (const NulCase& c : kNulCases) {
        EXPECT_EQ(Render(c.text, kAnyBreak), c.keptNul) << c.name;
        EXPECT_EQ(Render(c.text, kAnyBreakUpToNul), c.endAtNul) << c.name;
        EXPECT_EQ(TextLines(c.text, kAnyBreak).Text(), c.text) << c.name;
        // For a text with no NUL, find gives npos and substr takes the whole text.
        EXPECT_EQ(TextLines(c.text, kAnyBreakUpToNul).Text(), c.text.substr(0, c.text.find('\0'))) << c.name;
    }
}

TEST(TextLines, LinesAreViewsIntoTheTextAndBreaksAddUp) {
    // Each line starts where the one before it and its break ended, and the last one ends the text.
    for (const LinePolicy& policy : EveryPolicy()) {
        std::size_t next = 0;
        for (const TextLine& line : TextLines(kAllBreaks, policy)) {
            // The offset of each line's data in kAllBreaks shows the lines are views into the
            // text, not copies.
            EXPECT_EQ(static_cast<std::size_t>(line.Text.data() - kAllBreaks.data()), next) << Name(policy);
            next += line.Text.size() + BreakLength(line.Break);
        }
        // Holds only if no byte is skipped or counted twice between lines and breaks.
        EXPECT_EQ(next, kAllBreaks.size()) << Name(policy);
    }
}

}  // namespace
