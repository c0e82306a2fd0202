#pragma once

// Faults of the file system for the fault tests: a folder without write rights, a read-only file, a
// full file system and a vanished folder. As root, permission bits do not stop a write, so the test
// process moves into a mount namespace of its own and uses read-only bind mounts and a small tmpfs;
// those mounts vanish with the process. Each call gives an empty string when the fault is in place,
// otherwise the reason it cannot be set up here (for GTEST_SKIP).

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace fault {

// Moves this process into a mount namespace of its own (once); mounts made later stay private to it.
inline std::string Isolate() {
    static const std::string reason = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace here: ") + std::strerror(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        return {};
    }();
    return reason;
}

// A fresh folder under the system's temporary folder, removed with its contents (mounts inside
// detached first) when the object goes.
class Folder {
public:
    Folder() = default;
    // The mounts and the rights go first; the temporary folder then removes what is left.
    ~Folder() {
        for (auto it = FMounts.rbegin(); it != FMounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        for (const std::string& path : FReadOnly) ::chmod(path.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::permissions(FFolder.Path(), std::filesystem::perms::owner_all, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& Path() const { return FFolder.Path(); }
    std::string Path(const std::string& name) const { return FFolder.Path() + "/" + name; }

    // A tmpfs of about `kilobytes` on the sub-folder `name` (created); the folder's path.
    std::string SmallFileSystem(const std::string& name, int kilobytes, std::string* reason) {
        const std::string dir = Path(name);
        std::filesystem::create_directories(dir);
        *reason = Isolate();
        if (!reason->empty()) return dir;
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            *reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        else
            FMounts.push_back(dir);
        return dir;
    }

    // Makes a folder or a file read-only: without write rights for a normal user, as a read-only bind
    // mount on itself for root (whom permission bits do not stop).
    std::string MakeReadOnly(const std::string& path) {
        if (::geteuid() != 0) {
            struct stat st {};
            ::stat(path.c_str(), &st);
            if (::chmod(path.c_str(), st.st_mode & ~0222) != 0) return std::strerror(errno);
            FReadOnly.insert(path);
            return {};
        }
        if (std::string reason = Isolate(); !reason.empty()) return reason;
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot bind-mount: ") + std::strerror(errno);
        FMounts.push_back(path);
        if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return std::string("cannot make a bind mount read-only: ") + std::strerror(errno);
        return {};
    }

private:
    testsupport::TempFolder FFolder{"kotobane-fault-"};
    std::vector<std::string> FMounts;
    std::set<std::string> FReadOnly;
};

// Fills the file system of a folder until no byte fits; false when it never filled up.
inline bool FillUp(const std::string& dir) {
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    static const std::string block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0) full = errno == ENOSPC;
        while (!full && n >= 0 && n < static_cast<ssize_t>(block.size())) {
            const ssize_t more = ::write(fd, "f", 1);
            if (more < 0) full = errno == ENOSPC;
            if (more <= 0) break;
        }
    }
    ::close(fd);
    return full;
}

// The names in a folder.
inline std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// Writes bytes as a file, plainly (the tests' own set-up).
inline void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace fault
