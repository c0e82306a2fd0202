// kotobane-rewrite over many files under file-system faults: every file is either old or new, never
// half-written, no temporary file stays, and --all-or-nothing replaces none when one fails.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "tests/fault/FaultFs.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

const std::string kOld = "keep me: abc\r\n";
const std::string kNew = "keep me: xyz\r\n";
const std::string kPairs = "abc=xyz\r\n";

struct ToolRun {
    int status;
    std::string err;
};

ToolRun Tool(const fault::Folder& folder, const std::string& args) {
    const std::string err = folder.Path(".err");
    const std::string command = "cd '" + folder.Path() +
                                "' && env -u LANGUAGE LC_ALL=C '" KOTOBANE_REWRITE_EXE "' " + args +
                                " < /dev/null > /dev/null 2> '" + err + "'";
    const int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(err).value_or("")};
    std::filesystem::remove(err);
    return run;
}

class BatchFaults : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { fault::Put(FFolder.Path("pairs.txt"), kPairs); }
    bool AllOrNothing() const { return GetParam(); }
    std::string Args(const std::string& files) const {
        return "-p pairs.txt -j2 " + files + (AllOrNothing() ? " --all-or-nothing" : "");
    }
    fault::Folder FFolder;
};

// A read-only file among writable ones: it is named with its reason; the others are rewritten, or
// with --all-or-nothing left as they were.
TEST_P(BatchFaults, AReadOnlyFileInTheMiddle) {
    const std::string dir = FFolder.Path("site");
    std::filesystem::create_directory(dir);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) fault::Put(dir + "/" + name, kOld);
    if (const std::string why = FFolder.MakeReadOnly(dir + "/b.txt"); !why.empty()) GTEST_SKIP() << why;

    const ToolRun run = Tool(FFolder, Args("-r site --backup"));
    EXPECT_EQ(run.status, AllOrNothing() ? 1 : 3) << run.err;
    EXPECT_NE(run.err.find("cannot write 'site/b.txt': "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(dir + "/b.txt"), kOld);
    for (const char* name : {"a.txt", "c.txt", "d.txt"})
        EXPECT_EQ(ReadWholeFile(dir + "/" + name), AllOrNothing() ? kOld : kNew) << name;
    std::set<std::string> expected{"a.txt", "b.txt", "c.txt", "d.txt"};
    if (!AllOrNothing()) expected.insert({"a.txt.bak", "c.txt.bak", "d.txt.bak"});
    EXPECT_EQ(fault::Names(dir), expected);
}

// A file system that fills up while the files are written: each file is old or new, whole.
TEST_P(BatchFaults, AFullFileSystem) {
    std::string why;
    const std::string dir = FFolder.SmallFileSystem("small", 256, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    // Small files that fit, then one that, rewritten, does not.
    std::string names;
    for (int i = 0; i < 8; ++i) {
        fault::Put(dir + "/f" + std::to_string(i) + ".txt", kOld);
        names += " small/f" + std::to_string(i) + ".txt";
    }
    const std::string big = kOld + std::string(64 * 1024, 'a');
    fault::Put(dir + "/big.txt", big);
    fault::Put(FFolder.Path("pairs.txt"), "abc=xyz\r\na=" + std::string(4, 'b') + "\r\n");
    ASSERT_TRUE(fault::FillUp(dir));
    // Room again for a little: the small files fit, the big one (four times larger) cannot.
    std::filesystem::resize_file(dir + "/filler", std::filesystem::file_size(dir + "/filler") - 16 * 1024);

    const ToolRun run = Tool(FFolder, Args("-i" + names + " small/big.txt"));
    EXPECT_EQ(run.status, AllOrNothing() ? 1 : 3) << run.err;
    EXPECT_NE(run.err.find("'small/big.txt': " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(dir + "/big.txt"), big);
    // Files written side by side share what room there is: each small one is old or new, whole.
    for (int i = 0; i < 8; ++i) {
        const auto bytes = ReadWholeFile(dir + "/f" + std::to_string(i) + ".txt");
        ASSERT_TRUE(bytes);
        if (AllOrNothing())
            EXPECT_EQ(*bytes, kOld) << i;
        else
            EXPECT_TRUE(*bytes == kOld || *bytes == kNew) << i << ": " << *bytes;
    }
    std::set<std::string> expected{"filler", "big.txt"};
    for (int i = 0; i < 8; ++i) expected.insert("f" + std::to_string(i) + ".txt");
    EXPECT_EQ(fault::Names(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, BatchFaults, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AllOrNothing" : "EachOnItsOwn");
});

}  // namespace
