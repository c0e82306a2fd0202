#pragma once

// Whole-file reading and atomic replacement of files, with the system's reason on failure.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a file, or nothing with `error` set to the system's reason.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

// The bytes of a regular file of at most `maxBytes` bytes, or nothing with `error` set: a named pipe, a
// device, a socket or a folder is refused without waiting on it, and so is a file that is, or grows
// while it is read, larger than `maxBytes`.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error = nullptr);

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, keeping an existing target's permissions (a symbolic link is followed to its file).
// On failure the target is untouched, no temporary file is left, and `error` holds the reason.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// A file replaced atomically: written to a temporary file beside it and renamed over it once
// complete and flushed to disk, keeping an existing file's permissions (a symbolic link is followed
// to its file). An existing file without write permission is refused, for the superuser too. Until
// Commit succeeds the target is untouched; on failure no temporary file is left.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { Abort(); }

    // Creates the temporary file for `path`; false with the system's reason when it cannot.
    bool Open(const std::string& path, std::string* error = nullptr);
    // Writes bytes; after a failure further writes are ignored and Commit reports it.
    void Write(std::string_view data);
    // Flushes, sets the permissions and renames over the target; false with the reason on failure.
    bool Commit(std::string* error = nullptr);
    // Drops the temporary file; the target stays as it was.
    void Abort();

    std::size_t Size() const noexcept { return FSize; }
    const std::string& TempPath() const noexcept { return FTemp; }
    const std::string& Target() const noexcept { return FTarget; }

private:
    std::string FTarget, FTemp;
    mode_t FMode = 0644;
    int FFd = -1;
    int FErrno = 0;
    std::size_t FSize = 0;
};

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a final line break adds no
// empty line.
std::vector<std::string> SplitLines(std::string_view text);
