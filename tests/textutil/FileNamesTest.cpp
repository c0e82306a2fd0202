/*
 * Tests the file-name helpers under both path styles. FileTitleSuffix builds " [name] - folder"
 * for a caption and puts a marker in place of the program's running folder; ExtractFileExt and
 * AddDefaultExt work on the last dot of the file part; DropActionFor decides what a drop of files
 * does. Windows paths are read as CP932, so a backslash that is the trail byte of a double-byte
 * character is neither a delimiter nor the start of a folder match. Under POSIX paths a backslash
 * is an ordinary file character.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Printing.h"
#include "textutil/FileNames.h"

using namespace kotobane;

namespace {

using namespace std::string_literals;

struct SuffixCase {
    const char* name;
    PathStyle style;
    std::string file;
    std::string runningFolder;
    std::string suffix;
};

// GoogleTest shows a failing case through this, with the paths' bytes escaped.
void PrintTo(const SuffixCase& c, std::ostream* out) {
    *out << c.name << (c.style.Cp932 ? ", Windows paths" : ", POSIX paths") << ": file "
         << testsupport::Escaped(c.file) << " beside " << testsupport::Escaped(c.runningFolder) << " -> "
         << testsupport::Escaped(c.suffix);
}

// "ソ" is 83 5C in CP932: its trail byte is a backslash.
const SuffixCase kSuffixCases[] = {
    {"Empty", kPosixPaths, "", "/opt/k/", ""},
    {"InASubfolderOfTheProgram", kPosixPaths, "/opt/k/data/a.txt", "/opt/k/",
     " [a.txt] - <RunningFolder>/data/"},
    {"BesideTheProgram", kPosixPaths, "/opt/k/a.txt", "/opt/k/", " [a.txt] - <RunningFolder>/"},
    {"AnotherFolder", kPosixPaths, "/home/u/a.txt", "/opt/k/", " [a.txt] - /home/u/"},
    {"FolderInAnotherCase", kPosixPaths, "/OPT/K/a.txt", "/opt/k/", " [a.txt] - /OPT/K/"},
    {"OnlyTheFirstOccurrence", kPosixPaths, "/opt/k/opt/k/a.txt", "/opt/k/",
     " [a.txt] - <RunningFolder>/opt/k/"},
    {"FolderInsideThePath", kPosixPaths, "/mnt/opt/k/a.txt", "/opt/k/", " [a.txt] - /mnt<RunningFolder>/"},
    {"NoDelimiter", kPosixPaths, "a.txt", "/opt/k/", " [a.txt] - "},
    {"Utf8Name", kPosixPaths, "/home/\xE3\x83\x87/\xE3\x83\x87.txt", "/opt/k/",
     " [\xE3\x83\x87.txt] - /home/\xE3\x83\x87/"},
    {"BackslashIsAFileCharacterHere", kPosixPaths, "/a/b\\c.txt", "/opt/k/", " [b\\c.txt] - /a/"},
    {"WindowsSubfolder", kWindowsPaths, "C:\\P\\data\\a.txt", "C:\\P\\",
     " [a.txt] - <RunningFolder>\\data\\"},
    {"WindowsOtherCase", kWindowsPaths, "c:\\p\\a.txt", "C:\\P\\", " [a.txt] - c:\\p\\"},
    {"WindowsDriveOnly", kWindowsPaths, "C:a.txt", "C:\\P\\", " [a.txt] - C:"},
    {"WindowsTrailByteIsNoDelimiter", kWindowsPaths, "C:\\d\\\x83\x5C.txt", "C:\\P\\",
     " [\x83\x5C.txt] - C:\\d\\"},
    {"WindowsFolderEndingInATrailByte", kWindowsPaths, "C:\\\x83\x5C\\a.txt", "C:\\P\\",
     " [a.txt] - C:\\\x83\x5C\\"},
};

// Matching is byte for byte with case kept, and need not start the path: "/mnt/opt/k/a.txt" beside
// "/opt/k/" gives "/mnt<RunningFolder>/". Only the first occurrence is replaced. With no delimiter
// the folder part is empty, and under Windows paths a drive letter alone, as in "C:", is a folder
// part.
class FileTitleSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(FileTitleSuffixTest, Suffix) {
    const SuffixCase& c = GetParam();
    EXPECT_EQ(FileTitleSuffix(c.file, c.runningFolder, c.style), c.suffix);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTitleSuffixTest, ::testing::ValuesIn(kSuffixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileTitleSuffix, MarkerCarriesThePlatformsDelimiter) {
    EXPECT_EQ(CaptionFolderMarker(kPosixPaths), "<RunningFolder>/");
    EXPECT_EQ(CaptionFolderMarker(kWindowsPaths), "<RunningFolder>\\");
    // "<RunningFolder>" is 15 bytes, and the delimiter makes 16.
    EXPECT_EQ(CaptionFolderMarker(kWindowsPaths).size(), 16u);
}

// The folder "\" would match the trail byte of 83 5C, but matching starts only where a character
// begins. That byte is no delimiter either, so it stays in the name and the folder part is empty.
TEST(FileTitleSuffix, ProgramFolderFoundOnlyWhereACharacterBegins) {
    // The folder "\x5C" would match the trail byte of "ソ" byte for byte.
    EXPECT_EQ(FileTitleSuffix("\x83\x5C"
                              "a.txt",
                              "\\", kWindowsPaths),
              " [\x83\x5C"
              "a.txt] - ");
}

struct ExtCase {
    std::string path;
    std::string ext;
};

// A dot in a folder name is ignored, and a trailing dot gives ".". A leading dot counts, so
// ".profile" is the extension. Case is kept. Under Windows paths the drive's colon also ends the
// folder part, so "C:b.css" gives ".css".
TEST(ExtractFileExt, FromTheLastDotOfTheFilePart) {
    const ExtCase cases[] = {
        {"/a/b.txt", ".txt"},
        {"/a/b.tar.gz", ".gz"},
        {"/a.d/b", ""},
        {"/a/b.", "."},
        {"/a/.profile", ".profile"},
        {"b", ""},
        {"", ""},
        {"/a/B.TXT", ".TXT"},
    };
    for (const ExtCase& c : cases) EXPECT_EQ(ExtractFileExt(c.path, kPosixPaths), c.ext) << c.path;
    EXPECT_EQ(ExtractFileExt("C:\\a.d\\b", kWindowsPaths), "");
    EXPECT_EQ(ExtractFileExt("C:b.css", kWindowsPaths), ".css");
}

// The extension is given without its dot, and the function adds it. The name is left as it is when
// it already has an extension, when the extension is empty, or when the path ends in a delimiter
// and so has no file part.
TEST(AddDefaultExt, OnlyToANameWithoutExtension) {
    EXPECT_EQ(AddDefaultExt("/a/b", "txt", kPosixPaths), "/a/b.txt");
    EXPECT_EQ(AddDefaultExt("/a/b.dat", "txt", kPosixPaths), "/a/b.dat");
    EXPECT_EQ(AddDefaultExt("/a.d/b", "txt", kPosixPaths), "/a.d/b.txt");
    EXPECT_EQ(AddDefaultExt("/a/b", "", kPosixPaths), "/a/b");
    EXPECT_EQ(AddDefaultExt("/a/", "txt", kPosixPaths), "/a/");
}

struct DropCase {
    const char* name;
    std::size_t count;
    std::string path;
    DropAction action;
};

void PrintTo(const DropCase& c, std::ostream* out) {
    // Indexed by the enum's underlying value, so the names follow the order OnlyOne, Load, Ask.
    const char* const actions[] = {"OnlyOne", "Load", "Ask"};
    *out << c.name << ": " << c.count << " file(s), " << testsupport::Escaped(c.path) << " -> "
         << actions[static_cast<int>(c.action)];
}

// Exactly one file with .txt, .dat, .css or .html, in any case, loads; every other single file
// asks. Any count other than one gives OnlyOne, whatever the path.
const DropCase kDropCases[] = {
    {"Txt", 1, "/d/a.txt", DropAction::Load},
    {"Dat", 1, "/d/a.dat", DropAction::Load},
    {"Css", 1, "/d/a.css", DropAction::Load},
    {"Html", 1, "/d/a.html", DropAction::Load},
    {"UpperCase", 1, "/d/A.TXT", DropAction::Load},
    {"MixedCase", 1, "/d/a.HtMl", DropAction::Load},
    {"Htm", 1, "/d/a.htm", DropAction::Ask},
    {"NoExtension", 1, "/d/a", DropAction::Ask},
    {"DotInTheFolderOnly", 1, "/d.txt/a", DropAction::Ask},
    {"OtherExtension", 1, "/d/a.csv", DropAction::Ask},
    {"TxtFollowedByMore", 1, "/d/a.txt.bak", DropAction::Ask},
    {"LongerThanTxt", 1, "/d/a.txtx", DropAction::Ask},
    {"TwoFiles", 2, "/d/a.txt", DropAction::OnlyOne},
    {"NoFile", 0, "", DropAction::OnlyOne},
};

class DropActionTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropActionTest, Action) {
    const DropCase& c = GetParam();
    EXPECT_EQ(DropActionFor(c.count, c.path, kPosixPaths), c.action);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropActionTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DropAction, WindowsExtensionAfterTheLastDelimiter) {
    // The dot in the folder "d.txt" does not count, and "A.Css" loads because case is ignored.
    EXPECT_EQ(DropActionFor(1, "C:\\d.txt\\a", kWindowsPaths), DropAction::Ask);
    EXPECT_EQ(DropActionFor(1, "C:\\d\\A.Css", kWindowsPaths), DropAction::Load);
}

}  // namespace
