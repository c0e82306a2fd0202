// The output writer on Windows: paths with "\" through folders whose Japanese names hold the byte of
// "\" as a second byte, replacement of an existing file, and the temporary files of ended runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

// A fresh folder under the system's temporary folder, removed with all it holds afterwards.
class Folder {
public:
    Folder() {
        static int count = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        FPath = std::string(base) + "kotobane-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++count);
        CreateDirectoryA(FPath.c_str(), nullptr);
    }
    ~Folder() { Remove(FPath); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& Path() const { return FPath; }
    std::string Path(const std::string& name) const { return FPath + "\\" + name; }

private:
    static void Remove(const std::string& path) {
        for (const auto& [name, folder] : Entries(path)) {
            const std::string inner = path + "\\" + name;
            if (folder) {
                Remove(inner);
            } else {
                SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(inner.c_str());
            }
        }
        RemoveDirectoryA(path.c_str());
    }

public:
    // The entries of a folder: name -> whether it is a folder.
    static std::set<std::pair<std::string, bool>> Entries(const std::string& path) {
        std::set<std::pair<std::string, bool>> entries;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return entries;
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..")
                entries.emplace(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return entries;
    }

private:
    std::string FPath;
};

std::set<std::string> Names(const std::string& path) {
    std::set<std::string> names;
    for (const auto& entry : Folder::Entries(path)) names.insert(entry.first);
    return names;
}

void Put(const std::string& path, const std::string& data) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(file);
}

const std::string kOld = "old\r\n";
const std::string kNew = "\x8C\xA9\x96\x7B\r\n{$title}\r\n";  // 見本

struct PathCase {
    const char* label;
    std::string folder;  // CP932
    char delimiter;
    std::string file;  // CP932
};

const PathCase kPaths[] = {
    {"plain names, backslash", "plain", '\\', "out.txt"},
    {"plain names, slash", "plain", '/', "out.txt"},
    {"folder 表 (95 5C), backslash", "\x95\x5C", '\\', "out.txt"},
    {"folder 表 (95 5C), slash", "\x95\x5C", '/', "out.txt"},
    {"file 表.txt, backslash", "plain", '\\', "\x95\x5C.txt"},
    {"file ソフト.txt in folder 表, backslash", "\x95\x5C", '\\', "\x83\x5C\x83\x74\x83\x67.txt"},
    {"file ソフト.txt, slash", "plain", '/', "\x83\x5C\x83\x74\x83\x67.txt"},
};

// A new file and then an existing one are written whole, under the folder the path names, with no
// temporary file left behind.
TEST(FileIoOnWindows, WritesThroughTheFolderThePathNames) {
    if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932 (a Japanese locale)";
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.label);
        Folder top;
        const std::string folder = top.Path(c.folder);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        const std::string target = folder + c.delimiter + c.file;
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(target, kOld, &error)) << error;
        ASSERT_TRUE(WriteFileAtomically(target, kNew, &error)) << error;
        EXPECT_EQ(ReadWholeFile(folder + "\\" + c.file).value_or("(none)"), kNew);
        EXPECT_EQ(Names(folder), std::set<std::string>{c.file});
        EXPECT_EQ(Names(top.Path()), std::set<std::string>{c.folder});
    }
}

// A device name, bare or in a folder, with or without an extension, is written as the device: no
// file and no temporary file appear.
TEST(FileIoOnWindows, DeviceNamesAreWrittenAsTheDevice) {
    Folder folder;
    for (const std::string& target :
         {std::string("NUL"), std::string("nul.txt"), folder.Path("NUL"), folder.Path("Nul.html")}) {
        SCOPED_TRACE(target);
        std::string error;
        AtomicFile file;
        ASSERT_TRUE(file.Open(target, &error)) << error;
        EXPECT_TRUE(file.IsStream());
        file.Write(kNew);
        EXPECT_TRUE(file.Commit(&error)) << error;
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

// A process of this program, started suspended; it lives until it is ended.
PROCESS_INFORMATION StartOurselves() {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=-*";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &process));
    return process;
}

// A write removes the temporary files a killed run of ours left in that folder, and nothing else:
// not those of a running process, not other names, not folders.
TEST(FileIoOnWindows, StaleTemporariesOfEndedRunsGoWithTheNextWrite) {
    Folder folder;
    const PROCESS_INFORMATION ended = StartOurselves();
    TerminateProcess(ended.hProcess, 0);
    WaitForSingleObject(ended.hProcess, INFINITE);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);
    const PROCESS_INFORMATION running = StartOurselves();
    const std::string dead = std::to_string(ended.dwProcessId);
    const std::string live = std::to_string(running.dwProcessId);
    const std::set<std::string> kept = {
        ".kotobane-" + live + "-abcdef.tmp", ".kotobane-" + dead + "-abcdefg.tmp",
        ".kotobane-" + dead + "-abcdef.txt", "kotobane-" + dead + "-abcdef.tmp"};
    for (const std::string& name : kept) Put(folder.Path(name), kOld);
    Put(folder.Path(".kotobane-" + dead + "-Ab12Zz.tmp"), kOld);
    CreateDirectoryA(folder.Path(".kotobane-" + dead + "-folder.tmp").c_str(), nullptr);

    std::string error;
    EXPECT_TRUE(WriteFileAtomically(folder.Path("out.txt"), kNew, &error)) << error;
    TerminateProcess(running.hProcess, 0);
    WaitForSingleObject(running.hProcess, INFINITE);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);
    std::set<std::string> expected = kept;
    expected.insert("out.txt");
    expected.insert(".kotobane-" + dead + "-folder.tmp");
    EXPECT_EQ(Names(folder.Path()), expected);
}

}  // namespace
