#pragma once

// Whole-file reading and the writing of output files, with the system's reason on failure.

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// The bytes of a file, or nothing with `error` set to the system's reason.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

// The bytes of a regular file of at most `maxBytes` bytes, or nothing with `error` set: a named pipe, a
// device, a socket or a folder is refused without waiting on it, and so is a file that is, or grows
// while it is read, larger than `maxBytes`.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error = nullptr);

// Writes the bytes to `path` by the rules of AtomicFile. On failure a replaced file is untouched, no
// temporary file is left, and `error` holds the reason.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// An output file. What the target path names decides how it is written:
//  - a regular file, or a name that does not exist yet: replaced atomically. The bytes go to a
//    temporary file in the same folder, named ".kotobane-<process id>-<six characters>.tmp", which is
//    flushed to disk and renamed over the target once complete. The file keeps its permissions, its
//    owner and its group (as far as this process may set them; the owner cannot change while a
//    set-user-ID or set-group-ID bit is kept, so such a file is refused instead). An existing file
//    without write permission is refused, for the superuser too. The new file has a new inode: other
//    hard links of the old file keep the old bytes.
//  - standard output, standard error or another descriptor of this process ("/dev/stdout",
//    "/dev/fd/N", "/proc/self/fd/N"): written to that descriptor as it stands, so that a shell's ">>"
//    appends.
//  - a device, a named pipe or a socket: opened and written to as a stream.
//  - a folder: refused.
// A symbolic link is followed to what it names, also when that does not exist yet (the link stays and
// its target is created). Until Commit succeeds a replaced target is untouched; a stream has had its
// bytes as they were written. A temporary file is removed on failure and when the process ends on
// SIGINT, SIGTERM or SIGHUP; one left by a process that was killed outright is removed by the next
// replacement in that folder, once its process is gone.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { Abort(); }

    // Prepares writing to `path`; false with the reason when it cannot.
    bool Open(const std::string& path, std::string* error = nullptr);
    // Prepares writing to an open descriptor of this process as a stream (it is duplicated, not taken).
    bool OpenDescriptor(int fd, std::string* error = nullptr);
    // Writes bytes; after a failure further writes are ignored and Commit reports it.
    void Write(std::string_view data);
    // Finishes: a replacement is flushed, given its permissions and renamed over the target; a stream
    // is closed. False with the reason on failure.
    bool Commit(std::string* error = nullptr);
    // The first half of Commit for a replacement, for putting many files in place together: the
    // temporary file gets its permissions (and the times of KeepTimes), is flushed to disk when `sync`
    // (otherwise the caller flushes its file system, e.g. with syncfs, before Commit) and is closed;
    // Commit then only renames it over the target. False with the reason on failure, and the temporary
    // file is gone.
    bool Finish(bool sync, std::string* error = nullptr);
    // The access and modification times the replacement gets in Finish or Commit (not on Windows).
    void KeepTimes(const struct timespec& access, const struct timespec& modification);
    // True after Finish, until Commit or Abort.
    bool Finished() const noexcept { return FFinished; }
    // Drops the temporary file; a replaced target stays as it was. A stream is closed.
    void Abort();

    // True when the target is written as a stream: its bytes went out as they were written.
    bool IsStream() const noexcept { return FStream; }
    // True when the bytes written so far are those of the target as it stands (a replacement only).
    bool SameAsTarget() const;
    std::size_t Size() const noexcept { return FSize; }
    // The path of the file that is replaced, symbolic links followed; the path given for a stream.
    const std::string& Target() const noexcept { return FTarget; }
    // After a failed Open: the folder in which no file could be made (no write permission, a
    // read-only file system), to name it in a message; empty otherwise.
    const std::string& FailedFolder() const noexcept { return FFailedFolder; }

private:
    std::string FTarget;
    std::string FName;      // the target's name in the folder FDir
    std::string FTempName;  // in the folder FDir; empty for a stream
    std::string FFailedFolder;
    int FDir = -1;
    int FSlot = -1;  // where the temporary file is registered for removal on a signal
    mode_t FMode = 0644;
    int FFd = -1;
    int FErrno = 0;
    bool FStream = false;
    bool FFinished = false;  // written, flushed as asked and closed; Commit renames it
    bool FTimesSet = false;
    struct timespec FTimes[2] = {};
    std::size_t FSize = 0;
    std::size_t FWrittenBack = 0;  // a replacement's bytes before this are on their way to the disk
    static constexpr std::size_t kWriteBackEvery = 2 << 20;
};

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a final line break adds no
// empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace kotobane
