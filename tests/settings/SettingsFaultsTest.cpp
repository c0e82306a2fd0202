#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "settings/ZTIniFile.h"
#include "tests/fault/FaultFs.h"
#include "tests/settings/SettingsTestSupport.h"
#include "textutil/FileIo.h"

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

INSTANTIATE_TEST_SUITE_P(Faults, SettingsWriteFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
