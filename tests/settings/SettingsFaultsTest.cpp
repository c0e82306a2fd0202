#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <string>

#include "settings/ZTIniFile.h"
#include "tests/fault/FaultFs.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/Printing.h"
#include "textutil/FileIo.h"
#include "textutil/LightStr.h"

using namespace kotobane;

namespace {

// The settings file of a window at 120, 80, 884 x 524 whose pair list is 306 wide: one line of 166 bytes.
const std::string kSampleSettings =
    "Form1.Pos=120\t80\t884\t524"
    "\t#_ZTDivKeyValues_#\t"
    "\t#_ZTDivMultiLine_#\t"
    "<!--ValueListEditor1.width\t_Props_\t-->306<!--/ValueListEditor1.width\t_Props_\t-->"
    "\t#_ZTDivComponent_#\t\r\n";
const TFormBounds kSaved{120, 80, 884, 524};
const TFormBounds kDesigned{10, 20, 300, 200};
constexpr int kDesignedWidth = 1000;

// One start and close of the program: the store with the pair list's width registered (a timer's
// interval stands in for it), loaded, the window's bounds read, then written back and saved.
struct Session {
    TFormBounds restoredBounds;
    int restoredWidth = 0;
    bool saved = false;
    std::string output;  // what went to standard error meanwhile: nothing is reported
};

Session StartAndClose(const std::string& path, const TFormBounds& closeBounds, int closeWidth) {
    Session run;
    testing::internal::CaptureStderr();
    {
        TZTIniFile store(path);
        QTimer list;
        list.setInterval(kDesignedWidth);
        store.StockComponent(&list, "interval", skPlain, "ValueListEditor1.width");
        store.LoadFromFile();
        run.restoredBounds = store.ReadFormPos("Form1", kDesigned, false);
        run.restoredWidth = list.interval();
        list.setInterval(closeWidth);
        store.WriteFormPos("Form1", closeBounds);
        run.saved = store.SaveToFile();
    }
    run.output = testing::internal::GetCapturedStderr();
    return run;
}

TEST(SettingsFaults, AClosedWindowWritesTheSampleSettingsFile) {
    fault::Folder folder;
    const Session run = StartAndClose(folder.Path("kotobane.ini"), kSaved, 306);
    EXPECT_TRUE(run.saved);
    EXPECT_EQ(ReadWholeFile(folder.Path("kotobane.ini")), kSampleSettings);
    ASSERT_EQ(kSampleSettings.size(), 166u);
}

// Truncated after every byte count: the start goes on silently, restores what the complete parts
// hold (the bounds once their divider is whole, the width once the component divider is), and the
// close writes a whole file again.
TEST(SettingsFaults, TruncatedAtEveryByteStartsSilentlyAndIsWrittenWholeAtClose) {
    fault::Folder folder;
    const std::string path = folder.Path("kotobane.ini");
    const std::size_t boundsComplete = kSampleSettings.find("\t#_ZTDivKeyValues_#\t") + 20;
    const std::size_t widthComplete = kSampleSettings.find("\t#_ZTDivComponent_#\t") + 20;
    for (std::size_t length = 0; length <= kSampleSettings.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        fault::Put(path, kSampleSettings.substr(0, length));
        Session run;
        ASSERT_NO_THROW(run = StartAndClose(path, kSaved, 306));
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.restoredBounds, length >= boundsComplete ? kSaved : kDesigned);
        EXPECT_EQ(run.restoredWidth, length >= widthComplete ? 306 : kDesignedWidth);
        EXPECT_TRUE(run.saved);
        EXPECT_EQ(ReadWholeFile(path), kSampleSettings);
    }
}

