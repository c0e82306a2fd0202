#pragma once

// The POSIX calls of the byte-text core and the batch tool (files, and memmem), on Windows (mingw-w64 with
// the Microsoft C runtime). The build puts this header ahead of every source of textutil/ and cli/ when it
// targets Windows, so that the file code is the same on both systems:
// - every open with O_CLOEXEC opens in binary mode (no CR LF translation, no end at Ctrl+Z) and is
//   not inherited;
// - a file is opened so that it can still be renamed over or deleted while open (FILE_SHARE_DELETE),
//   as on POSIX: rewriting a file in place replaces the file that is being read;
// - file names are the system's ANSI code page bytes (code page 932 on a Japanese Windows), as the
//   C runtime takes them;
// - rename replaces an existing target, as POSIX rename does (MoveFileEx with REPLACE_EXISTING and
//   WRITE_THROUGH);
// - a temporary file is created exclusively, fsync is _commit, and there are neither symbolic links
//   nor permission bits to keep beyond the read-only attribute;
// - a folder opened with O_DIRECTORY is a descriptor of its own that remembers the folder's path, so
//   that the *at calls work relative to it (by that path: it is opened so that nobody renames or
//   removes the folder while it is open, and the path keeps naming it);
// - there are no named pipes or terminals in the file system: O_NONBLOCK and O_NOCTTY change nothing;
// - kill takes only the signal 0, whether a process lives.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_PATH
#define O_PATH 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0x1000000  // beyond the C runtime's _O_ flags
#endif
#ifndef AT_SYMLINK_NOFOLLOW
#define AT_SYMLINK_NOFOLLOW 0x100
#endif
#ifndef F_DUPFD_CLOEXEC
#define F_DUPFD_CLOEXEC 1030
#endif

inline int lstat(const char* path, struct stat* st) {
    return stat(path, st);
}
inline char* realpath(const char* path, char* resolved) {
    return _fullpath(resolved, path, PATH_MAX);
}
inline int fchmod(int, mode_t) {
    return 0;
}
inline int fsync(int fd) {
    return _commit(fd);
}
inline ssize_t readlink(const char*, char*, size_t) {
    errno = EINVAL;  // no symbolic links
    return -1;
}
// Files have no owner that the C runtime knows: stat gives 0, and so does this.
inline int geteuid() {
    return 0;
}

// The first occurrence of a byte string in another (a GNU call the C runtime lacks).
void* memmem(const void* haystack, size_t haystackLength, const void* needle, size_t needleLength);

// Creates a new file from a name ending in "XXXXXX", in binary mode; the descriptor, or -1.
int mkostemp(char* name, int flags);

// open that lets the file be renamed over or deleted while it is open; a folder gives EISDIR.
int KotobaneOpen(const char* path, int flags, ...);
#define open KotobaneOpen

// rename that replaces an existing target.
int KotobaneRename(const char* from, const char* to);
#define rename KotobaneRename

// The *at calls relative to a folder opened with O_DIRECTORY; a descriptor that is no such folder
// gives EBADF.
int openat(int dir, const char* name, int flags, ...);
int unlinkat(int dir, const char* name, int flags);
int renameat(int fromDir, const char* from, int toDir, const char* to);
int fstatat(int dir, const char* name, struct stat* st, int flags);

// The folder of a descriptor opened with O_DIRECTORY, for reading its entries; the descriptor is
// closed, as the DIR now stands for it.
DIR* fdopendir(int dir);

// Reads at an offset; the descriptor's position stays where it was.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);

// F_DUPFD_CLOEXEC only: a copy of the descriptor that child processes do not inherit.
int fcntl(int fd, int command, ...);

// Signal 0 only: 0 when the process lives, else -1 with ESRCH.
int kill(pid_t pid, int signal);

// Whether a file name is one of the devices that Windows finds under that name in any folder (NUL,
// CON, PRN, AUX, COM1 to COM9, LPT1 to LPT9, in any letter case, also with an extension: "nul.txt").
bool IsDosDeviceName(const char* name);
