// kotobane-rewrite as a script sees it: the bytes it writes, its messages and exit status, and the
// files it leaves behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LinePieceRewrite.h"
#include "rewrite/Rewrite.h"
#include "tests/support/TempFolder.h"
#include "textutil/FileIo.h"
#include "textutil/TextEncoding.h"

using namespace kotobane;

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return FFolder.Path(name); }

    void Save(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Load(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names of the files in the folder, to see that no temporary file is left.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the tool in the folder with the arguments (a shell word list) and standard input from
    // the named file, or empty; in the C locale, whose messages these tests read (the messages of
    // other locales are checked by CliMessagesTest).
    ToolRun Tool(const std::string& args, const std::string& stdinName = "") const {
        const std::string in = stdinName.empty() ? "/dev/null" : Path(stdinName);
        const std::string command = "cd '" + FDir.string() +
                                    "' && env -u LANGUAGE LC_ALL=C '" KOTOBANE_REWRITE_EXE "' " + args +
                                    " < '" + in + "' > '" + Path(".out") + "' 2> '" + Path(".err") + "'";
        const int raw = std::system(command.c_str());
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Load(".out"), Load(".err")};
        fs::remove(Path(".out"));
        fs::remove(Path(".err"));
        return run;
    }

    testsupport::TempFolder FFolder{"kotobane-cli-"};
    const fs::path& FDir = FFolder.Dir();
};

// Shift-JIS text whose trail bytes look like ASCII: "ア" is 83 41, "表" is 95 5C, "ボ" is 83 7B.
const std::string kText = "abc ABC \x83\x41 a\\b \x95\x5C {$Name} \x83\x7B{$x}\r\nlast line without break";
const std::string kPairs = "a=x\r\nB=yy\r\n\\=/\r\n{$name}=\x96\xBC\x91\x4F\r\n=ignored\r\n";

TEST_F(CliTest, WritesTheRewrittenBytesToStandardOutput) {
    Save("in.txt", kText);
    Save("pairs.txt", kPairs);
    const ToolRun run = Tool("-p pairs.txt in.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // "a=x" comes first, so {$Name} is {$Nxme} by the time {$name} is looked for.
    EXPECT_EQ(run.out, "xyyc xyyC \x83\x41 x/yy \x95\x5C {$Nxme} \x83\x7B{$x}\r\nlxst line without yyrexk");
    EXPECT_EQ(run.out, RewriteText(kText, SplitLines(kPairs)));
}

TEST_F(CliTest, ReadsStandardInputAndWritesAnOutputFile) {
    Save("in.txt", kText);
    Save("pairs.txt", kPairs);
    const ToolRun run = Tool("-p pairs.txt -o out.txt", "in.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Load("out.txt"), RewriteText(kText, SplitLines(kPairs)));
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "out.txt", "pairs.txt"}));
}

// Several megabytes go through in pieces; the result is the whole-text rewrite's, byte for byte.
TEST_F(CliTest, LongInputsStreamToTheSameResult) {
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i) text += kText + std::to_string(i) + "\r\n\x83";
    Save("big.txt", text);
    Save("pairs.txt", kPairs + "LINE=\x83\r\n\x83=[lead]\r\n");
    const ToolRun run = Tool("-p pairs.txt big.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == RewriteText(text, SplitLines(Load("pairs.txt"))));
}

// An input past 16 MB with 500 pairs or more goes on two threads, the pair list cut in two: the same
// bytes and counts as on one (-j 1), and the output limit still ends the run with its message.
TEST_F(CliTest, ALargeInputOnTwoThreadsGivesTheResultOfOne) {
    std::string text;
    for (int i = 0; text.size() < 17'000'000; ++i) text += kText + std::to_string(i) + "\r\n\x83";
    Save("big.txt", text);
    std::string pairs = kPairs + "LINE=\x83\r\n\x83=[lead]\r\n0=zero\r\n";
    for (int i = 0; i < 500; ++i) pairs += "{$absent" + std::to_string(i) + "}=x\r\n";
    Save("pairs.txt", pairs + "1=one\r\n");
    const ToolRun two = Tool("--count -p pairs.txt big.txt");
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(two.out == RewriteText(text, SplitLines(Load("pairs.txt"))));
    const ToolRun one = Tool("-j 1 --count -p pairs.txt big.txt");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(one.out == two.out);
    EXPECT_EQ(two.err, one.err);
    EXPECT_NE(two.err.find("big.txt: pair 8 '0': "), std::string::npos) << two.err;
    const ToolRun limited = Tool("--max-output 1M -p pairs.txt -o out.txt big.txt");
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("would pass 1048576 bytes (--max-output); nothing was written"),
              std::string::npos)
        << limited.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.txt", "pairs.txt"}));
}

