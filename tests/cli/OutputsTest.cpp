// kotobane-rewrite's outputs: what it does with each kind of target, signals in the middle of a write,
// the output limit, pair files in a Unicode form, long targets in messages and the memory a long
// pair costs.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/fault/FaultFs.h"
#include "tests/support/Printing.h"
#include "textutil/FileIo.h"

using namespace kotobane;

extern char** environ;

namespace {

const std::string kText = "abc ABC\r\n";
const std::string kRewritten = "xyz xyz\r\n";
const std::string kPairs = "abc=xyz\r\n";

struct ToolRun {
    int status;
    std::string err;
};

// Runs a shell command in the folder, with "$TOOL" standing for the tool; standard error is caught. The
// command runs in the C locale, whose messages these tests read.
ToolRun Shell(const fault::Folder& folder, const std::string& command) {
    const std::string err = folder.Path(".err");
    const std::string line = "cd '" + folder.Path() +
                             "' && TOOL='" KOTOBANE_REWRITE_EXE
                             "' && export LC_ALL=C && unset LANGUAGE && (" +
                             command + ") < /dev/null 2> '" + err + "'";
    const int raw = std::system(line.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(err).value_or("")};
    std::filesystem::remove(err);
    return run;
}

// The names of the folder that look like our temporary files.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : fault::Names(dir))
        if (name.rfind(".kotobane-", 0) == 0) found.push_back(name);
    return found;
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        fault::Put(FFolder.Path("pairs.txt"), kPairs);
        fault::Put(FFolder.Path("in.txt"), kText);
        fault::Put(FFolder.Path("expected.txt"), kRewritten);
    }
    fault::Folder FFolder;
};

// --- target kinds ---

struct TargetCase {
    const char* name;
    const char* setup;    // shell commands run first
    const char* command;  // the run; "$TOOL" is the tool
    int status;
    const char* check;  // a shell test that holds afterwards
    const char* message = "";
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name << ": after " << testsupport::Escaped(c.setup) << " the run "
         << testsupport::Escaped(c.command) << " ends with " << c.status << ", then "
         << testsupport::Escaped(c.check) << ", message " << testsupport::Escaped(c.message);
}

const TargetCase kTargets[] = {
    {"StandardOutputAppendedAsTheShellAsked", "printf 'old\\r\\n' > log.txt",
     "$TOOL -p pairs.txt -o /dev/stdout in.txt >> log.txt", 0,
     "printf 'old\\r\\nxyz xyz\\r\\n' | cmp -s - log.txt"},
    {"StandardOutputThroughAPipe", "", "$TOOL -p pairs.txt -o /dev/stdout in.txt | cat > got.txt", 0,
     "cmp -s got.txt expected.txt"},
    {"DashIsStandardOutput", "", "$TOOL -p pairs.txt -o - in.txt > got.txt", 0,
     "cmp -s got.txt expected.txt"},
    {"CharacterDeviceStaysADevice", "mknod dev c 1 3", "$TOOL -p pairs.txt -o dev in.txt", 0, "test -c dev"},
    {"NamedPipeFeedsItsReader", "mkfifo fifo", "cat fifo > got.txt & $TOOL -p pairs.txt -o fifo in.txt; wait",
     0, "test -p fifo && cmp -s got.txt expected.txt"},
    {"DanglingLinkGetsItsFile", "ln -s made.txt link", "$TOOL -p pairs.txt -o link in.txt", 0,
     "test -L link && cmp -s made.txt expected.txt"},
    {"LinkToAFileKeepsTheLink", "cp in.txt file.txt && ln -s file.txt link", "$TOOL -p pairs.txt -i link", 0,
     "test -L link && cmp -s file.txt expected.txt"},
    {"InPlaceRefusesANamedPipe", "mkfifo fifo", "$TOOL -p pairs.txt -i fifo", 1, "test -p fifo",
     "cannot rewrite in place 'fifo': not a regular file"},
    {"InPlaceRefusesADevice", "mknod dev c 1 3", "$TOOL -p pairs.txt -i dev", 1, "test -c dev",
     "cannot rewrite in place 'dev': not a regular file"},
    {"EmptyOutputNameIsRefused", "", "$TOOL -p pairs.txt -o '' in.txt > got.txt", 2, "test ! -s got.txt",
     "-o needs a file name"},
    {"FullStandardOutputNamesItsReason", "", "$TOOL -p pairs.txt in.txt > /dev/full", 1, "true",
     "cannot write output 'standard output': No space left on device"},
    {"FullStandardOutputOfTheTagList", "printf '{$t}' > tags.txt", "$TOOL --tags tags.txt > /dev/full", 1,
     "true", "cannot write 'standard output': No space left on device"},
    {"InPlaceKeepsOwnerGroupAndSetUserId",
     "cp in.txt tool.txt && chown 12345:23456 tool.txt && chmod 4755 tool.txt",
     "$TOOL -p pairs.txt -i tool.txt", 0,
     "test \"$(stat -c %u:%g:%a tool.txt)\" = 12345:23456:4755 && cmp -s tool.txt expected.txt"},
    {"InPlaceGivesANewInodeAndOtherLinksKeepTheOldText", "cp in.txt a.txt && ln a.txt b.txt",
     "$TOOL -p pairs.txt -i a.txt", 0, "cmp -s a.txt expected.txt && cmp -s b.txt in.txt"},
    {"LongestNameIsWritten", "", "$TOOL -p pairs.txt -o $(printf 'n%.0s' $(seq 255)) in.txt", 0,
     "cmp -s $(printf 'n%.0s' $(seq 255)) expected.txt"},
};

