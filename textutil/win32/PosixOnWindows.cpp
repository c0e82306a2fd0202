/*
 * Supplies POSIX calls on Windows over the C runtime's descriptors. KotobaneOpen maps open flags
 * onto CreateFileA and wraps the handle in a descriptor. Folders opened with O_DIRECTORY are
 * recorded in a mutex-guarded map, and the *at calls and fdopendir turn a descriptor and a name
 * back into a path through PathAt before calling the path-based routine. KotobaneRename tries
 * MoveFileExA and falls back to a rename by handle. memmem, mkostemp, pread, fcntl, kill and
 * IsDosDeviceName each work alone, and mkostemp creates its file through KotobaneOpen.
 */
#include "textutil/win32/PosixOnWindows.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Standard input and output carry bytes: the rewrite's CR LF must reach a pipe as it is. This object
// is linked in with the file calls above, which every program of ours that touches files uses.
const int kBinaryStandardStreams = [] {
    // Runs during this file's static initialisation, so no text-mode translation touches the
    // standard streams.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return 0;
}();

// Sharing and lock violations report EACCES like a plain denial; any code not listed becomes EIO.
int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        default:
            return EIO;
    }
}

// The folders opened with O_DIRECTORY: descriptor -> the folder's path and the handle behind the
// descriptor (a descriptor number used again for something else no longer matches its handle).
struct OpenFolder {
    std::string path;
    intptr_t handle;
};
std::mutex gFoldersMutex;
std::map<int, OpenFolder> gFolders;

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a folder at all. Only attribute-reading access
// is asked for.
int OpenFolderDescriptor(const char* path) {
    // Without FILE_SHARE_DELETE nobody renames or removes the folder while it is open: its path keeps
    // naming it.
    const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    // Once this succeeds, the descriptor owns the handle; only the failure path closes the handle
    // here.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(handle);
        return -1;
    }
    const std::lock_guard<std::mutex> lock(gFoldersMutex);
    // Assignment replaces any entry left under the same number by an earlier folder.
    gFolders[fd] = OpenFolder{path, reinterpret_cast<intptr_t>(handle)};
    return fd;
}

// The path of a name in a folder opened with O_DIRECTORY; false (errno EBADF) for another descriptor.
bool PathAt(int dir, const char* name, std::string& path) {
    // The current handle is fetched so that a number closed and reused for a file fails the handle
    // comparison and gives EBADF.
    const intptr_t handle = _get_osfhandle(dir);
    const std::lock_guard<std::mutex> lock(gFoldersMutex);
    const auto it = gFolders.find(dir);
    if (handle == -1 || it == gFolders.end() || it->second.handle != handle) {
        errno = EBADF;
        return false;
    }
    path = it->second.path;
    // "." names the folder itself; fdopendir asks for it this way.
    if (std::strcmp(name, ".") == 0) return true;
    // A drive's root ("C:\") ends with its delimiter already. (A last byte 0x5C of another folder
    // may be the second byte of a Japanese character: it is no delimiter.)
    if (!(path.size() == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))) path += '\\';
    path += name;
    return true;
}

}  // namespace

// An empty needle matches at the start of the haystack. The first condition keeps the unsigned
// subtraction from wrapping when the needle is longer than the haystack, in which case nothing is
// searched.
void* memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength) {
    if (needleLength == 0) return const_cast<void*>(haystack);
    const auto* h = static_cast<const unsigned char*>(haystack);
    const auto* n = static_cast<const unsigned char*>(needle);
    for (size_t i = 0; needleLength <= haystackLength && i <= haystackLength - needleLength; ++i) {
        if (h[i] == n[0] && std::memcmp(h + i, n, needleLength) == 0)
            return const_cast<unsigned char*>(h + i);
    }
    return nullptr;
}

