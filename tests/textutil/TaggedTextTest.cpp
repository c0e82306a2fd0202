/*
 * Checks the text helpers for tagged blocks, marker extraction, CR LF trimming, sections, and
 * loading and saving whole files. Searches walk the text by CP932 characters, so a marker byte
 * that is the trail byte of a double-byte character is never matched; several cases put such a
 * character in front of a marker to show this. File tests use a temporary folder per test and
 * check both the bytes on disk and that no extra file is left behind. Random round trips tie
 * MakeTaggedBlock to ReadTaggedBlock and SaveTextFile to LoadTextFile.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "textutil/FileIo.h"
#include "textutil/LightStr.h"
#include "textutil/MbString.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

// Builds the string from the literal's length, so embedded NUL bytes stay in.
std::string operator""_b(const char* s, std::size_t n) {
    return std::string(s, n);
}

const std::string CRLF = "\r\n";

// ---- tagged blocks ----

TEST(TaggedBlock, MakeTaggedBlock) {
    EXPECT_EQ(MakeTaggedBlock("a", "1"), "<!--a-->1<!--/a-->");
    // 8 bytes of opening marker, 1 of value and 9 of closing marker.
    EXPECT_EQ(MakeTaggedBlock("a", "1").size(), 18u);
    EXPECT_EQ(MakeTaggedBlock("", ""),
              "<!---->"
              "<!--/-->");
    // 7 plus 8: the two markers alone.
    EXPECT_EQ(MakeTaggedBlock("", "").size(), 15u);
    EXPECT_EQ(MakeTaggedBlock("n", "<x>\r\n"), "<!--n--><x>\r\n<!--/n-->");
}

TEST(TaggedBlock, ReadTaggedBlock) {
    struct Case {
        const char* name;
        std::string text;
        std::string tag;
        std::string value;
        std::string afterRemoval;  // the text after a read with removal
    };
    // The value is the text between the first opening marker and the first closing marker in the
    // whole text, which must lie after the opening; whole CR LF pairs are trimmed from both ends.
    // Removal takes out both markers with the value and joins what was on either side. When no
    // block is found, the result is empty and the text is left as it was.
    const std::vector<Case> cases = {
        {"value between line breaks", "x<!--a-->\r\n1\r\n<!--/a-->y", "a", "1", "xy"},
        {"pairs trimmed at both ends", "<!--a-->\r\n\r\nv\r\nw\r\n<!--/a-->", "a", "v\r\nw", ""},
        {"only CR LF pairs", "<!--a-->\r\n\r\n<!--/a-->z", "a", "", "z"},
        {"lone breaks stay", "<!--a-->\nv\r<!--/a-->", "a", "\nv\r", ""},
        {"missing block", "x<!--b-->1<!--/b-->y", "a", "", "x<!--b-->1<!--/b-->y"},
        {"missing closing", "x<!--a-->1y", "a", "", "x<!--a-->1y"},
        {"closing before opening", "<!--/a-->x<!--a-->1<!--/a-->", "a", "", "<!--/a-->x<!--a-->1<!--/a-->"},
        {"first of two blocks", "<!--a-->1<!--/a--><!--a-->2<!--/a-->", "a", "1", "<!--a-->2<!--/a-->"},
        {"name a is not ab", "<!--ab-->1<!--/ab--><!--a-->2<!--/a-->", "a", "2", "<!--ab-->1<!--/ab-->"},
        {"value holding its own closing marker", "<!--a-->p<!--/a-->q<!--/a-->", "a", "p", "q<!--/a-->"},
        {"empty name", "<!---->v<!--/-->", "", "v", ""},
        {"double-byte value", "<!--a-->\x95\x5C\x82\xA0<!--/a-->"_b, "a", "\x95\x5C\x82\xA0"_b, ""},
        {"marker on a trail byte is no marker", "\x95<!--a-->1<!--/a-->"_b, "a", "",
         "\x95<!--a-->1<!--/a-->"_b},
    };
    for (const auto& c : cases) {
        std::string kept = c.text;
        EXPECT_EQ(ReadTaggedBlock(kept, c.tag, false), c.value) << c.name;
        // A read without removal never changes the text.
        EXPECT_EQ(kept, c.text) << c.name;
        std::string cut = c.text;
        EXPECT_EQ(ReadTaggedBlock(cut, c.tag, true), c.value) << c.name;
        EXPECT_EQ(cut, c.afterRemoval) << c.name;
    }
}

TEST(TaggedBlock, ExtractBetween) {
    struct Case {
        const char* name;
        std::string text;
        std::string opening, closing, insertion;
        bool cutFromStart;
        std::string result;
        std::string after;
    };
    const std::string block = "x<!--a-->1<!--/a-->y";
    // The opening marker is searched first and the closing one from the start of the text. The
    // value between them is returned, and the span from the opening through the closing is
    // removed; with cutFromStart, everything up to the end of the closing is removed instead. The
    // insertion then goes in at the opening's old offset, counted in the shortened text: in
    // abc[1]defg that offset is 3, so defg becomes defZg, and in the sample block offset 1 falls
    // after y.
    const std::vector<Case> cases = {
        {"cut from start", block, "<!--a-->", "<!--/a-->", "", true, "1", "y"},
        {"insertion", block, "<!--a-->", "<!--/a-->", "Z", false, "1", "xZy"},
        {"insertion after cut from start, appended", block, "<!--a-->", "<!--/a-->", "Z", true, "1", "yZ"},
        {"insertion after cut from start, inside", "abc[1]defg", "[", "]", "Z", true, "1", "defZg"},
        {"empty opening", block, "", "<!--/a-->", "Z", false, "", block},
        {"empty closing", block, "<!--a-->", "", "Z", false, "", block},
        {"closing searched from the start", "]x[1]", "[", "]", "", false, "", "]x[1]"},
        {"closing right after opening", "x[]y", "[", "]", "", false, "", "xy"},
        {"overlapping markers", "x<ab>y", "<ab", "b>", "", false, "", "xy"},
        {"double-byte characters count as one", "\x82\xA0[\x95\x5C]\x82\xA2"_b, "[", "]", "Z", false,
         "\x95\x5C"_b, "\x82\xA0Z\x82\xA2"_b},
        {"marker byte on a trail byte", "\x95\x5C\\1/"_b, "\\", "/", "", false, "1", "\x95\x5C"_b},
    };
    // In x<ab>y the closing b> found at offset 3 overlaps the opening's last byte, yet it counts:
    // the value is empty and <ab> is removed.
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ExtractBetween(text, c.opening, c.closing, c.insertion, c.cutFromStart), c.result)
            << c.name;
        EXPECT_EQ(text, c.after) << c.name;
    }
}

// ---- CR LF trimming ----

TEST(TrimCrLf, Tables) {
    struct Case {
        std::string text;
        std::string leading, trailing, both;
    };
    // Only whole CR LF pairs are trimmed, read character by character. A lone CR, a lone LF or an
    // LF CR stops the trimming, and a CR that serves as a lead byte's trail byte belongs to that
    // character.
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {"\r\n\r\nab", "ab", "\r\n\r\nab", "ab"},
        {"\n\r\nab", "\n\r\nab", "\n\r\nab", "\n\r\nab"},
        {"\r\r\nab", "\r\r\nab", "\r\r\nab", "\r\r\nab"},
        {"ab\r\n\r\n", "ab\r\n\r\n", "ab", "ab"},
        {"ab\r", "ab\r", "ab\r", "ab\r"},
        {"ab\n", "ab\n", "ab\n", "ab\n"},
        {"ab\n\r", "ab\n\r", "ab\n\r", "ab\n\r"},
        {"\r\n", "", "", ""},
        {"\r\n\r\n", "", "", ""},
        {"\r\na\r\nb\r\n", "a\r\nb\r\n", "\r\na\r\nb", "a\r\nb"},
        {"a", "a", "a", "a"},
        {"\n", "\n", "\n", "\n"},
        {"\n\r\n", "\n\r\n", "\n", "\n"},
        // 81 0D is one character, so the text does not end with a CR LF pair.
        {"a\x81\r\n"_b, "a\x81\r\n"_b, "a\x81\r\n"_b, "a\x81\r\n"_b},
        {"\x81\x81\r\n"_b, "\x81\x81\r\n"_b, "\x81\x81"_b, "\x81\x81"_b},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimLeadingCrLf(c.text), c.leading) << testing::PrintToString(c.text);
        EXPECT_EQ(TrimTrailingCrLf(c.text), c.trailing) << testing::PrintToString(c.text);
        EXPECT_EQ(TrimCrLf(c.text), c.both) << testing::PrintToString(c.text);
    }
}

// ---- sections ----

TEST(CutSection, Tables) {
    struct Case {
        const char* name;
        std::string text;
        std::string divider;
        bool keep;
        std::string section;
        std::string rest;
    };
    // The section is the text before the first divider, and the rest starts after it; with keep,
    // the divider stays at the end of the section. No divider, an empty divider or an empty text
    // return empty and leave the text whole, and so does a kept divider at offset 0.
    const std::vector<Case> cases = {
        {"first section", "x|y|z", "|", false, "x", "y|z"},
        {"keep divider", "x|y|z", "|", true, "x|", "y|z"},
        {"divider first", "|y", "|", false, "", "y"},
        {"divider first, kept", "|y", "|", true, "", "|y"},
        {"no divider", "xyz", "|", false, "", "xyz"},
        {"empty divider", "xyz", "", false, "", "xyz"},
        {"empty text", "", "|", false, "", ""},
        {"long divider", "ab----cd----", "----", false, "ab", "cd----"},
        {"divider byte on a trail byte", "\x95\x5C\x5C\x41"_b, "\\", false, "\x95\x5C"_b, "A"},
        {"kept, after a double-byte character", "\x82\xA0|rest"_b, "|", true, "\x82\xA0|"_b, "rest"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutSection(text, c.divider, c.keep), c.section) << c.name;
        EXPECT_EQ(text, c.rest) << c.name;
    }
}

TEST(CutSection, SuccessiveCallsReadConsecutiveSections) {
    std::string text = "one[A]two[B]three";
    EXPECT_EQ(CutSection(text, "[A]", false), "one");
    // A missing divider returns empty and leaves the text, so the next call still finds [B].
    EXPECT_EQ(CutSection(text, "[C]", false), "");
    EXPECT_EQ(CutSection(text, "[B]", false), "two");
    EXPECT_EQ(text, "three");
}

// ---- whole-file text ----

class TextFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return FFolder.Path(name); }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        // Binary mode keeps the bytes exactly, CR and NUL included.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        // A file that cannot be read shows as <missing>, so a failed read still gives a string to
        // compare.
        return ReadWholeFile(path).value_or("<missing>");
    }
    std::size_t FilesInDir() const {
        // Counts every entry in the temporary folder; tests use it to show that a save leaves no
        // extra file behind.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(FDir), {}));
    }

    testsupport::TempFolder FFolder{"taggedtext-"};
    // Bound after FFolder is built, since members are initialised in declaration order; the
    // reference stays valid as long as the fixture.
    const std::filesystem::path& FDir = FFolder.Dir();
};

TEST_F(TextFile, LoadTextFileNormalisesLineBreaks) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Loading turns each lone CR, lone LF and CR LF into CR LF, ends a non-empty text with CR LF,
    // and stops at the first NUL; other bytes, a byte-order mark included, are kept.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"lone CR", "a\rb", "a\r\nb\r\n"},
        {"two LFs", "a\n\n", "a\r\n\r\n"},
        {"LF CR is two breaks", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"NUL ends the text", "a\0b"_b, "a\r\n"},
        {"NUL first", "\0ab"_b, ""},
        {"bytes as they are", "\xEF\xBB\xBF\x95\x5C\n"_b, "\xEF\xBB\xBF\x95\x5C\r\n"_b},
    };
    for (const auto& c : cases) {
        WriteBytes(Path("in.txt"), c.bytes);
        EXPECT_EQ(LoadTextFile(Path("in.txt")), c.text) << c.name;
    }
}

TEST_F(TextFile, LoadTextFileFailureText) {
    // A missing file and a directory both give the fixed error text rather than an empty string.
    EXPECT_EQ(LoadTextFile(Path("missing.txt")), "#FileLoadError#");
    EXPECT_EQ(LoadTextFile(FDir.string()), "#FileLoadError#");
    EXPECT_EQ(std::string(FileLoadErrorText).size(), 15u);
}

TEST_F(TextFile, SaveTextFileWritesCrLfLines) {
    // Saving writes each line with CR LF, adds one at the end, and drops everything after a NUL;
    // an empty text saves an empty file.
    EXPECT_TRUE(SaveTextFile(Path("out.txt"), "a\nb"));
    EXPECT_EQ(ReadBytes(Path("out.txt")), "a\r\nb\r\n");
    EXPECT_TRUE(SaveTextFile(Path("out.txt"), ""));
    EXPECT_EQ(ReadBytes(Path("out.txt")), "");
    EXPECT_TRUE(SaveTextFile(Path("out.txt"), "x\0y"_b));
    EXPECT_EQ(ReadBytes(Path("out.txt")), "x\r\n");
    // A missing folder, or a directory where the file should be, makes the save fail.
    EXPECT_FALSE(SaveTextFile(Path("no-such-folder/out.txt"), "a"));
    EXPECT_FALSE(SaveTextFile(FDir.string(), "a"));
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary file is left behind
}

TEST_F(TextFile, FailedSaveLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail part-way, which even a privileged user cannot get past.
    const std::string path = Path("settings.ini");
    WriteBytes(path, "old=1\r\n");
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, going over the limit makes the write return an error instead of ending
    // the process.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 1024 bytes is less than the 4096 the save needs, so the write fails part-way.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveTextFile(path, std::string(4096, 'n'));
    // The limit and the handler are put back before any check, so later writes in this process are
    // not cut short.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(path), "old=1\r\n");
    // The failed save leaves neither a changed file nor a temporary file.
    EXPECT_EQ(FilesInDir(), 1u);
}

// ---- round trips over random input ----

std::string RandomBytes(std::mt19937& rng, std::size_t maxLength, const std::string& alphabet) {
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    // The alphabet must not be empty, or size() - 1 wraps round.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s(length(rng), '\0');
    for (auto& c : s) c = alphabet[pick(rng)];
    return s;
}

// Whole characters: single bytes that matter here and double-byte characters with awkward trail bytes.
std::string RandomChars(std::mt19937& rng, std::size_t maxChars) {
    // Each entry is one whole character, so random strings never split a double-byte pair. Some
    // double-byte entries have trail bytes equal to marker bytes, and the last entry is a single
    // NUL kept by _b.
    static const std::vector<std::string> chars = {
        "a",  "<",  "!",          "-",          ">",          "/",          "\r",
        "\n", "\\", "\x95\x5C"_b, "\x82\xA0"_b, "\x81\x40"_b, "\xE0\x3C"_b, "\x00"_b};
    std::uniform_int_distribution<std::size_t> length(0, maxChars);
    std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += chars[pick(rng)];
    return s;
}

TEST(TaggedRoundTrip, ReadTaggedBlockOfMakeTaggedBlock) {
    std::mt19937 rng(43);
    int checked = 0;
    for (int run = 0; run < 2000; ++run) {
        const std::string name = RandomChars(rng, 3);
        const std::string value = RandomChars(rng, 12);
        const std::string block = MakeTaggedBlock(name, value);
        const std::string closing = "<!--/" + name + "-->";
        // A value that holds its own closing marker is read only up to that marker.
        const std::size_t ownClosing = block.size() - closing.size();
        // A value whose characters form the closing marker ends the block early; such runs are
        // skipped by checking that the first closing marker sits where MakeTaggedBlock put it.
        if (FindAtBoundary(block, 0, closing) != ownClosing) continue;
        ++checked;
        std::string text = "pre" + block + "post";
        // The read gives the value with CR LF pairs trimmed, and removal joins the surrounding
        // text.
        EXPECT_EQ(ReadTaggedBlock(text, name, true), TrimCrLf(value))
            << testing::PrintToString(name) << " " << testing::PrintToString(value);
        EXPECT_EQ(text, "prepost");
    }
    // Most runs must be checked, so the skip cannot quietly empty the test.
    EXPECT_GT(checked, 1800);
}

TEST_F(TextFile, LoadTextFileAfterSaveTextFile) {
    // Any bytes come back with every break as CR LF, one CR LF at the end, and nothing after a NUL;
    // the list's text form follows the same rule.
    std::mt19937 rng(44);
    const std::string bytes = "ab\r\n\r\n\0\x81\x95\x5C\xFF"_b;
    const std::string path = Path("round.txt");
    for (int run = 0; run < 300; ++run) {
        const std::string text = RandomBytes(rng, 40, bytes);
        ASSERT_TRUE(SaveTextFile(path, text));
        TLightStrings lines("=");
        lines.SetText(text);
        const std::string loaded = LoadTextFile(path);
        // A TLightStrings given the same text must return exactly what the load returns.
        EXPECT_EQ(loaded, lines.GetText()) << testing::PrintToString(text);
        // The bytes on disk already equal the normalised text.
        EXPECT_EQ(ReadBytes(path), loaded);
        ASSERT_TRUE(SaveTextFile(path, loaded));
        // A second save and load changes nothing.
        EXPECT_EQ(LoadTextFile(path), loaded);
    }
}

}  // namespace
