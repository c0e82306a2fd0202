// The rewrite of UTF-8 text against the plain model of Utf8ReferenceModel.h, on random texts made of
// multi-byte characters, letters of every kind that folds (and their neighbours that do not), and
// invalid bytes: lone continuation and lead bytes, cut sequences, overlong forms, encoded surrogates.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "rewrite/FindText.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "textutil/TextEncoding.h"
#include "textutil/Utf8Text.h"

using namespace kotobane;

namespace {

constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

const std::vector<std::string> kPieces = {
    // ASCII and the tag's bytes
    "a",
    "A",
    "b",
    "B",
    "z",
    "Z",
    "=",
    "{$",
    "}",
    "\r\n",
    " ",
    // full-width Latin, Greek (with the final sigma, which does not fold), Cyrillic, Roman numerals
    "ａ",
    "Ａ",
    "ｚ",
    "Ｚ",
    "α",
    "Α",
    "σ",
    "Σ",
    "ς",
    "π",
    "Π",
    "ω",
    "Ω",
    "а",
    "А",
    "я",
    "Я",
    "р",
    "Р",
    "ё",
    "Ё",
    "ⅰ",
    "Ⅰ",
    "ⅹ",
    "Ⅹ",
    // kana of both kinds and widths, kanji, a four-byte character, letters that do not fold here
    "あ",
    "ア",
    "ｱ",
    "漢",
    "😀",
    "é",
    "É",
    "ı",
    "\xE2\x84\xAA",
    "\xE2\x84\xA6",
    "є",
    "Є",
    // invalid: lone continuation and lead bytes, cut and overlong sequences, surrogates, F5-FF
    "\x80",
    "\x81",
    "\xBF",
    "\xC3",
    "\xCE",
    "\xD0",
    "\xE3",
    "\xEF",
    "\xF0",
    "\xFF",
    "\xE3\x81",
    "\xF0\x9F\x98",
    "\xC0\xAF",
    "\xE0\x80\x80",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
};

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

    std::string Text(std::size_t pieces) {
        std::string s;
        for (std::size_t i = 0; i < pieces; ++i) s += kPieces[Below(kPieces.size())];
        return s;
    }

    // Often a stretch of the text (whole characters or not), sometimes made up; now and then in the
    // other letter case.
    std::string Target(const std::string& text) {
        std::string t;
        if (!text.empty() && !OneIn(4)) {
            t = text.substr(Below(text.size()), 1 + Below(8));
        } else {
            t = Text(1 + Below(3));
        }
        if (OneIn(3)) t = OneIn(2) ? Utf8CaseFold(t) : Lower(t);
        return t;
    }

    std::string PairLine(const std::string& text) {
        std::string target = Target(text);
        std::erase(target, '=');
        return target + "=" + Text(Below(3));
    }

    std::vector<std::string> PairLines(const std::string& text, std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) lines.push_back(PairLine(text));
        return lines;
    }

private:
    // Small letters of the folding kinds, character by character.
    static std::string Lower(std::string_view s) {
        std::string out(s);
        auto* p = reinterpret_cast<unsigned char*>(out.data());
        for (std::size_t i = 0; i < out.size();) {
            const std::size_t n = Utf8CharLengthAt(out, i);
            unsigned char small[4];
            if (Utf8UnfoldChar(p + i, n, small)) std::copy(small, small + n, p + i);
            i += n;
        }
        return out;
    }

    std::mt19937 FEngine;
};

std::string Streamed(const std::string& text, const std::vector<std::string>& lines, std::size_t chunk,
                     Random& random, std::vector<std::size_t>* counts) {
    RewriteStream stream = RewriteStream::FromLines(lines, chunk, kUtf8);
    std::string out;
    const auto sink = [&](std::string_view piece) { out.append(piece); };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(text.size() - at, 1 + random.Below(13));
        stream.Write(std::string_view(text).substr(at, n), sink);
        at += n;
    }
    stream.Finish(sink);
    if (counts) *counts = stream.Counts();
    return out;
}

TEST(Utf8Rewrite, PairListsMatchTheModel) {
    Random random(18);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random.Text(random.Below(40));
        const auto lines = random.PairLines(text, 1 + random.Below(4));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(lines));
        EXPECT_EQ(RewriteText(text, lines, &got, kUtf8), expected);
        EXPECT_EQ(got, want);
        // Streams: pieces of 1 to 13 bytes, chunks of 1 to 7 bytes and the default.
        const std::size_t chunk = round % 3 == 0 ? RewriteStream::kDefaultChunk : 1 + random.Below(7);
        EXPECT_EQ(Streamed(text, lines, chunk, random, &got), expected);
        EXPECT_EQ(got, want);
    }
}

