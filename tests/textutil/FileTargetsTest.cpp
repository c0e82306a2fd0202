// The output writer by what the target path names: a regular file and a new name are replaced
// atomically, descriptors, devices and pipes are written as streams and stay what they are, links are
// followed; owner and group are kept; temporary files never outlive a write.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/fault/FaultFs.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

const std::string kOld = "old contents\r\n";
const std::string kNew = "new contents\r\n";

// One kind of target: how it is made in the scratch folder (the path to write to, or a reason to
// skip), and what the folder holds after the new bytes were written to it.
struct TargetKind {
    const char* name;
    std::function<std::string(fault::Folder& folder, std::string* skip)> make;
    bool succeeds;
    std::function<void(fault::Folder& folder, const std::string& path)> check;
};

void PrintTo(const TargetKind& kind, std::ostream* out) {
    *out << kind.name << (kind.succeeds ? ": written" : ": refused");
}

std::string Longname(std::size_t bytes) {
    return std::string(bytes, 'n');
}

// An open descriptor of a file opened for appending ("old" already in it), named through /dev/fd or
// /proc/self/fd.
int gAppendFd = -1;

std::string AppendDescriptor(fault::Folder& folder, const std::string& prefix) {
    fault::Put(folder.Path("log.txt"), kOld);
    gAppendFd = ::open(folder.Path("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    return prefix + std::to_string(gAppendFd);
}

// A named pipe with a reader in another thread that collects what comes through.
std::thread gReader;
std::string gRead;

std::string PipeWithReader(fault::Folder& folder, std::string* skip) {
    const std::string path = folder.Path("pipe");
    if (::mkfifo(path.c_str(), 0644) != 0) {
        *skip = std::string("no named pipe here: ") + std::strerror(errno);
        return path;
    }
    gRead.clear();
    gReader = std::thread([path] { gRead = ReadWholeFile(path).value_or("(read failed)"); });
    return path;
}

const TargetKind kKinds[] = {
    {"RegularFile",
     [](fault::Folder& f, std::string*) {
         fault::Put(f.Path("out.txt"), kOld);
         return f.Path("out.txt");
     },
     true,
     [](fault::Folder& f, const std::string&) {
         EXPECT_EQ(ReadWholeFile(f.Path("out.txt")), kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"out.txt"});
     }},
    {"NewName", [](fault::Folder& f, std::string*) { return f.Path("new.txt"); }, true,
     [](fault::Folder& f, const std::string&) {
         EXPECT_EQ(ReadWholeFile(f.Path("new.txt")), kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"new.txt"});
     }},
    {"DevFdOpenedForAppending",
     [](fault::Folder& f, std::string*) { return AppendDescriptor(f, "/dev/fd/"); }, true,
     [](fault::Folder& f, const std::string&) {
         EXPECT_EQ(ReadWholeFile(f.Path("log.txt")), kOld + kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"log.txt"});
     }},
    {"ProcSelfFdOpenedForAppending",
     [](fault::Folder& f, std::string*) { return AppendDescriptor(f, "/proc/self/fd/"); }, true,
     [](fault::Folder& f, const std::string&) {
         EXPECT_EQ(ReadWholeFile(f.Path("log.txt")), kOld + kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"log.txt"});
     }},
    {"CharacterDevice",
     [](fault::Folder& f, std::string* skip) {
         const std::string path = f.Path("null");
         if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
             *skip = std::string("cannot make a device: ") + std::strerror(errno);
         return path;
     },
     true,
     [](fault::Folder&, const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::lstat(path.c_str(), &st), 0);
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_EQ(st.st_rdev, makedev(1, 3));
         EXPECT_EQ(fault::Names(std::filesystem::path(path).parent_path()), std::set<std::string>{"null"});
     }},
    {"NamedPipeWithAReader", PipeWithReader, true,
     [](fault::Folder& f, const std::string& path) {
         gReader.join();
         EXPECT_EQ(gRead, kNew);
         struct stat st {};
         ASSERT_EQ(::lstat(path.c_str(), &st), 0);
         EXPECT_TRUE(S_ISFIFO(st.st_mode));
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"pipe"});
     }},
    {"DanglingSymbolicLink",
     [](fault::Folder& f, std::string*) {
         std::filesystem::create_directory(f.Path("sub"));
         std::filesystem::create_symlink("sub/target.txt", f.Path("link"));
         return f.Path("link");
     },
     true,
     [](fault::Folder& f, const std::string& path) {
         EXPECT_TRUE(std::filesystem::is_symlink(path));
         EXPECT_EQ(std::filesystem::read_symlink(path), "sub/target.txt");
         EXPECT_EQ(ReadWholeFile(f.Path("sub/target.txt")), kNew);
         EXPECT_EQ(fault::Names(f.Path("sub")), std::set<std::string>{"target.txt"});
         EXPECT_EQ(fault::Names(f.Path()), (std::set<std::string>{"link", "sub"}));
     }},
    {"SymbolicLinkToARegularFile",
     [](fault::Folder& f, std::string*) {
         fault::Put(f.Path("target.txt"), kOld);
         std::filesystem::create_symlink(f.Path("target.txt"), f.Path("link"));
         return f.Path("link");
     },
     true,
     [](fault::Folder& f, const std::string& path) {
         EXPECT_TRUE(std::filesystem::is_symlink(path));
         EXPECT_EQ(ReadWholeFile(f.Path("target.txt")), kNew);
         EXPECT_EQ(fault::Names(f.Path()), (std::set<std::string>{"link", "target.txt"}));
     }},
    {"Folder",
     [](fault::Folder& f, std::string*) {
         std::filesystem::create_directory(f.Path("dir"));
         return f.Path("dir");
     },
     false,
     [](fault::Folder& f, const std::string& path) {
         EXPECT_TRUE(std::filesystem::is_directory(path));
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{"dir"});
     }},
    {"NameOf249Bytes",
     [](fault::Folder& f, std::string*) {
         fault::Put(f.Path(Longname(249)), kOld);
         return f.Path(Longname(249));
     },
     true,
     [](fault::Folder& f, const std::string& path) {
         EXPECT_EQ(ReadWholeFile(path), kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{Longname(249)});
     }},
    {"NameOf255Bytes", [](fault::Folder& f, std::string*) { return f.Path(Longname(255)); }, true,
     [](fault::Folder& f, const std::string& path) {
         EXPECT_EQ(ReadWholeFile(path), kNew);
         EXPECT_EQ(fault::Names(f.Path()), std::set<std::string>{Longname(255)});
     }},
};