// The --count lines the tool writes for the pair lines and counts (targets as they are, short ones).
std::string CountLines(const std::string& name, const std::vector<std::string>& lines,
                       const std::vector<std::size_t>& counts, TextEncoding encoding) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += name + ": pair " + std::to_string(i + 1) + " '" +
               lines[i].substr(0, PairTargetLength(lines[i], encoding)) + "': " + std::to_string(counts[i]) +
               "\n";
    return out;
}

// A long list (kLinePiecesFrom targets or more) runs line by line, in pieces on several threads or on one (-j
// 1): the bytes and counts of the whole-text rewrite, from a file and from a pipe, into a file and in place,
// in both encodings (a UTF-8 text with its byte order mark), with a line longer than a piece and, in
// CP932, a line feed that is the trail byte of a lead byte.
TEST_F(CliTest, LongListsRunLineByLineWithTheResultOfTheWholeText) {
    struct Encoded {
        TextEncoding encoding;
        std::string bom, name, pairFile;
        std::vector<std::string> lines;
        std::string kana, lead;  // a double-byte letter; a lead byte before a line feed
    };
    const Encoded encodings[] = {
        {TextEncoding::Cp932, "", "\x96\xBC", "", {}, "\x82\x60", "\x83"},
        {TextEncoding::Utf8, "\xEF\xBB\xBF", "\xE5\x90\x8D", "\xEF\xBB\xBF", {}, "\xEF\xBC\xA1", "\xE3\x81"},
    };
    for (Encoded e : encodings) {
        e.lines = {"a=x", "B=yy", "\\=/", "{$name}=" + e.name, e.kana + "=" + e.kana + e.kana, "q="};
        for (std::size_t i = 0; i < kLinePiecesFrom; ++i)
            e.lines.push_back("{$t" + std::to_string(i) + "}=v" + std::to_string(i));
        std::string pairs = e.pairFile;
        for (const std::string& line : e.lines) pairs += line + "\r\n";
        Save("pairs.txt", pairs);
        std::string text;
        for (int i = 0; text.size() < 2'300'000; ++i) {
            text += "abc {$T" + std::to_string(i % 90) + "} B\\q " + e.kana + "{$NAME}" + e.lead + "\n";
            if (i == 10'000) text += std::string(1'100'000, 'a') + "\r\n";  // past two pieces
            if (i % 7 == 0) text += "\r\n";
        }
        text += "no line feed at the end {$t1}";
        Save("big.txt", e.bom + text);
        std::vector<std::size_t> counts;
        const std::string expected = e.bom + RewriteText(text, e.lines, &counts, e.encoding);
        for (const char* args : {"--count -p pairs.txt big.txt", "-j 1 --count -p pairs.txt big.txt",
                                 "--count -p pairs.txt", "-j 1 --count -p pairs.txt -o out.txt"}) {
            const bool pipe = std::string(args).find("big.txt") == std::string::npos;
            const ToolRun run = Tool(args, pipe ? "big.txt" : "");
            EXPECT_EQ(run.status, 0) << args << run.err;
            const std::string out =
                std::string(args).find("-o out.txt") != std::string::npos ? Load("out.txt") : run.out;
            EXPECT_TRUE(out == expected) << args << " " << EncodingName(e.encoding);
            EXPECT_EQ(run.err, CountLines(pipe ? "(stdin)" : "big.txt", e.lines, counts, e.encoding)) << args;
        }
        // In place: one file (its pieces on several threads) and two files (a thread each).
        Save("copy.txt", e.bom + text);
        const ToolRun dry = Tool("--dry-run -p pairs.txt -i big.txt");
        std::size_t total = 0;
        std::string perPair;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            total += counts[i];
            if (counts[i])
                perPair += "  pair " + std::to_string(i + 1) + " '" +
                           e.lines[i].substr(0, PairTargetLength(e.lines[i], e.encoding)) +
                           "': " + std::to_string(counts[i]) + "\n";
        }
        EXPECT_EQ(dry.out,
                  "big.txt: would be rewritten, " + std::to_string(total) + " replacements\n" + perPair);
        EXPECT_EQ(Tool("-p pairs.txt -i big.txt").status, 0);
        EXPECT_TRUE(Load("big.txt") == expected);
        Save("big.txt", e.bom + text);
        const ToolRun two = Tool("--count -p pairs.txt -i big.txt copy.txt");
        EXPECT_EQ(two.status, 0) << two.err;
        EXPECT_TRUE(Load("big.txt") == expected && Load("copy.txt") == expected);
        EXPECT_EQ(two.err, CountLines("big.txt", e.lines, counts, e.encoding) +
                               CountLines("copy.txt", e.lines, counts, e.encoding));
        for (const char* name : {"big.txt", "copy.txt", "out.txt"}) fs::remove(Path(name));
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"pairs.txt"}));
}

