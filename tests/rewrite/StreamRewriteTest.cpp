// A whole text through a stream made once and used again (RewriteWhole): the bytes and counts of the
// plain models and of the same stream fed with Write and Finish, in both encodings; texts one after
// another on one stream, also after a text left half written; output appended to what is there; lists
// of one stage, one stage of several pairs, several stages with and without the presence filter.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rewrite/StreamRewrite.h"
#include "tests/rewrite/ReferenceModel.h"
#include "tests/rewrite/Utf8RandomText.h"
#include "tests/rewrite/Utf8ReferenceModel.h"
#include "tests/support/Printing.h"

using namespace kotobane;

namespace {

// Bytes where the stages' care matters: lead bytes, trail bytes that are letters, "\" and "{", letters
// of both cases, double-byte letters that fold, Roman numerals, line ends.
const std::vector<std::string> kCp932Bits = {
    "a",        "A",        "b",        "B",        "t",        "T",        "{$",       "}",
    "\\",       "\r\n",     "\n",       " ",        "\x82",     "\x83",     "\x87",     "\xFA",
    "\x82\x81", "\x82\x60", "\x83\xBF", "\x83\x9F", "\x87\x54", "\xFA\x4A", "\x95\x5C", "\x83\x41",
    "\x83\x7B", "\xB1",     "{$name}",  "{$NAME}",  "<p>",      "title",    "TITLE"};

class Random {
public:
    explicit Random(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

    std::string Text(std::size_t bits) {
        std::string s;
        for (std::size_t i = 0; i < bits; ++i) s += kCp932Bits[Below(kCp932Bits.size())];
        return s;
    }
    // Targets mostly taken from the text, in either letter case now and then; replacements that may
    // grow the text, delete, or make later targets.
    std::vector<std::string> PairLines(const std::string& text, std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string target =
                text.empty() || OneIn(4) ? Text(1 + Below(2)) : text.substr(Below(text.size()), 1 + Below(6));
            for (char& c : target)
                if (OneIn(3) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
            std::erase(target, '=');
            lines.push_back(target + "=" + Text(Below(OneIn(5) ? 12 : 3)));
        }
        return lines;
    }

private:
    std::mt19937 FEngine;
};

// Tags of which no two interact, so that a run of them is one stage of several pairs.
std::vector<std::string> TagLines(std::size_t n) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n; ++i)
        lines.push_back("{$field" + std::to_string(i) + "}=\x92\x6C" + std::to_string(i * 7));
    return lines;
}

std::string TagText(Random& random, std::size_t bits, std::size_t tags) {
    std::string text;
    for (std::size_t i = 0; i < bits; ++i)
        text += random.OneIn(3) ? "{$FIELD" + std::to_string(random.Below(tags + 2)) + "}" : random.Text(1);
    return text;
}

// The text fed to the stream in pieces of `feed` bytes and finished.
std::string Fed(RewriteStream& stream, std::string_view text, std::size_t feed) {
    std::string out;
    const RewriteStream::Sink sink = [&](std::string_view piece) { out.append(piece); };
    for (std::size_t at = 0; at < text.size(); at += feed) stream.Write(text.substr(at, feed), sink);
    stream.Finish(sink);
    return out;
}

struct WholeCase {
    const char* name;
    TextEncoding encoding;
    std::size_t together;  // RewriteStream::PartsTogether (0: the default)
    std::size_t chunk;
    std::size_t pairs;     // random pair lines (0: tags)
    std::size_t textBits;  // the texts' length in random bits
};

void PrintTo(const WholeCase& c, std::ostream* out) {
    *out << c.name;
}

const WholeCase kWholeCases[] = {
    {"Cp932OneStage", TextEncoding::Cp932, 0, 16, 1, 60},
    {"Cp932FewStagesSmallChunks", TextEncoding::Cp932, 0, 7, 4, 200},
    {"Cp932StagesInRuns", TextEncoding::Cp932, 2, 64, 12, 400},
    // From 64 stages on the presence filter passes stages over.
    {"Cp932FilteredStages", TextEncoding::Cp932, 0, 333, 80, 3000},
    {"Cp932OneStageOfTags", TextEncoding::Cp932, 0, 1024, 0, 4000},
    {"Utf8OneStage", TextEncoding::Utf8, 0, 16, 1, 60},
    {"Utf8FewStages", TextEncoding::Utf8, 0, 9, 5, 300},
    {"Utf8StagesInRuns", TextEncoding::Utf8, 2, 64, 12, 400},
};

