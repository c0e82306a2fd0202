/*
 * Runs each way of saving text over a file against faults made in a fault::Folder scratch folder:
 * a folder without write rights, a read-only file, a full small file system, and a folder that has
 * been removed. After a failed save the old bytes must still be there and the folder must hold
 * exactly the names it held before, so no temporary file may be left. Where the saver gives a
 * reason, it must be the system's strerror text for the fault. A test skips itself when the fault
 * cannot be made here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/fault/FaultFs.h"
#include "textutil/FileIo.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

const std::string kOld = "old line 1\r\nold line 2\r\n";
const std::string kNew(8192, 'n');  // more than a full file system has room for

// One way of saving text over a file: true when it reports success, `reason` holding the system's
// reason when the way gives one.
struct Saver {
    const char* name;
    // SaveTextFile's lambda ignores the reason pointer, and callers may pass null, as
    // SavingWorksAgainOnceTheFaultIsGone does.
    std::function<bool(const std::string& path, std::string* reason)> save;
};

void PrintTo(const Saver& saver, std::ostream* out) {
    *out << saver.name;
}

// Only WriteFileAtomically reports a reason; GivesReason picks it out by this name, so renaming
// the entry turns off its reason checks.
const Saver kSavers[] = {
    {"WriteFileAtomically",
     [](const std::string& path, std::string* reason) { return WriteFileAtomically(path, kNew, reason); }},
    {"SaveTextFile", [](const std::string& path, std::string*) { return SaveTextFile(path, kNew); }},
};

class FileFaults : public ::testing::TestWithParam<Saver> {
protected:
    // Comparing as std::string compares the text, not the pointer.
    bool GivesReason() const { return GetParam().name == std::string("WriteFileAtomically"); }
    fault::Folder FFolder;
};

TEST_P(FileFaults, FolderWithoutWriteRightsKeepsTheOldFile) {
    const std::string dir = FFolder.Path("locked");
    std::filesystem::create_directory(dir);
    const std::string file = dir + "/text.txt";
    fault::Put(file, kOld);
    // MakeReadOnly returns an empty string when it worked, otherwise the reason to skip.
    if (const std::string why = FFolder.MakeReadOnly(dir); !why.empty()) GTEST_SKIP() << why;

    std::string reason;
    EXPECT_FALSE(GetParam().save(file, &reason));
    EXPECT_EQ(ReadWholeFile(file), kOld);
    // Exactly one name: a temporary file left beside the target would fail this.
    EXPECT_EQ(fault::Names(dir), std::set<std::string>{"text.txt"});
    if (GivesReason()) {
        // Either text is accepted, read-only file system or permission denied.
        EXPECT_TRUE(reason == std::strerror(EROFS) || reason == std::strerror(EACCES)) << reason;
    }
}

TEST_P(FileFaults, ReadOnlyFileIsLeftAsItWas) {
    const std::string file = FFolder.Path("settings.ini");
    fault::Put(file, kOld);
    if (const std::string why = FFolder.MakeReadOnly(file); !why.empty()) GTEST_SKIP() << why;

    std::string reason;
    EXPECT_FALSE(GetParam().save(file, &reason));
    EXPECT_EQ(ReadWholeFile(file), kOld);
    EXPECT_EQ(fault::Names(FFolder.Path()), std::set<std::string>{"settings.ini"});
}

TEST_P(FileFaults, FullFileSystemKeepsTheOldFileAndLeavesNoTemporaryFile) {
    std::string why;
    // The reason to skip is set through `why` when the small file system cannot be made.
    const std::string dir = FFolder.SmallFileSystem("small", 64, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string file = dir + "/text.txt";
    fault::Put(file, kOld);
    // FillUp leaves a file named "filler", which the name checks expect and the later test
    // removes.
    ASSERT_TRUE(fault::FillUp(dir)) << "the small file system never filled up";

    std::string reason;
    EXPECT_FALSE(GetParam().save(file, &reason));
    EXPECT_EQ(ReadWholeFile(file), kOld);
    // The extra parentheses keep the comma of the braced set from splitting the macro arguments.
    EXPECT_EQ(fault::Names(dir), (std::set<std::string>{"filler", "text.txt"}));
    if (GivesReason()) {
        EXPECT_EQ(reason, std::strerror(ENOSPC));
    }
}

TEST_P(FileFaults, VanishedFolderCreatesNothing) {
    const std::string dir = FFolder.Path("gone");
    std::filesystem::create_directory(dir);
    // The folder is made and removed so the path names a folder that is gone; the save must not
    // create it again.
    std::filesystem::remove(dir);

    std::string reason;
    EXPECT_FALSE(GetParam().save(dir + "/text.txt", &reason));
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_TRUE(fault::Names(FFolder.Path()).empty());
    if (GivesReason()) {
        EXPECT_EQ(reason, std::strerror(ENOENT));
    }
}

TEST_P(FileFaults, SavingWorksAgainOnceTheFaultIsGone) {
    std::string why;
    const std::string dir = FFolder.SmallFileSystem("small", 64, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string file = dir + "/text.txt";
    fault::Put(file, kOld);
    ASSERT_TRUE(fault::FillUp(dir));
    // The failed save must leave nothing that blocks the next one; freeing the filler's space must
    // be enough for it to succeed.
    ASSERT_FALSE(GetParam().save(file, nullptr));
    std::filesystem::remove(dir + "/filler");

    EXPECT_TRUE(GetParam().save(file, nullptr));
    // SaveTextFile's file is two bytes longer than the text; WriteFileAtomically's is exactly the
    // text.
    EXPECT_EQ(ReadWholeFile(file)->size(),
              kNew.size() + (GetParam().name == std::string("SaveTextFile") ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(Savers, FileFaults, ::testing::ValuesIn(kSavers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