// Rewrites the six trailing X's in place with characters from a set of 36 and retries while the
// name exists, up to 100 times. O_CLOEXEC is dropped from the caller's flags and _O_NOINHERIT
// stands in for it. Any error other than EEXIST returns at once, with errno from KotobaneOpen.
int mkostemp(char* name, int flags) {
    const std::size_t length = std::strlen(name);
    if (length < 6 || std::strcmp(name + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937 random(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - 6; i < length; ++i) name[i] = kLetters[random() % 36];
        const int fd =
            KotobaneOpen(name, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT | (flags & ~O_CLOEXEC),
                         _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The permission argument is read only with _O_CREAT. The attribute probe comes first: O_DIRECTORY
// needs an existing folder, while a missing path goes on so that creation can make it.
int KotobaneOpen(const char* path, int flags, ...) {
    int permissions = _S_IREAD | _S_IWRITE;
    if (flags & _O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        permissions = va_arg(arguments, int);
        va_end(arguments);
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (flags & O_DIRECTORY) {
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            errno = ErrnoOf(GetLastError());
            return -1;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = ENOTDIR;
            return -1;
        }
        return OpenFolderDescriptor(path);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    const int mode = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
    const DWORD access = mode == _O_RDONLY   ? GENERIC_READ
                         : mode == _O_WRONLY ? GENERIC_WRITE
                                             : GENERIC_READ | GENERIC_WRITE;
    // O_EXCL takes precedence over O_TRUNC. For example, _O_CREAT | _O_EXCL | _O_TRUNC gives
    // CREATE_NEW, which fails on an existing file instead of emptying it.
    DWORD disposition = OPEN_EXISTING;
    if ((flags & _O_CREAT) && (flags & _O_EXCL)) {
        disposition = CREATE_NEW;
    } else if ((flags & _O_CREAT) && (flags & _O_TRUNC)) {
        disposition = CREATE_ALWAYS;
    } else if (flags & _O_CREAT) {
        disposition = OPEN_ALWAYS;
    } else if (flags & _O_TRUNC) {
        disposition = TRUNCATE_EXISTING;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, (flags & _O_NOINHERIT) ? FALSE : TRUE};
    // FILE_SHARE_DELETE lets another handle rename over or delete the file while it is open here.
    // Permissions without _S_IWRITE make a newly created file read-only.
    const HANDLE handle = CreateFileA(
        path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
        (permissions & _S_IWRITE) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        // CREATE_NEW on an existing name fails with one of these codes; it becomes EEXIST, which
        // mkostemp's retry loop checks for.
        if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) errno = EEXIST;
        return -1;
    }
    // Only access, append and text/binary flags are passed on, because creation and truncation
    // were already done by CreateFileA.
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                        flags & (_O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND | _O_BINARY | _O_TEXT));
    if (fd < 0) CloseHandle(handle);
    return fd;
}

namespace {

// Renames over a target that is still open elsewhere (a file rewritten in place is open for reading
// while its replacement is renamed over it), as POSIX does: Windows 10 1709 and later on NTFS.
bool RenameOverOpenFile(const char* from, const char* to) {
    // With -1 as the source length, the count includes the terminating NUL.
    const int length = MultiByteToWideChar(CP_ACP, 0, to, -1, nullptr, 0);
    if (length <= 0) return false;
    // Renaming by handle needs DELETE access on the source.
    const HANDLE handle =
        CreateFileA(from, DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The buffer holds the structure and the whole wide name with its NUL, more than the
    // one-character name array inside the structure.
    const std::size_t size = sizeof(FILE_RENAME_INFO) + static_cast<std::size_t>(length) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The flags share their place with ReplaceIfExists (a union from Windows 10 on).
    const DWORD flags = 0x1 | 0x2;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    // The name's length is given in bytes and excludes the NUL.
    info->FileNameLength = static_cast<DWORD>((length - 1) * sizeof(wchar_t));
    MultiByteToWideChar(CP_ACP, 0, to, -1, info->FileName, length);
    const bool renamed =
        SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(22) /* FileRenameInfoEx */,
                                   info, static_cast<DWORD>(size));
    // CloseHandle may overwrite the last error, so the rename's error is saved and restored for
    // KotobaneRename to read.
    const DWORD code = GetLastError();
    CloseHandle(handle);
    SetLastError(code);
    return renamed;
}

}  // namespace

// MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed. Only a denial or
// sharing violation tries the by-handle rename, whose error then replaces the first.
int KotobaneRename(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) {
        if (RenameOverOpenFile(from, to)) return 0;
        code = GetLastError();
    }
    errno = ErrnoOf(code);
    return -1;
}

// The permission argument is read again and passed on explicitly, because KotobaneOpen is
// variadic.
int openat(int dir, const char* name, int flags, ...) {
    int permissions = _S_IREAD | _S_IWRITE;
    if (flags & _O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        permissions = va_arg(arguments, int);
        va_end(arguments);
    }
    std::string path;
    if (!PathAt(dir, name, path)) return -1;
    return KotobaneOpen(path.c_str(), flags, permissions);
}

// The flags argument is not read; the name is always removed as a file with _unlink.
int unlinkat(int dir, const char* name, int) {
    std::string path;
    if (!PathAt(dir, name, path)) return -1;
    return _unlink(path.c_str());
}

// Both descriptors must be recorded folders; the rename gets KotobaneRename's fallback for an open
// target.
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    std::string fromPath, toPath;
    if (!PathAt(fromDir, from, fromPath) || !PathAt(toDir, to, toPath)) return -1;
    return KotobaneRename(fromPath.c_str(), toPath.c_str());
}

int fstatat(int dir, const char* name, struct stat* st, int) {
    std::string path;
    if (!PathAt(dir, name, path)) return -1;
    return stat(path.c_str(), st);
}

// Reopens the folder by its path. The descriptor is closed only when opendir succeeds, so on
// failure the caller still owns it. Its map entry remains, but PathAt's handle check refuses the
// number once it is reused.
DIR* fdopendir(int dir) {
    std::string path;
    if (!PathAt(dir, ".", path)) return nullptr;
    DIR* entries = opendir(path.c_str());
    if (entries) close(dir);
    return entries;
}

// Emulated by seeking: the saved position and errno are restored after the read, so no other
// thread may use the descriptor during the call. A request over INT_MAX reads at most INT_MAX
// bytes, as a short read allows.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    const __int64 position = _lseeki64(fd, 0, SEEK_CUR);
    if (position < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const unsigned int chunk = count > INT_MAX ? INT_MAX : static_cast<unsigned int>(count);
    const int n = _read(fd, buffer, chunk);
    const int code = errno;
    _lseeki64(fd, position, SEEK_SET);
    errno = code;
    return n;
}

// Supports only F_DUPFD_CLOEXEC. The duplicate handle is not inheritable, and its descriptor
// carries _O_NOINHERIT.
int fcntl(int fd, int command, ...) {
    if (command != F_DUPFD_CLOEXEC) {
        errno = EINVAL;
        return -1;
    }
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) {
        errno = EBADF;
        return -1;
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    const int copied = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY | _O_NOINHERIT);
    if (copied < 0) CloseHandle(copy);
    return copied;
}

// Supports only signal 0, the existence probe. Only ERROR_INVALID_PARAMETER from OpenProcess means
// the process is absent; any other failure counts as a live process.
int kill(pid_t pid, int signal) {
    if (signal != 0) {
        errno = EINVAL;
        return -1;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        // No such process; one that exists but is not ours to look at gives "access denied".
        if (GetLastError() == ERROR_INVALID_PARAMETER) {
            errno = ESRCH;
            return -1;
        }
        return 0;
    }
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    if (ended) {
        errno = ESRCH;
        return -1;
    }
    return 0;
}

// The base name runs up to the first '.' or ':', with trailing spaces removed and letters
// uppercased. "nul.txt" gives "NUL" and "com1 :x" gives "COM1", both device names, while "COM0" is
// not one because only digits 1–9 count.
bool IsDosDeviceName(const char* name) {
    std::string base(name, std::strcspn(name, ".:"));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (base == "NUL" || base == "CON" || base == "PRN" || base == "AUX") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}