class OutputTargets : public Outputs, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(OutputTargets, WritesByWhatThePathNames) {
    const TargetCase& c = GetParam();
    if (*c.setup) {
        const ToolRun setup = Shell(FFolder, c.setup);
        if (setup.status != 0) GTEST_SKIP() << c.setup << ": " << setup.err;
    }
    const ToolRun run = Shell(FFolder, c.command);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Shell(FFolder, c.check).status, 0) << c.check;
    EXPECT_EQ(Temporaries(FFolder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputTargets, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// --- signals in the middle of a write ---

// Starts the tool with the arguments, its signals at their defaults and its output thrown away.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string exe = KOTOBANE_REWRITE_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &files, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    return pid;
}

class Signals : public Outputs, public ::testing::WithParamInterface<int> {};

// The tool reads a slow pipe and has written part of its output when the signal comes: the old
// output file stays, and no temporary file is left (after SIGKILL, until the next run in the folder).
TEST_P(Signals, LeaveTheOldOutputAndNoTemporaryFile) {
    const int sig = GetParam();
    const std::string fifo = FFolder.Path("slow.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fault::Put(FFolder.Path("out.txt"), "old output\r\n");
    const pid_t tool = Start({"-p", FFolder.Path("pairs.txt"), "-o", FFolder.Path("out.txt"), fifo});
    ASSERT_GT(tool, 0);
    const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feed, 0);
    std::string piece;
    while (piece.size() < 256 * 1024) piece += kText;
    ASSERT_EQ(::write(feed, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));

    // Wait (without a time limit of its own) until the temporary file holds part of the output.
    std::string temp;
    for (int i = 0; i < 3000 && temp.empty(); ++i) {
        for (const std::string& name : Temporaries(FFolder.Path())) {
            struct stat st {};
            if (::stat(FFolder.Path(name).c_str(), &st) == 0 && st.st_size > 0) temp = name;
        }
        if (temp.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(temp.empty()) << "the tool never started its output";

    ASSERT_EQ(::kill(tool, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    ::close(feed);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(ReadWholeFile(FFolder.Path("out.txt")), "old output\r\n");
    if (sig == SIGKILL) {
        EXPECT_EQ(Temporaries(FFolder.Path()), std::vector<std::string>{temp});
        const ToolRun next = Shell(FFolder, "$TOOL -p pairs.txt -o other.txt in.txt");
        EXPECT_EQ(next.status, 0) << next.err;
    }
    EXPECT_EQ(Temporaries(FFolder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --- the output limit ---

// 40 pairs a=aa would turn one byte into a terabyte.
std::string Doublings(int n) {
    std::string pairs;
    for (int i = 0; i < n; ++i) pairs += "a=aa\r\n";
    return pairs;
}

struct LimitCase {
    const char* name;
    const char* command;
    int status;
    const char* check;
    const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name << ": " << testsupport::Escaped(c.command) << " ends with " << c.status << ", then "
         << testsupport::Escaped(c.check) << ", message " << testsupport::Escaped(c.message);
}

const LimitCase kLimits[] = {
    {"OutputFileStaysAsItWas", "$TOOL -p doubling.txt --max-output 1M -o out.txt a.txt", 1,
     "test \"$(cat out.txt)\" = old", "would pass 1048576 bytes (--max-output); nothing was written"},
    {"InPlaceFileStaysAsItWas", "$TOOL -p doubling.txt --max-output 64K -i a.txt", 1,
     "test \"$(cat a.txt)\" = a", "would pass 65536 bytes (--max-output); nothing was written"},
    {"StandardOutputHadTheBytesBeforeTheLimit", "$TOOL -p doubling.txt --max-output 1M a.txt > got.txt", 1,
     "test $(stat -c %s got.txt) -le 1048576", "bytes were written to 'standard output'"},
    {"AnOutputWithinTheLimitIsWritten", "$TOOL -p ten.txt --max-output 1K -o out.txt a.txt", 0,
     "test $(stat -c %s out.txt) -eq 1024", ""},
};

class OutputLimits : public Outputs, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OutputLimits, EndTheRunWithAMessage) {
    fault::Put(FFolder.Path("doubling.txt"), Doublings(40));
    fault::Put(FFolder.Path("ten.txt"), Doublings(10));
    fault::Put(FFolder.Path("a.txt"), "a");
    fault::Put(FFolder.Path("out.txt"), "old");
    const ToolRun run = Shell(FFolder, GetParam().command);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(Shell(FFolder, GetParam().check).status, 0) << GetParam().check;
    EXPECT_EQ(Temporaries(FFolder.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputLimits, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outputs, AMalformedLimitIsAUsageError) {
    for (const char* limit : {"", "x", "1Q", "1KB", "-1", "99999999999999999999", "99999999999T"}) {
        const ToolRun run =
            Shell(FFolder, std::string("$TOOL -p pairs.txt --max-output '") + limit + "' in.txt");
        EXPECT_EQ(run.status, 2) << limit;
        EXPECT_NE(run.err.find("--max-output"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Shell(FFolder, "$TOOL -p pairs.txt --max-output").status, 2);
}

// --- pair files in a Unicode form ---

struct PairEncoding {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const PairEncoding& c, std::ostream* out) {
    *out << c.name << ": pair file " << testsupport::Escaped(c.bytes) << ", message "
         << testsupport::Escaped(c.message);
}

// (A pair file in UTF-8 is taken and converted to each text's encoding: CliEncodingTest.)
const PairEncoding kEncodings[] = {
    {"Utf16LittleEndianWithMark",
     std::string("\xFF\xFE"
                 "a\0=\0b\0",
                 8),
     "it is UTF-16"},
    {"Utf16BigEndianWithMark", std::string("\xFE\xFF\0a\0=\0b", 8), "it is UTF-16"},
    {"Utf16LittleEndianWithoutMark", std::string("a\0b\0=\0c\0", 8), "it looks like UTF-16"},
    {"Utf16BigEndianWithoutMark", std::string("\0a\0b\0=\0c", 8), "it looks like UTF-16"},
};

class PairEncodings : public Outputs, public ::testing::WithParamInterface<PairEncoding> {};

TEST_P(PairEncodings, AreRefusedWithTheReason) {
    fault::Put(FFolder.Path("unicode.txt"), GetParam().bytes);
    for (const char* command : {"$TOOL -p unicode.txt -i in.txt", "$TOOL --tags -p unicode.txt in.txt"}) {
        const ToolRun run = Shell(FFolder, command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find("cannot use pair file 'unicode.txt': " + std::string(GetParam().message)),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadWholeFile(FFolder.Path("in.txt")), kText);
}

INSTANTIATE_TEST_SUITE_P(Forms, PairEncodings, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- long targets ---

TEST_F(Outputs, CountsShowALongTargetByItsStart) {
    // 39 bytes and then "ア" (83 41): the start stops before the double-byte character.
    const std::string start = std::string(39, 'q') + "\x83\x41";
    fault::Put(FFolder.Path("long.txt"), start + std::string(1 << 20, 'q') + "=x\r\nabc=xyz\r\n");
    const ToolRun run = Shell(FFolder, "$TOOL -p long.txt --count in.txt > /dev/null");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "in.txt: pair 1 '" + std::string(39, 'q') + "... (" + std::to_string((1 << 20) + 41) +
                           " bytes)': 0\nin.txt: pair 2 'abc': 2\n");
}

// --- folders that take no file ---

TEST_F(Outputs, InPlaceInAFolderThatTakesNoFileNamesTheFolder) {
    const std::string dir = FFolder.Path("locked");
    std::filesystem::create_directory(dir);
    fault::Put(dir + "/text.txt", kText);
    if (const std::string why = FFolder.MakeReadOnly(dir); !why.empty()) GTEST_SKIP() << why;
    const ToolRun run = Shell(FFolder, "$TOOL -p pairs.txt -i locked/text.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write 'locked/text.txt': "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(no file can be made in the folder '" + std::filesystem::canonical(dir).string() +
                           "')"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(dir + "/text.txt"), kText);
}

// --- memory of a long pair ---

#if defined(__SANITIZE_ADDRESS__)
#define KOTOBANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOTOBANE_ASAN 1
#endif
#endif

// A single-line pair file of 20 MB ran out of 200 MB of address space when each target byte cost
// about 24 bytes; a pair list now costs about twice its size.
// (The output file is the rewrite of in.txt by the pair abc=xyz of the fixture: this long pair file
// has no such pair, so it is in.txt as it was.)
TEST_F(Outputs, ALongPairFitsInAFewTimesItsSize) {
#ifdef KOTOBANE_ASAN
    GTEST_SKIP() << "the address space of a sanitised program is no measure";
#else
    fault::Put(FFolder.Path("big.txt"), std::string(20 << 20, 'q') + "=x");
    const ToolRun run = Shell(FFolder, "ulimit -v 204800 && $TOOL -p big.txt -o out.txt in.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(FFolder.Path("out.txt")), kText);

    // One that does not fit ends the run with a message, not a crash.
    fault::Put(FFolder.Path("big.txt"), std::string(60 << 20, 'q') + "=x");
    const ToolRun over = Shell(FFolder, "ulimit -v 102400 && $TOOL -p big.txt -o out.txt in.txt");
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "kotobane-rewrite: out of memory\n");
    EXPECT_EQ(ReadWholeFile(FFolder.Path("out.txt")), kText);
    EXPECT_EQ(Temporaries(FFolder.Path()), std::vector<std::string>{});
#endif
}

}  // namespace
