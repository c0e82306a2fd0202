// kotobane-rewrite's report as a build pipeline reads it: the JSON parsed by python3's json module and
// flattened to lines, the rewrite's output unchanged by it, and the statuses of --strict.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The report flattened: one line per file, pair, tag and interaction, texts as Python's ascii() shows
// them (so the test reads code points, not bytes).
constexpr const char* kFlatten = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding='utf-8'))
for f in d['files']:
    print('file', ascii(f['file']))
    for p in f['pairs']:
        print('pair', p['row'], ascii(p['target']), ascii(p['replacement']), p['count'], p['refused'])
    for t in f['leftover_tags']:
        print('tag', ascii(t['tag']), t['line'])
    for x in f['interactions']:
        print('interaction', x['kind'], x['rows'], x['joined'], len(x['explanation']) > 0)
)";

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FTemp = std::make_unique<testsupport::TempFolder>("kotobane-report-");
        FDir = FTemp->Dir();
        Save("flatten.py", kFlatten);
    }
    void TearDown() override { FTemp.reset(); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    void Save(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Load(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ToolRun Run(const std::string& command) const {
        const std::string line = "cd '" + FDir.string() + "' && " + command + " > '" + Path(".out") +
                                 "' 2> '" + Path(".err") + "'";
        const int raw = std::system(line.c_str());
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Load(".out"), Load(".err")};
        fs::remove(Path(".out"));
        fs::remove(Path(".err"));
        return run;
    }
    ToolRun Tool(const std::string& args, const std::string& locale = "C") const {
        return Run("env -u LANGUAGE LC_ALL=" + locale + " '" KOTOBANE_REWRITE_EXE "' " + args +
                   " < /dev/null");
    }
    // The JSON of a file flattened to lines; a parse error fails the test.
    std::string Flat(const std::string& jsonFile) const {
        const ToolRun run = Run("python3 flatten.py '" + jsonFile + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    std::unique_ptr<testsupport::TempFolder> FTemp;
    fs::path FDir;
};

// "表" is 95 5C: its trail byte is a backslash; "ア" is 83 41, whose trail byte is "A".
const std::string kText = "{$a}\r\n{$c} \x95\x5C \\\rx\n{$D}\x83\x41";
const std::string kPairs = "{$a}=x{$b}\r\n{$b}=\x95\x5C\r\nzz=w\r\n\\=/\r\na=\"q\"\r\n\r\n\x80\xFF=\t\r\n";

TEST_F(ReportTest, ReportsEveryPairTagAndInteraction) {
    if (std::system("python3 -c 'import json' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    Save("in.txt", kText);
    Save("pairs.txt", kPairs);
    const ToolRun plain = Tool("-p pairs.txt in.txt");
    ASSERT_EQ(plain.status, 0);
    // The same bytes whatever the locale: the report is UTF-8 JSON.
    ASSERT_EQ(Tool("-p pairs.txt --report-file report-ja.json in.txt", "ja_JP.UTF-8").status, 0);
    {
        const ToolRun run = Tool("-p pairs.txt --report-file report.json in.txt");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, plain.out);  // the report never changes the result
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Load("report-ja.json"), Load("report.json"));
        EXPECT_EQ(Flat("report.json"),
                  "file 'in.txt'\n"
                  "pair 1 '{$a}' 'x{$b}' 1 0\n"
                  "pair 2 '{$b}' '\\u8868' 1 0\n"
                  "pair 3 'zz' 'w' 0 0\n"
                  "pair 4 '\\\\' '/' 1 2\n"
                  "pair 5 'a' '\"q\"' 0 1\n"
                  "pair 6 '' '' 0 0\n"
                  "pair 7 '\\U000f0080\\U000f00ff' '\\t' 0 0\n"
                  "tag '{$c}' 2\n"
                  "tag '{$D}' 4\n"
                  "interaction creates [1, 2] False True\n"
                  "interaction contains [1, 5] False True\n");
    }
}

TEST_F(ReportTest, ReportOnStandardErrorPerFile) {
    if (std::system("python3 -c 'import json' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    Save("a.txt", "A{$x}");
    Save("b.txt", "b");
    Save("pairs.txt", "a=1\r\n");
    const ToolRun run = Tool("-p pairs.txt --report -i a.txt b.txt");
    EXPECT_EQ(run.status, 0);
    Save("err.json", run.err);
    EXPECT_EQ(Flat("err.json"),
              "file 'a.txt'\npair 1 'a' '1' 1 0\ntag '{$x}' 1\n"
              "file 'b.txt'\npair 1 'a' '1' 0 0\n");
    EXPECT_EQ(Load("a.txt"), "1{$x}");
}

// The files of -i in the order given, whatever the threads finish first: the first file is the
// longest, so that the second one is usually done before it. --dry-run reports what would be done.
TEST_F(ReportTest, ReportOfManyFilesInTheirOrder) {
    if (std::system("python3 -c 'import json' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "a b\r\n";
    Save("pairs.txt", "a=1\r\n{$y}=2\r\n");
    for (const char* dryRun : {"", "--dry-run -q "}) {
        SCOPED_TRACE(dryRun);
        Save("b.txt", big);
        Save("a.txt", "{$y}");
        Save("c.txt", "A");
        const ToolRun run =
            Tool("-p pairs.txt --report -j 2 " + std::string(dryRun) + "-i b.txt a.txt c.txt");
        EXPECT_EQ(run.status, 0);
        Save("err.json", run.err);
        EXPECT_EQ(Flat("err.json"),
                  "file 'b.txt'\npair 1 'a' '1' 100000 0\npair 2 '{$y}' '2' 0 0\n"
                  "file 'a.txt'\npair 1 'a' '1' 0 0\npair 2 '{$y}' '2' 1 0\n"
                  "file 'c.txt'\npair 1 'a' '1' 1 0\npair 2 '{$y}' '2' 0 0\n");
        EXPECT_EQ(Load("c.txt"), *dryRun ? "A" : "1");
    }
}

TEST_F(ReportTest, StrictStatuses) {
    struct Case {
        const char* name;
        std::string text;
        std::string pairs;
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"every pair hits, no tag left", "{$a} b", "{$a}=1\r\nB=2\r\n", "--strict in.txt", 0},
        {"a tag left", "{$a} {$b}", "{$a}=1\r\n", "--strict in.txt", 4},
        {"a pair without a hit", "{$a}", "{$a}=1\r\nzz=2\r\n", "--strict in.txt", 4},
        {"a line without a target is no pair", "{$a}", "{$a}=1\r\n\r\n=x\r\n", "--strict in.txt", 0},
        {"without --strict the same run is a success", "{$a} {$b}", "zz=1\r\n", "--report-file r.json in.txt",
         0},
        {"a failed run keeps its status", "x", "zz=1\r\n", "--strict missing.txt", 1},
        {"a file of -i that fails keeps its status", "x", "zz=1\r\n", "--strict -i missing.txt", 1},
        {"some files of -i failing keep theirs", "x", "zz=1\r\n", "--strict -i in.txt missing.txt", 3},
        {"-i finds a tag left", "{$a} {$b}", "{$a}=1\r\n", "--strict -i in.txt", 4},
        {"--dry-run finds what the rewrite would leave", "{$a} {$b}", "{$a}=1\r\n",
         "--strict --dry-run -q -i in.txt", 4},
        {"a binary file has no report", std::string("{$a}\0", 5), "zz=1\r\n", "--strict -i in.txt", 0},
        {"with the tag listing it is a usage error", "x", "a=b\r\n", "--strict --tags in.txt", 2},
        {"a report file that cannot be written", "a", "a=b\r\n", "--report-file no/such/r.json in.txt", 1},
        {"--report-file without a file", "a", "a=b\r\n", "in.txt --report-file", 2},
    };
    for (const Case& c : cases) {
        Save("in.txt", c.text);
        Save("pairs.txt", c.pairs);
        const ToolRun run = Tool("-p pairs.txt " + c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    }
    // The output is written as usual when --strict fails the run.
    Save("in.txt", "{$a} {$b}");
    Save("pairs.txt", "{$a}=1\r\n");
    EXPECT_EQ(Tool("-p pairs.txt --strict -o out.txt in.txt").status, 4);
    EXPECT_EQ(Load("out.txt"), "1 {$b}");
}

}  // namespace