// A short list that can run line by line goes, over a file of several pieces, in pieces on two
// threads: the bytes and counts of one thread (-j 1), into a file and in place, with a line longer
// than two pieces; a pipe keeps the one stream, with the same result.
TEST_F(CliTest, AShortListOnALargeInputGivesOnTwoThreadsTheResultOfOne) {
    const std::vector<std::string> lines = {
        "a=x", "B=yy", "\\=/", "{$name}=\x96\xBC\x91\x4F", "bb=c", "\x82\x60=\x82\x60\x82\x60", "q="};
    std::string pairs;
    for (const std::string& line : lines) pairs += line + "\r\n";
    Save("pairs.txt", pairs);
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i) {
        text += kText + std::to_string(i) + " b\x82\x60q\n";
        if (i == 20'000) text += std::string(1'100'000, 'b') + "\r\n";
    }
    Save("big.txt", text);
    std::vector<std::size_t> counts;
    const std::string expected = RewriteText(text, lines, &counts);
    const std::string countLines = CountLines("big.txt", lines, counts, TextEncoding::Cp932);
    const ToolRun one = Tool("-j 1 --count -p pairs.txt big.txt");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(one.out == expected);
    EXPECT_EQ(one.err, countLines);
    for (const char* args : {"-j 2 --count -p pairs.txt big.txt",
                             "-j 2 --count -p pairs.txt -o out.txt big.txt", "-j 2 --count -p pairs.txt"}) {
        const bool pipe = std::string(args).find("big.txt") == std::string::npos;
        const ToolRun two = Tool(args, pipe ? "big.txt" : "");
        EXPECT_EQ(two.status, 0) << args << two.err;
        const bool toFile = std::string(args).find("-o out.txt") != std::string::npos;
        EXPECT_TRUE((toFile ? Load("out.txt") : two.out) == one.out) << args;
        EXPECT_EQ(two.err, pipe ? CountLines("(stdin)", lines, counts, TextEncoding::Cp932) : countLines)
            << args;
    }
    const ToolRun inPlace = Tool("-j 2 --count -p pairs.txt -i big.txt");
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(Load("big.txt") == one.out);
    EXPECT_EQ(inPlace.err, countLines);
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.txt", "out.txt", "pairs.txt"}));
}

// Pairs that would double a text without end keep the stream, which settles a little at a time: the
// output limit ends the run, with no piece's result built whole.
TEST_F(CliTest, ALongListThatCouldGrowWithoutEndStopsAtTheOutputLimit) {
    std::string pairs;
    for (std::size_t i = 0; i < std::max<std::size_t>(kLinePiecesFrom, 100); ++i) pairs += "a=aa\r\n";
    Save("pairs.txt", pairs);
    Save("in.txt", "a\n");
    const ToolRun run = Tool("-p pairs.txt --max-output 1M -o out.txt in.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would pass 1048576 bytes (--max-output); nothing was written"), std::string::npos)
        << run.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "pairs.txt"}));
}