TEST(Utf8Rewrite, LongTextsMatchTheModel) {
    Random random(1818);
    for (int round = 0; round < 40; ++round) {
        const std::string text = random.Text(2000 + random.Below(20000));
        const auto lines = random.PairLines(text, 1 + random.Below(round % 4 == 0 ? 80 : 6));
        std::vector<std::size_t> want, got;
        const std::string expected = utf8reference::RewriteText(text, lines, &want);
        SCOPED_TRACE(round);
        for (const std::size_t chunk :
             {std::size_t{5}, std::size_t{64}, std::size_t{333}, RewriteStream::kDefaultChunk}) {
            std::vector<ReplacePair> pairs;
            for (const auto& line : lines) pairs.push_back(SplitPairLine(line, kUtf8));
            std::string out = "kept";
            RewriteStream::RewriteAll(text, pairs, out, &got, chunk, kUtf8);
            EXPECT_EQ(out, "kept" + expected);
            EXPECT_EQ(got, want);
            EXPECT_EQ(Streamed(text, lines, chunk, random, &got), expected);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(Utf8Rewrite, ListedCases) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        const char* result;
    };
    const Case cases[] = {
        // the issue's own case: "{" after a character whose last byte CP932 would take for a lead byte
        {"あ{$title}", {"{$title}=題"}, "あ題"},
        {"ＡＢＣａｂｃabcABC", {"ａｂｃ=x", "ABC=y"}, "xxyy"},
        {"ΑΒΓαβγ", {"αβγ=g"}, "gg"},
        {"Σσς", {"σ=s"}, "ssς"},  // the final sigma does not fold
        {"ЁёЖж", {"ё=e", "Ж=zh"}, "eezhzh"},
        {"Ⅻⅰⅱ Ⅰ", {"Ⅰ=1"}, "Ⅻ1ⅱ 1"},
        {"あアｱ", {"あ=x"}, "xアｱ"},  // kana kinds and widths stay apart
        {"ıI\xE2\x84\xAAk\xE2\x84\xA6ω",
         {"i=x", "k=y", "ω=z"},
         "ıx\xE2\x84\xAAy\xE2\x84\xA6z"},  // letters whose cases differ in length do not fold
        {"\xE3\x81\x82\xE3\x81", {"\xE3\x81=x"}, "\xE3\x81\x82x"},  // never inside a character
        {"\xE3\x81\x82\x81\x82", {"\x81\x82=x"}, "\xE3\x81\x82x"},
        {"\xC3\xA9\xC3", {"\xC3=x"}, "\xC3\xA9x"},
        {"aaa", {"aa=a"}, "aa"},
        {"{$a}{$A}", {"{$a}=1", "{$A}=2"}, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RewriteText(c.text, c.lines, nullptr, kUtf8), c.result);
        EXPECT_EQ(utf8reference::RewriteText(c.text, c.lines), c.result);
    }
}

TEST(Utf8Find, MatchesAsTheRewriteDoes) {
    Random random(7);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.Text(random.Below(30));
        const std::string target = random.Target(text);
        // The model's first match is the one its replacement would begin with.
        const std::string marked = utf8reference::ReplaceAllIgnoringCase(text, target, std::string(1, '\0'));
        const std::size_t want = marked.find('\0');
        SCOPED_TRACE(::testing::PrintToString(text) + " " + ::testing::PrintToString(target));
        bool wrapped = true;
        EXPECT_EQ(FindIgnoringCase(text, target, 0, &wrapped, kUtf8), want);
        EXPECT_FALSE(wrapped);
    }
    bool wrapped = false;
    EXPECT_EQ(FindIgnoringCase("Ωx ωx", "ωX", 1, &wrapped, kUtf8), 4u);
    EXPECT_EQ(FindIgnoringCase("Ωx ωx", "ωX", 5, &wrapped, kUtf8), 0u);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(FindIgnoringCase("\xE3\x81\x82", "\x81", 0, nullptr, kUtf8), std::string_view::npos);
}

TEST(Utf8Tags, FoundAfterAnyCharacter) {
    // In CP932 the last byte of "あ" (E3 81 82) followed by "{" reads as a double-byte character.
    const std::string text = "あ{$title}\xE3\x81{$名前}ア{$x\r\ny}\xF0{$end";
    std::size_t pos = 0;
    std::string name;
    std::vector<std::string> names;
    while (NextTag(text, pos, name, kUtf8)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"title", "名前", "", "end"}));

    PairList pairs;
    ListTags(text, pairs, kUtf8);
    EXPECT_EQ(pairs.Lines(), (std::vector<std::string>{"{$title}= ", "{$名前}= ", "{$end}= "}));
}

}  // namespace