class RewriteWhole : public ::testing::TestWithParam<WholeCase> {
protected:
    void SetUp() override { RewriteStream::PartsTogether(GetParam().together); }
    void TearDown() override { RewriteStream::PartsTogether(0); }
};

// Several texts through one stream, one after another: each as the model gives it, with its own
// counts, the same as the stream fed in pieces; before some, a text left half written.
TEST_P(RewriteWhole, GivesTheModelsBytesAndCountsTextAfterText) {
    const WholeCase& c = GetParam();
    const bool utf8 = c.encoding == TextEncoding::Utf8;
    Random random(7);
    utf8random::Random random8(7);
    const auto text = [&](std::size_t bits) {
        if (c.pairs == 0) return TagText(random, bits, 40);
        return utf8 ? random8.Text(bits) : random.Text(bits);
    };
    for (int list = 0; list < 12; ++list) {
        const std::string sample = text(c.textBits);
        const std::vector<std::string> lines =
            c.pairs == 0 ? TagLines(40)
                         : (utf8 ? random8.PairLines(sample, c.pairs) : random.PairLines(sample, c.pairs));
        RewriteStream whole = RewriteStream::FromLines(lines, c.chunk, c.encoding);
        for (int round = 0; round < 6; ++round) {
            std::string input = round == 0   ? sample
                                : round == 3 ? std::string()
                                             : text(random.Below(c.textBits));
            // A text that ends in a lone lead byte.
            if (round == 4) input += utf8 ? "\xE3\x82" : "\x83";
            if (round == 2) {
                const std::string half = text(c.textBits / 2);
                whole.Reset();
                whole.Write(half, [](std::string_view) {});
            }
            std::vector<std::size_t> expectedCounts;
            const std::string expected = utf8 ? utf8reference::RewriteText(input, lines, &expectedCounts)
                                              : reference::RewriteText(input, lines, &expectedCounts);
            // Appended to what the output holds.
            std::string out = "before";
            whole.RewriteWhole(input, out);
            const std::string where = std::string(c.name) + " list " + std::to_string(list) + " round " +
                                      std::to_string(round) + " text " + testsupport::Escaped(input);
            ASSERT_EQ(out.substr(0, 6), "before") << where;
            ASSERT_TRUE(out.substr(6) == expected) << where;
            ASSERT_EQ(whole.Counts(), expectedCounts) << where;

            RewriteStream fed = RewriteStream::FromLines(lines, c.chunk, c.encoding);
            ASSERT_TRUE(Fed(fed, input, 1 + random.Below(50)) == expected) << where;
            ASSERT_EQ(fed.Counts(), expectedCounts) << where;
        }
        // A stream that has rewritten a whole text takes a fed one after Reset.
        const std::string input = text(c.textBits);
        whole.Reset();
        ASSERT_TRUE(Fed(whole, input, 13) ==
                    (utf8 ? utf8reference::RewriteText(input, lines) : reference::RewriteText(input, lines)))
            << c.name << " list " << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteWhole, ::testing::ValuesIn(kWholeCases),
                         [](const ::testing::TestParamInfo<WholeCase>& info) { return info.param.name; });

// Replacements many times longer than their targets: stages stop at their output limit and run again,
// the last one writing into the result.
TEST(RewriteWholeGrowing, StagesStoppedAtTheirLimitGiveTheModelsBytes) {
    Random random(11);
    for (int round = 0; round < 10; ++round) {
        const std::string input = random.Text(500 + random.Below(1000));
        std::vector<std::string> lines = {"a=" + std::string(200, 'b'), "b=cc",
                                          "\x83\x41=" + std::string(20, 'x'), "T=tT"};
        if (round % 2) lines.push_back("cc=\x83\x41");
        RewriteStream whole = RewriteStream::FromLines(lines, 64);
        std::vector<std::size_t> expectedCounts;
        const std::string expected = reference::RewriteText(input, lines, &expectedCounts);
        std::string out;
        whole.RewriteWhole(input, out);
        ASSERT_TRUE(out == expected) << "round " << round;
        ASSERT_EQ(whole.Counts(), expectedCounts) << "round " << round;
    }
}

}  // namespace