// A settings file that cannot be written at close: the close goes on silently, the file stays as it
// was, and the next start restores the bounds from before.
struct Fault {
    const char* name;
    // Sets the fault up for the settings file at `path` in `folder`; the reason when it cannot.
    std::string (*setUp)(fault::Folder& folder, std::string& path);
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

const Fault kFaults[] = {
    {"ReadOnlyFile",
     [](fault::Folder& folder, std::string& path) {
         path = folder.Path("kotobane.ini");
         fault::Put(path, kSampleSettings);
         return folder.MakeReadOnly(path);
     }},
    {"FolderWithoutWriteRights",
     [](fault::Folder& folder, std::string& path) {
         std::filesystem::create_directory(folder.Path("program"));
         path = folder.Path("program/kotobane.ini");
         fault::Put(path, kSampleSettings);
         return folder.MakeReadOnly(folder.Path("program"));
     }},
    {"FullFileSystem",
     [](fault::Folder& folder, std::string& path) {
         std::string why;
         const std::string dir = folder.SmallFileSystem("program", 64, &why);
         path = dir + "/kotobane.ini";
         if (!why.empty()) return why;
         fault::Put(path, kSampleSettings);
         return fault::FillUp(dir) ? std::string() : std::string("the file system never filled up");
     }},
};

class SettingsWriteFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(SettingsWriteFaults, CloseKeepsTheOldFileSilently) {
    fault::Folder folder;
    std::string path;
    if (const std::string why = GetParam().setUp(folder, path); !why.empty()) GTEST_SKIP() << why;
    const std::string before = ReadWholeFile(path).value_or("<missing>");

    // Closed after moving the window and widening the list: the file cannot take it.
    const Session run = StartAndClose(path, TFormBounds{5, 6, 700, 500}, 250);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.restoredBounds, kSaved);
    EXPECT_FALSE(run.saved);
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(fault::Names(std::filesystem::path(path).parent_path()).count("kotobane.ini"), 1u);

    const Session next = StartAndClose(path, kSaved, 306);
    EXPECT_EQ(next.restoredBounds, kSaved);
    EXPECT_EQ(next.restoredWidth, 306);
}

TEST(SettingsFaults, VanishedFolderAtCloseIsSilentAndCreatesNothing) {
    fault::Folder folder;
    std::filesystem::create_directory(folder.Path("program"));
    const std::string path = folder.Path("program/kotobane.ini");
    fault::Put(path, kSampleSettings);
    testing::internal::CaptureStderr();
    bool saved = true;
    {
        TZTIniFile store(path);
        store.LoadFromFile();
        std::filesystem::remove_all(folder.Path("program"));
        saved = store.SaveToFile();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(saved);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("program")));
}

// Hostile things in the settings file's place. Each start must go on at once, restore only what a
// sound file would, and the close must leave a file that reads back to the same state (or, for what is
// not a regular file, leave it alone).
struct Hostile {
    const char* name;
    // Puts the thing at `path`; the reason when it cannot.
    std::string (*setUp)(const std::string& path);
    TFormBounds restored;     // what the start restores
    int restoredWidth;        // the pair list's width after the start
    bool saved;               // whether the close writes the file
    const char* keptEntries;  // the key/value entries a second start finds, joined by "|"
};

void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.name << ": pair list width " << hostile.restoredWidth
         << (hostile.saved ? ", saved" : ", not saved") << ", entries kept "
         << (hostile.keptEntries != nullptr ? testsupport::Escaped(hostile.keptEntries) : "(none)");
}

std::string PutBytes(const std::string& path, const std::string& bytes) {
    fault::Put(path, bytes);
    return {};
}