class FileTargets : public ::testing::TestWithParam<TargetKind> {
protected:
    void TearDown() override {
        if (gReader.joinable()) gReader.join();
        if (gAppendFd >= 0) ::close(gAppendFd);
        gAppendFd = -1;
    }
    fault::Folder FFolder;
};

TEST_P(FileTargets, WritesByWhatThePathNames) {
    std::string skip;
    const std::string path = GetParam().make(FFolder, &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    std::string reason;
    const bool written = WriteFileAtomically(path, kNew, &reason);
    EXPECT_EQ(written, GetParam().succeeds) << reason;
    if (!written) {
        EXPECT_EQ(reason, std::strerror(EISDIR));
    }
    GetParam().check(FFolder, path);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileTargets, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A name longer than the system takes is refused with its reason and leaves nothing behind.
TEST(FileTargetNames, ANameOf256BytesIsRefused) {
    fault::Folder folder;
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(folder.Path(Longname(256)), kNew, &reason));
    EXPECT_EQ(reason, std::strerror(ENAMETOOLONG));
    EXPECT_TRUE(fault::Names(folder.Path()).empty());
}

// --- owner and group ---

constexpr uid_t kUser = 12345;
constexpr uid_t kOther = 23456;

struct Ownership {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

Ownership OwnershipOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// The superuser keeps the owner, the group and every mode bit, set-ID bits included.
TEST(FileOwnership, TheSuperuserKeepsOwnerGroupAndModeBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    for (const mode_t mode : {mode_t{0640}, mode_t{04755}, mode_t{02775}, mode_t{06750}}) {
        fault::Folder folder;
        const std::string file = folder.Path("tool");
        fault::Put(file, kOld);
        ASSERT_EQ(::chown(file.c_str(), kUser, kOther), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        std::string reason;
        EXPECT_TRUE(WriteFileAtomically(file, kNew, &reason)) << reason;
        const Ownership after = OwnershipOf(file);
        EXPECT_EQ(after.uid, kUser) << std::oct << mode;
        EXPECT_EQ(after.gid, kOther) << std::oct << mode;
        EXPECT_EQ(after.mode, mode) << std::oct << mode;
        EXPECT_EQ(ReadWholeFile(file), kNew);
    }
}

// Another user (uid and gid 12345) writes a file he may write: a set-ID file whose owner or group he
// cannot keep is refused and stays as it was; a plain one is replaced, with the group kept where he
// is a member of it.
struct Handover {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool written;
    Ownership after;      // when written
    bool member = false;  // the user is a member of group 23456 too
};

void PrintTo(const Handover& h, std::ostream* out) {
    *out << h.name << ": owner " << h.uid << ", group " << h.gid << ", mode " << std::oct << h.mode;
    if (h.written)
        *out << ", written as owner " << std::dec << h.after.uid << ", group " << h.after.gid << ", mode "
             << std::oct << h.after.mode;
    else
        *out << ", refused";
    *out << std::dec << (h.member ? ", the user is in group 23456 too" : "");
}

const Handover kHandovers[] = {
    {"SetUserIdOfAnotherOwner", kOther, kUser, 04775, false, {}},
    {"SetGroupIdOfAnotherOwner", kOther, kUser, 02775, false, {}},
    {"SetGroupIdOfAForeignGroup", kUser, kOther, 02777, false, {}},
    {"PlainFileOfAnotherOwner", kOther, kUser, 0664, true, {kUser, kUser, 0664}},
    {"PlainFileOfAForeignGroup", kUser, kOther, 0666, true, {kUser, kUser, 0666}},
    {"SetGroupIdOfHisOtherGroup", kUser, kOther, 02775, true, {kUser, kOther, 02775}, true},
};

class FileHandover : public ::testing::TestWithParam<Handover> {};

TEST_P(FileHandover, SetIdBitsNeverPassToAnotherOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
    const Handover& h = GetParam();
    fault::Folder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const std::string file = folder.Path("tool");
    fault::Put(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), h.uid, h.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), h.mode), 0);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        const gid_t groups[] = {kOther};
        if (::setgroups(h.member ? 1 : 0, groups) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
            ::_exit(3);
        std::string reason;
        const bool written = WriteFileAtomically(file, kNew, &reason);
        (void)!::write(out[1], reason.data(), reason.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        reason.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "cannot become user " << kUser;

    EXPECT_EQ(WEXITSTATUS(status) == 0, h.written) << reason;
    const Ownership after = OwnershipOf(file);
    if (h.written) {
        EXPECT_EQ(ReadWholeFile(file), kNew);
        EXPECT_EQ(after.uid, h.after.uid);
        EXPECT_EQ(after.gid, h.after.gid);
        EXPECT_EQ(after.mode, h.after.mode);
    } else {
        EXPECT_NE(reason.find("set-"), std::string::npos) << reason;
        EXPECT_EQ(ReadWholeFile(file), kOld);
        EXPECT_EQ(after.uid, h.uid);
        EXPECT_EQ(after.gid, h.gid);
        EXPECT_EQ(after.mode, h.mode);
    }
    EXPECT_EQ(fault::Names(folder.Path()), std::set<std::string>{"tool"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FileHandover, ::testing::ValuesIn(kHandovers),
                         [](const auto& info) { return std::string(info.param.name); });

// --- temporary files ---

// A process that has ended: its id is free (until the system hands it out again).
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A write removes the temporary files a killed run of ours left in that folder, and nothing else:
// not those of a running process, not other names, not folders.
TEST(FileTemporaries, StaleOnesOfEndedRunsGoWithTheNextWrite) {
    fault::Folder folder;
    const std::string dead = std::to_string(EndedProcess());
    const std::string live = std::to_string(::getppid());
    const std::set<std::string> kept = {".kotobane-" + live + "-abcdef.tmp",
                                        ".kotobane-" + dead + "-abcdefg.tmp",
                                        ".kotobane-" + dead + "-abcdef.txt",
                                        "kotobane-" + dead + "-abcdef.tmp", ".kotobane-" + dead + "-abc.tmp"};
    for (const std::string& name : kept) fault::Put(folder.Path(name), kOld);
    fault::Put(folder.Path(".kotobane-" + dead + "-Ab12Zz.tmp"), kOld);
    std::filesystem::create_directory(folder.Path(".kotobane-" + dead + "-folder.tmp"));

    ASSERT_TRUE(WriteFileAtomically(folder.Path("out.txt"), kNew));
    std::set<std::string> expected = kept;
    expected.insert("out.txt");
    expected.insert(".kotobane-" + dead + "-folder.tmp");
    EXPECT_EQ(fault::Names(folder.Path()), expected);
}

// While a write is open, its temporary file stands beside the target under the recognisable name;
// an aborted write takes it away.
TEST(FileTemporaries, AnOpenWriteShowsItsTemporaryUnderOurName) {
    fault::Folder folder;
    const std::string target = folder.Path(Longname(255));
    AtomicFile file;
    ASSERT_TRUE(file.Open(target));
    file.Write(kNew);
    const std::set<std::string> names = fault::Names(folder.Path());
    ASSERT_EQ(names.size(), 1u);
    const std::string temp = *names.begin();
    const std::string prefix = ".kotobane-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(temp.rfind(prefix, 0), 0u) << temp;
    EXPECT_EQ(temp.size(), prefix.size() + 6 + 4) << temp;
    file.Abort();
    EXPECT_TRUE(fault::Names(folder.Path()).empty());
}

}  // namespace
