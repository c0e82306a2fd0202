#include "textutil/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

void SetError(std::string* error, int code) {
    if (error) *error = std::strerror(code);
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
    FSize = 0;
    FTarget = path;
    char resolved[PATH_MAX];
    struct stat linkStat {};
    if (::lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode) &&
        ::realpath(path.c_str(), resolved))
        FTarget = resolved;

    struct stat old {};
    const bool exists = ::stat(FTarget.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        SetError(error, EISDIR);
        return false;
    }
    // An existing read-only file is refused, as an in-place write would be; a file without any write
    // permission bit is read-only for the superuser too.
    if (exists && ::access(FTarget.c_str(), W_OK) != 0) {
        SetError(error, errno);
        return false;
    }
    if (exists && (old.st_mode & 0222) == 0) {
        SetError(error, EACCES);
        return false;
    }
    if (exists) {
        FMode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        FMode = 0666 & ~mask;
    }
    FTemp = FTarget + ".XXXXXX";
    FFd = ::mkostemp(FTemp.data(), O_CLOEXEC);
    if (FFd < 0) {
        SetError(error, errno);
        FTemp.clear();
        return false;
    }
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
}

bool AtomicFile::Commit(std::string* error) {
    if (FFd < 0) {
        SetError(error, EBADF);
        return false;
    }
    if (FErrno == 0 && (::fchmod(FFd, FMode) != 0 || ::fsync(FFd) != 0)) FErrno = errno;
    if (::close(FFd) != 0 && FErrno == 0) FErrno = errno;
    FFd = -1;
    if (FErrno == 0 && ::rename(FTemp.c_str(), FTarget.c_str()) != 0) FErrno = errno;
    if (FErrno != 0) {
        const int code = FErrno;
        Abort();
        SetError(error, code);
        return false;
    }
    FTemp.clear();
    return true;
}

void AtomicFile::Abort() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
    FTemp.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    file.Write(data);
    return file.Commit(error);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}
