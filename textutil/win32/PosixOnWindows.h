#pragma once

// The POSIX calls of the byte-text core and the batch tool (files, and memmem), on Windows (mingw-w64 with the
// Microsoft C runtime). The build puts this header ahead of every source of textutil/ and cli/ when
// it targets Windows, so that the file code is the same on both systems:
// - every open with O_CLOEXEC opens in binary mode (no CR LF translation, no end at Ctrl+Z) and is
//   not inherited;
// - a file is opened so that it can still be renamed over or deleted while open (FILE_SHARE_DELETE),
//   as on POSIX: rewriting a file in place replaces the file that is being read;
// - file names are the system's ANSI code page bytes (code page 932 on a Japanese Windows), as the
//   C runtime takes them;
// - rename replaces an existing target, as POSIX rename does (MoveFileEx with REPLACE_EXISTING and
//   WRITE_THROUGH);
// - a temporary file is created exclusively, fsync is _commit, and there are neither symbolic links
//   nor permission bits to keep beyond the read-only attribute.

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