const Hostile kHostile[] = {
    // A named pipe: opening it for reading would wait for a writer for ever.
    {"NamedPipe",
     [](const std::string& path) {
         return ::mkfifo(path.c_str(), 0644) == 0 ? std::string() : std::string("mkfifo failed");
     },
     kDesigned, kDesignedWidth, false, nullptr},
    // A link to an endless device: reading it whole would run out of memory.
    {"LinkToDevZero",
     [](const std::string& path) {
         return ::symlink("/dev/zero", path.c_str()) == 0 ? std::string() : std::string("symlink failed");
     },
     kDesigned, kDesignedWidth, false, nullptr},
    // A file just larger than the limit starts as a file that cannot be read, and is written anew.
    {"LargerThanTheLimit",
     [](const std::string& path) {
         std::string big = kSampleSettings;
         big.resize(MaxSettingsFileSize + 1, 'x');
         return PutBytes(path, big);
     },
     kDesigned, kDesignedWidth, true, "Form1.Pos=5\t6\t700\t500"},
    // Just at the limit, the file is read.
    {"AtTheLimit",
     [](const std::string& path) {
         std::string big = kSampleSettings;
         big.resize(MaxSettingsFileSize - 2, 'x');
         return PutBytes(path, big + "\r\n");
     },
     kSaved, 306, true, "Form1.Pos=5\t6\t700\t500"},
    // Found by fuzzing: the last entry is the key/value divider without its last TAB. Written back
    // right before the divider, it would make the divider show up one entry early.
    {"LastEntryIsTheDividerWithoutItsTab",
     [](const std::string& path) {
         return PutBytes(path, "a=1\r\n\t#_ZTDivKeyValues_#\r\n\t#_ZTDivKeyValues_#\t");
     },
     kDesigned, kDesignedWidth, true, "a=1|\t#_ZTDivKeyValues_#|Form1.Pos=5\t6\t700\t500"},
    // Numbers far outside any screen are read as they are; the window's placement keeps them on it.
    {"PositionNearTheIntegerLimit",
     [](const std::string& path) {
         return PutBytes(path, "Form1.Pos=2147483000\t-2147483648\t2147483647\t0" +
                                   kSampleSettings.substr(kSampleSettings.find('\t', 24)));
     },
     TFormBounds{2147483000, -2147483647 - 1, 2147483647, 0}, 306, true, "Form1.Pos=5\t6\t700\t500"},
};

class HostileSettingsFiles : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileSettingsFiles, StartGoesOnAndTheCloseLeavesAReadableFile) {
    const Hostile& c = GetParam();
    fault::Folder folder;
    const std::string path = folder.Path("kotobane.ini");
    if (const std::string why = c.setUp(path); !why.empty()) GTEST_SKIP() << why;
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    const Session run = StartAndClose(path, TFormBounds{5, 6, 700, 500}, 250);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.restoredBounds, c.restored);
    EXPECT_EQ(run.restoredWidth, c.restoredWidth);
    EXPECT_EQ(run.saved, c.saved);
    if (!c.saved) {
        // What is not a regular file stays where it was, as it was.
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        return;
    }
    // The written file reads back to what the close wrote, and saving it again changes no byte.
    TZTIniFile store(path);
    QTimer list;
    store.StockComponent(&list, "interval", skPlain, "ValueListEditor1.width");
    ASSERT_TRUE(store.LoadFromFile());
    EXPECT_EQ(list.interval(), 250);
    std::string entries;
    for (int i = 0; i < store.KeyValues().Count(); ++i) entries += (i ? "|" : "") + store.KeyValues().Get(i);
    EXPECT_EQ(entries, c.keptEntries);
    const std::string written = settings_test::FileBytes(path);
    ASSERT_TRUE(store.SaveToFile());
    EXPECT_EQ(settings_test::FileBytes(path), written);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileSettingsFiles, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A key/value section that ends with a divider's text without its last TAB is written so that it
// reads back the same: its divider still closes it, and no divider shows up before.
TEST(SettingsFaults, SectionsEndingLikeADividerReadBackTheSame) {
    fault::Folder folder;
    const std::string path = folder.Path("kotobane.ini");
    for (const std::string& tail : {std::string(KeyValuesDivider, 19), std::string(MultiLineDivider, 19),
                                    std::string(ComponentDivider, 19)}) {
        SCOPED_TRACE(tail);
        {
            TZTIniFile store(path);
            QTimer list;
            list.setInterval(77);
            store.StockComponent(&list, "interval", skPlain, "ValueListEditor1.width");
            store.WriteString("a", "1" + tail);
            store.WriteString("m", "x\r\ny" + tail);
            store.WriteString("z", "2" + tail);
            ASSERT_TRUE(store.SaveToFile());
        }
        TZTIniFile store(path);
        QTimer list;
        store.StockComponent(&list, "interval", skPlain, "ValueListEditor1.width");
        ASSERT_TRUE(store.LoadFromFile());
        EXPECT_EQ(list.interval(), 77);
        EXPECT_EQ(store.KeyValues().Count(), 2);
        EXPECT_EQ(store.ReadString("a"), "1" + tail);
        EXPECT_EQ(store.ReadString("z"), "2" + tail);
        EXPECT_EQ(store.ReadString("m"), "x\r\ny" + tail);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsWriteFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