TEST_F(CliTest, RewritesFilesInPlaceAndLeavesUnchangedOnesAlone) {
    Save("a.txt", kText);
    Save("same.txt", "nothing to change here\r\n");
    Save("pairs.txt", "zz=q\r\n{$x}=X\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(Path("same.txt").c_str(), &before), 0);
    const ToolRun run = Tool("-p pairs.txt --count -i a.txt same.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Load("a.txt"), RewriteText(kText, {"zz=q", "{$x}=X"}));
    EXPECT_EQ(run.err,
              "a.txt: pair 1 'zz': 0\na.txt: pair 2 '{$x}': 1\nsame.txt: pair 1 'zz': 0\nsame.txt: pair 2 "
              "'{$x}': 0\n");
    struct stat after {};
    ASSERT_EQ(::stat(Path("same.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.txt", "pairs.txt", "same.txt"}));
}

TEST_F(CliTest, AReplacementThatGivesBackTheSameBytesLeavesTheFileAlone) {
    Save("a.txt", "abc\r\n");
    Save("pairs.txt", "b=B\r\nB=b\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &before), 0);
    EXPECT_EQ(Tool("-p pairs.txt -i a.txt").status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(Load("a.txt"), "abc\r\n");
}

TEST_F(CliTest, InPlaceKeepsThePermissions) {
    Save("a.txt", "abc\r\n");
    Save("pairs.txt", "b=B\r\n");
    ASSERT_EQ(::chmod(Path("a.txt").c_str(), 0640), 0);
    EXPECT_EQ(Tool("-p pairs.txt -i a.txt").status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Load("a.txt"), "aBc\r\n");
}

TEST_F(CliTest, ListsTagsIntoThePairList) {
    Save("in.txt", "{$title} {$Name}\r\n{$} {$TITLE} {$a\r\nb} {$end");
    Save("pairs.txt", "keep=1\r\n{$name}=old\r\n");
    const ToolRun run = Tool("--tags -p pairs.txt in.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "keep=1\r\n{$Name}= \r\n{$TITLE}= \r\n{$end}= \r\n");
}

TEST_F(CliTest, MissingFilesAreReportedWithStatusOne) {
    Save("pairs.txt", kPairs);
    ToolRun run = Tool("-p pairs.txt nowhere.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kotobane-rewrite: cannot read input 'nowhere.txt': No such file or directory\n");
    EXPECT_EQ(run.out, "");

    Save("in.txt", kText);
    run = Tool("-p missing.txt in.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kotobane-rewrite: cannot read pair file 'missing.txt': No such file or directory\n");

    // One of several files failing while the others are rewritten has a status of its own.
    run = Tool("-p pairs.txt -i nowhere.txt in.txt");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "kotobane-rewrite: cannot read input 'nowhere.txt': No such file or directory\n");
    EXPECT_EQ(Load("in.txt"), RewriteText(kText, SplitLines(kPairs)));  // the other file was still done
}

TEST_F(CliTest, UnwritableOutputIsReportedAndTouchesNothing) {
    Save("in.txt", kText);
    Save("pairs.txt", kPairs);
    ToolRun run = Tool("-p pairs.txt -o no/such/dir/out.txt in.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "kotobane-rewrite: cannot write output 'no/such/dir/out.txt': No such file or directory\n");

    fs::create_directory(Path("dir"));
    run = Tool("-p pairs.txt -o dir in.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kotobane-rewrite: cannot write output 'dir': Is a directory\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"dir", "in.txt", "pairs.txt"}));
}

// A failed run leaves an existing output file as it was, and no temporary file beside it.
TEST_F(CliTest, AFailedRunLeavesTheOldOutputIntact) {
    Save("pairs.txt", kPairs);
    Save("out.txt", "old result\r\n");
    fs::create_directory(Path("indir"));
    const ToolRun run = Tool("-p pairs.txt -o out.txt indir");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kotobane-rewrite: cannot read input 'indir': Is a directory\n");
    EXPECT_EQ(Load("out.txt"), "old result\r\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"indir", "out.txt", "pairs.txt"}));
}

TEST_F(CliTest, UsageErrorsHaveStatusTwo) {
    Save("pairs.txt", kPairs);
    for (const char* args : {"", "-p", "-p pairs.txt --bogus", "-p pairs.txt -i -o x a.txt",
                             "-p pairs.txt -i", "-p pairs.txt a b"}) {
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("Try 'kotobane-rewrite --help'."), std::string::npos) << args;
    }
    EXPECT_EQ(Tool("--help").status, 0);
}

}  // namespace
