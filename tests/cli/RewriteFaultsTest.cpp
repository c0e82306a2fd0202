/*
 * Runs the built rewrite tool as a child process against files it cannot write and checks how it
 * fails: a folder without write rights, a file system filled to the last block, and a folder that
 * does not exist. Each test runs once per Mode, the parameter that supplies the argument list for
 * in-place (-i) or output-file (-o) writing. The fixture's SetUp puts the pair list and an input
 * text into a fresh folder before each test. Tool then runs the command in that folder and keeps
 * only its standard error. After the run the tests check the exit status, the quoted reason, that
 * the target keeps its old bytes, and that the folder holds nothing new.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "tests/fault/FaultFs.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

// Every target starts as this text; kPairs rewrites its "abc", so any write that got through would
// show as changed bytes.
const std::string kOld = "keep me: abc\r\n";
const std::string kPairs = "abc=xyz\r\n";

struct ToolRun {
    int status;
    std::string err;
};

// Runs the tool in the folder with the arguments (a shell word list), in the C locale whose messages
// these tests read.
ToolRun Tool(const fault::Folder& folder, const std::string& args) {
    const std::string err = folder.Path(".err");
    // The command changes into the folder so that "pairs.txt" and "in.txt" in the mode arguments
    // resolve there. Unsetting LANGUAGE and setting LC_ALL=C makes the tool's reasons read like
    // std::strerror in this test process, which starts in the C locale.
    const std::string command = "cd '" + folder.Path() +
                                "' && env -u LANGUAGE LC_ALL=C '" KOTOBANE_REWRITE_EXE "' " + args +
                                " < /dev/null > /dev/null 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    // A run ended by a signal gives status -1, which never matches the expected 1; an unreadable
    // error file counts as empty text.
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(err).value_or("")};
    std::filesystem::remove(err);
    return run;
}

// The tool rewrites the file in place (-i) and into another file over an old one (-o).
struct Mode {
    const char* name;
    std::string (*args)(const std::string& file);
};

// Lets gtest print a parameter as its name and its arguments, with FILE standing for the path.
void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name << ": " << mode.args("FILE");
}

// In OutputFile mode the tool reads in.txt and writes over the given file, which each test that
// checks its bytes has made beforehand.
const Mode kModes[] = {
    {"InPlace", [](const std::string& file) { return "-p pairs.txt -i '" + file + "'"; }},
    {"OutputFile", [](const std::string& file) { return "-p pairs.txt -o '" + file + "' in.txt"; }},
};

class RewriteFaults : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        fault::Put(FFolder.Path("pairs.txt"), kPairs);
        fault::Put(FFolder.Path("in.txt"), kOld);
    }
    // The reason the tool gives for a file it cannot write.
    void ExpectCannotWrite(const ToolRun& run, const std::string& file, int error) {
        EXPECT_EQ(run.status, 1);
        // The reason must name the file in quotes followed by the system's text for the error, and
        // no sanitizer report may appear among the messages.
        EXPECT_NE(run.err.find("'" + file + "': " + std::strerror(error)), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    }
    fault::Folder FFolder;
};

TEST_P(RewriteFaults, FolderWithoutWriteRights) {
    const std::string dir = FFolder.Path("locked");
    std::filesystem::create_directory(dir);
    const std::string file = dir + "/text.txt";
    fault::Put(file, kOld);
    // MakeReadOnly returns a reason when it cannot lock the folder, and the test is then skipped
    // rather than failed.
    if (const std::string why = FFolder.MakeReadOnly(dir); !why.empty()) GTEST_SKIP() << why;

    const ToolRun run = Tool(FFolder, GetParam().args(file));
    // Permission bits do not stop root, so for effective user 0 the expected reason is the
    // read-only file system one.
    ExpectCannotWrite(run, file, ::geteuid() == 0 ? EROFS : EACCES);
    EXPECT_EQ(ReadWholeFile(file), kOld);
    // No temporary or leftover file may remain beside the target after the failed write.
    EXPECT_EQ(fault::Names(dir), std::set<std::string>{"text.txt"});
}

TEST_P(RewriteFaults, FullFileSystem) {
    std::string why;
    const std::string dir = FFolder.SmallFileSystem("small", 64, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string file = dir + "/text.txt";
    fault::Put(file, kOld + std::string(8192, 'a'));  // rewritten, it no longer fits
    // After FillUp the folder holds only "filler" besides the text, which is what the last check
    // expects.
    ASSERT_TRUE(fault::FillUp(dir));

    const ToolRun run = Tool(FFolder, GetParam().args(file));
    ExpectCannotWrite(run, file, ENOSPC);
    EXPECT_EQ(ReadWholeFile(file), kOld + std::string(8192, 'a'));
    EXPECT_EQ(fault::Names(dir), (std::set<std::string>{"filler", "text.txt"}));
}

TEST_P(RewriteFaults, VanishedFolder) {
    const std::string dir = FFolder.Path("gone");
    const std::string file = dir + "/text.txt";

    const ToolRun run = Tool(FFolder, GetParam().args(file));
    EXPECT_EQ(run.status, 1);
    // The reason only has to be the no-such-file one, and the tool must not create the missing
    // folder while failing.
    EXPECT_NE(run.err.find(std::strerror(ENOENT)), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// Each instance is named after its mode, for example RewriteFaults/FullFileSystem/InPlace.
INSTANTIATE_TEST_SUITE_P(Modes, RewriteFaults, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
