#include "textutil/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>

#include "textutil/TextLines.h"

#ifdef _WIN32
#include "textutil/FileNames.h"
#endif

namespace kotobane {

namespace {

void SetError(std::string* error, int code) {
    if (error) *error = std::strerror(code);
}

// Temporary files being written, removed by the handler of the signals that end the process. A slot
// holds the folder's descriptor (-1 when free, -2 while it is being filled) and the file's name. The
// slots come in blocks: a first one for the usual few files, and more, never freed, for a run that
// holds many temporary files at once; the handler walks the chain without taking a lock.
struct TempSlot {
    std::atomic<int> dir{-1};
    char name[64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
struct TempBlock {
    TempBlock(TempSlot* first, int n) : slots(first), size(n) {}
    TempSlot* slots;
    int size;
    std::atomic<TempBlock*> next{nullptr};
};
constexpr int kFirstTempSlots = 16;
constexpr int kMoreTempSlots = 1024;
TempSlot gFirstTempSlots[kFirstTempSlots];
TempBlock gTempBlocks(gFirstTempSlots, kFirstTempSlots);
// Set when the process is ending on a signal; gMaking counts the threads making a temporary file.
std::atomic<bool> gEnding{false};
std::atomic<int> gMaking{0};

extern "C" void RemoveTemporariesAndEnd(int signal) {
    // No thread starts making a temporary file from now on, and those making one finish first (a
    // moment at most), so that every file there is is registered when the slots are read.
    gEnding.store(true);
    for (int waited = 0; gMaking.load() > 0 && waited < 200; ++waited) {
        struct timespec pause {
            0, 5 * 1000 * 1000
        };
        ::nanosleep(&pause, nullptr);
    }
    for (TempBlock* block = &gTempBlocks; block; block = block->next.load())
        for (int i = 0; i < block->size; ++i) {
            const int dir = block->slots[i].dir.load();
            if (dir >= 0) ::unlinkat(dir, block->slots[i].name, 0);
        }
    ::raise(signal);
}

// Catches SIGINT, SIGTERM and SIGHUP where nobody else has taken them (their action is the default,
// ending the process), so that a temporary file does not outlive the process.
void CatchEndingSignals() {
    static std::once_flag once;
#ifdef _WIN32
    // Windows has SIGINT (Ctrl+C, on a thread of its own) and SIGTERM (raised in the process only),
    // no SIGHUP and no sigaction: signal() resets the action to the default before the handler runs,
    // as SA_RESETHAND does. Closing the console window ends the process without a signal.
    std::call_once(once, [] {
        for (const int sig : {SIGINT, SIGTERM}) {
            const auto old = std::signal(sig, RemoveTemporariesAndEnd);
            if (old != SIG_DFL && old != SIG_ERR) std::signal(sig, old);
        }
    });
#else
    std::call_once(once, [] {
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0) continue;
            if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = RemoveTemporariesAndEnd;
            sigemptyset(&action.sa_mask);
            for (const int other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, other);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(sig, &action, nullptr);
        }
    });
#endif
}

int RegisterTemporary(int dir, const std::string& name) {
    if (name.size() >= sizeof(TempSlot::name)) return -1;
    static std::mutex growing;
    for (;;) {
        int base = 0;
        TempBlock* last = nullptr;
        for (TempBlock* block = &gTempBlocks; block; block = block->next.load()) {
            for (int i = 0; i < block->size; ++i) {
                int expected = -1;
                if (!block->slots[i].dir.compare_exchange_strong(expected, -2)) continue;
                std::memcpy(block->slots[i].name, name.c_str(), name.size() + 1);
                block->slots[i].dir.store(dir);
                return base + i;
            }
            base += block->size;
            last = block;
        }
        const std::lock_guard<std::mutex> lock(growing);
        if (!last->next.load()) last->next.store(new TempBlock(new TempSlot[kMoreTempSlots], kMoreTempSlots));
    }
}

void UnregisterTemporary(int slot) {
    if (slot < 0) return;
    for (TempBlock* block = &gTempBlocks; block; block = block->next.load()) {
        if (slot < block->size) {
            block->slots[slot].dir.store(-1);
            return;
        }
        slot -= block->size;
    }
}

constexpr std::string_view kTempPrefix = ".kotobane-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 6;

// A name ".kotobane-<pid>-<six letters or digits>.tmp", short whatever the target's name.
std::string TemporaryName() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
    const std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < kTempRandom; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name + std::string(kTempSuffix);
}

// The process id in a temporary file's name; 0 when the name is not one of ours.
pid_t TemporaryOwner(std::string_view name) {
    if (name.size() <= kTempPrefix.size() + kTempSuffix.size() ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return 0;
    name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != kTempRandom)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    return pid;
}

// Removes the temporary files of ours that a process killed outright left in the folder: regular
// files of this user whose process is gone. Each folder is looked through once per process.
void RemoveStaleTemporaries(int dir, const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!done.insert(folder).second) return;
    }
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t pid = TemporaryOwner(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The descriptor of this process that a path names ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"),
// given its folder with links resolved and its name; -1 for any other path.
int OwnDescriptor(const std::string& folder, const std::string& name) {
    if (folder == "/dev") {
        if (name == "stdin") return STDIN_FILENO;
        if (name == "stdout") return STDOUT_FILENO;
        if (name == "stderr") return STDERR_FILENO;
        return -1;
    }
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::string self = "/proc/" + std::to_string(::getpid());
    const bool own = folder == "/dev/fd" || folder == self + "/fd" ||
                     (folder.rfind(self + "/task/", 0) == 0 && folder.size() > 3 &&
                      folder.compare(folder.size() - 3, 3, "/fd") == 0);
    return own ? std::atoi(name.c_str()) : -1;
}

enum class TargetKind { NewName, Regular, Descriptor, Stream };

struct Resolved {
    int error = 0;
    TargetKind kind = TargetKind::NewName;
    std::string folder;  // links resolved
    std::string name;
    std::string full;
    struct stat st {};
    int fd = -1;  // for a descriptor of this process
};

// What a path names, symbolic links followed, also to a name that does not exist yet.
Resolved Resolve(std::string path) {
    Resolved r;
    for (int links = 0; links < 40; ++links) {
        if (path.empty()) {
            r.error = ENOENT;
            return r;
        }
#ifdef _WIN32
        // The delimiter is a "\" or "/" that is not the second byte of a Japanese character; a
        // drive's root ("C:\") keeps it, as "C:" alone is the current folder of that drive.
        static constexpr PathStyle kDelimiters{"\\/", true};
        const std::size_t slash = LastPathDelimiter(path, kDelimiters);
        const bool root = slash == 0 || (slash == 2 && path[1] == ':');
        const std::string folder = slash == std::string::npos ? "."
                                   : root                     ? path.substr(0, slash + 1)
                                                              : path.substr(0, slash);
#else
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
#endif
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {  // a folder by its form
            struct stat st {};
            r.error = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
            return r;
        }
        char real[PATH_MAX];
        if (!::realpath(folder.c_str(), real)) {
            r.error = errno;
            return r;
        }
        r.folder = real;
        r.name = name;
#ifdef _WIN32
        // _fullpath gives a drive's root with its delimiter and any other folder without one.
        r.full = r.folder + (r.folder.size() == 3 && r.folder[1] == ':' ? "" : "\\") + name;
#else
        r.full = (r.folder == "/" ? "" : r.folder) + "/" + name;
#endif
        r.fd = OwnDescriptor(r.folder, name);
        if (r.fd >= 0) {
            r.kind = TargetKind::Descriptor;
            return r;
        }
#ifdef _WIN32
        // "NUL", "CON" and the like name a device in every folder: written as a stream by that name.
        if (IsDosDeviceName(name.c_str())) {
            r.full = name;
            r.kind = TargetKind::Stream;
            return r;
        }
#endif
        if (::lstat(r.full.c_str(), &r.st) != 0) {
            r.error = errno == ENOENT ? 0 : errno;
            r.kind = TargetKind::NewName;
            return r;
        }
        if (S_ISLNK(r.st.st_mode)) {
            std::string link(PATH_MAX, '\0');
            const ssize_t n = ::readlink(r.full.c_str(), link.data(), link.size());
            if (n < 0) {
                r.error = errno;
                return r;
            }
            link.resize(static_cast<std::size_t>(n));
            path = !link.empty() && link[0] == '/' ? link : r.folder + "/" + link;
            continue;
        }
        if (S_ISDIR(r.st.st_mode))
            r.error = EISDIR;
        else
            r.kind = S_ISREG(r.st.st_mode) ? TargetKind::Regular : TargetKind::Stream;
        return r;
    }
    r.error = ELOOP;
    return r;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(error, EISDIR);
        return std::nullopt;
    }
    std::string data;
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            SetError(error, code);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error) {
    // Without O_NONBLOCK opening a named pipe waits for a writer, which may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        SetError(error, errno);
        return std::nullopt;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int code = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        SetError(error, code);
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        SetError(error, EFBIG);
        return std::nullopt;
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        // One byte more than allowed tells a file that grew past the limit.
        const std::size_t left = maxBytes - data.size();
        const ssize_t n = ::read(fd, buffer, left < sizeof buffer ? left + 1 : sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            SetError(error, code);
            return std::nullopt;
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) {
            ::close(fd);
            SetError(error, EFBIG);
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

bool AtomicFile::Open(const std::string& path, std::string* error) {
    Abort();
    FErrno = 0;
    FSize = FWrittenBack = 0;
    FTarget = path;
    FFailedFolder.clear();
    const Resolved r = Resolve(path);
    if (r.error != 0) {
        SetError(error, r.error);
        return false;
    }
    if (r.kind == TargetKind::Descriptor) {
        const bool open = OpenDescriptor(r.fd, error);
        FTarget = path;
        return open;
    }
    if (r.kind == TargetKind::Stream) {
        FFd = ::open(r.full.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (FFd < 0) {
            SetError(error, errno);
            return false;
        }
        FStream = true;
        return true;
    }

    FTarget = r.full;
    FName = r.name;
    const bool exists = r.kind == TargetKind::Regular;
    // An existing read-only file is refused, as an in-place write would be; a file without any write
    // permission bit is read-only for the superuser too.
    if (exists && ::access(FTarget.c_str(), W_OK) != 0) {
        const int code = errno;
        if (code == EROFS) FFailedFolder = r.folder;
        SetError(error, code);
        return false;
    }
    if (exists && (r.st.st_mode & 0222) == 0) {
        SetError(error, EACCES);
        return false;
    }
    if (exists) {
        FMode = r.st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        FMode = 0666 & ~mask;
    }
    FDir = ::open(r.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) {
        SetError(error, errno);
        return false;
    }
    CatchEndingSignals();
    RemoveStaleTemporaries(FDir, r.folder);
    for (int tries = 0; FFd < 0 && tries < 100; ++tries) {
        FTempName = TemporaryName();
        ++gMaking;
        while (gEnding.load()) {  // the process is ending: this thread makes nothing more
            --gMaking;
            struct timespec pause {
                1, 0
            };
            ::nanosleep(&pause, nullptr);
            ++gMaking;
        }
        FSlot = RegisterTemporary(FDir, FTempName);
        FFd = ::openat(FDir, FTempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        --gMaking;
        if (FFd >= 0) break;
        const int code = errno;
        UnregisterTemporary(FSlot);
        FSlot = -1;
        FTempName.clear();
        if (code == EEXIST) continue;
        if (code == EACCES || code == EPERM || code == EROFS) FFailedFolder = r.folder;
        Abort();
        SetError(error, code);
        return false;
    }
    if (FFd < 0) {
        Abort();
        SetError(error, EEXIST);
        return false;
    }
    if (!exists) return true;
#ifndef _WIN32
    // The owner and the group stay where this process may set them. A set-user-ID or set-group-ID
    // bit is never carried onto a file that would belong to someone else: such a file is refused.
    struct stat made {};
    if (::fstat(FFd, &made) == 0 && (made.st_uid != r.st.st_uid || made.st_gid != r.st.st_gid)) {
        if (::fchown(FFd, r.st.st_uid, r.st.st_gid) != 0 && made.st_gid != r.st.st_gid)
            (void)::fchown(FFd, static_cast<uid_t>(-1), r.st.st_gid);
        ::fstat(FFd, &made);
    }
    const char* refusal = nullptr;
    if (made.st_uid != r.st.st_uid && (FMode & (S_ISUID | S_ISGID)))
        refusal = "its owner cannot be kept, and it is a set-user-ID or set-group-ID file";
    else if (made.st_gid != r.st.st_gid && (FMode & S_ISGID))
        refusal = "its group cannot be kept, and it is a set-group-ID file";
    if (refusal) {
        Abort();
        if (error) *error = refusal;
        return false;
    }
#endif  // Windows files have neither owner and group to keep nor set-ID bits.
    return true;
}

bool AtomicFile::OpenDescriptor(int fd, std::string* error) {
    Abort();
    FErrno = 0;
    FSize = FWrittenBack = 0;
    FTarget = "/dev/fd/" + std::to_string(fd);
    FFailedFolder.clear();
    FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0) {
        SetError(error, errno);
        return false;
    }
    FStream = true;
    return true;
}

void AtomicFile::Write(std::string_view data) {
    if (FFd < 0) return;
    while (FErrno == 0 && !data.empty()) {
        const ssize_t n = ::write(FFd, data.data(), data.size());
        if (n < 0) {
            if (errno != EINTR) FErrno = errno;
            continue;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        FSize += static_cast<std::size_t>(n);
    }
#ifdef __linux__
    // The disk starts on a long replacement while the rest of it is still being made, so that the
    // flush before the rename has little left to wait for. Only a start: the flush still decides.
    if (!FStream && FErrno == 0 && FSize - FWrittenBack >= kWriteBackEvery) {
        ::sync_file_range(FFd, static_cast<off_t>(FWrittenBack), static_cast<off_t>(FSize - FWrittenBack),
                          SYNC_FILE_RANGE_WRITE);
        FWrittenBack = FSize;
    }
#endif
}

bool AtomicFile::Finish(bool sync, std::string* error) {
    if (FFd < 0 || FStream) {
        SetError(error, EBADF);
        return false;
    }
    if (FErrno == 0 && ::fchmod(FFd, FMode) != 0) FErrno = errno;
#ifndef _WIN32
    if (FErrno == 0 && FTimesSet) {
        const struct timespec times[2] = {FTimes[0], FTimes[1]};
        if (::futimens(FFd, times) != 0) FErrno = errno;
    }
#endif
    if (FErrno == 0 && sync && ::fsync(FFd) != 0) FErrno = errno;
    if (::close(FFd) != 0 && FErrno == 0) FErrno = errno;
    FFd = -1;
    if (FErrno != 0) {
        const int code = FErrno;
        Abort();
        SetError(error, code);
        return false;
    }
    FFinished = true;
    return true;
}

void AtomicFile::KeepTimes(const struct timespec& access, const struct timespec& modification) {
    FTimes[0] = access;
    FTimes[1] = modification;
    FTimesSet = true;
}

bool AtomicFile::Commit(std::string* error) {
    if (!FFinished && !FStream && FFd >= 0 && !Finish(true, error)) return false;
    if (FFd < 0 && !FFinished) {
        SetError(error, EBADF);
        return false;
    }
    if (FStream && ::close(FFd) != 0 && FErrno == 0) FErrno = errno;
    if (FStream) FFd = -1;
    if (!FStream && FErrno == 0 && ::renameat(FDir, FTempName.c_str(), FDir, FName.c_str()) != 0)
        FErrno = errno;
    if (FErrno != 0) {
        const int code = FErrno;
        Abort();
        SetError(error, code);
        return false;
    }
    FTempName.clear();
    Abort();
    return true;
}

void AtomicFile::Abort() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTempName.empty()) ::unlinkat(FDir, FTempName.c_str(), 0);
    FTempName.clear();
    UnregisterTemporary(FSlot);
    FSlot = -1;
    if (FDir >= 0) ::close(FDir);
    FDir = -1;
    FStream = false;
    FFinished = false;
}

bool AtomicFile::SameAsTarget() const {
    if (FStream || FFd < 0 || FErrno != 0) return false;
    const int target = ::openat(FDir, FName.c_str(), O_RDONLY | O_CLOEXEC);
    if (target < 0) return false;
    struct stat st {};
    bool same =
        ::fstat(target, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == FSize;
    static constexpr std::size_t kBlock = 1 << 16;
    std::string ours(kBlock, '\0'), theirs(kBlock, '\0');
    for (off_t at = 0; same && static_cast<std::size_t>(at) < FSize;) {
        const ssize_t a = ::pread(FFd, ours.data(), kBlock, at);
        const ssize_t b = ::pread(target, theirs.data(), kBlock, at);
        same = a > 0 && a == b && std::memcmp(ours.data(), theirs.data(), static_cast<std::size_t>(a)) == 0;
        at += a;
    }
    ::close(target);
    return same;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    file.Write(data);
    return file.Commit(error);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const TextLine& line : TextLines(text, kAnyBreak)) lines.emplace_back(line.Text);
    return lines;
}

}  // namespace kotobane
