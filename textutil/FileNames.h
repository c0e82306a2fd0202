#pragma once

// File names as the window shows and judges them: the caption's file suffix, extensions, the default
// extension of the file dialogs and the rule for a dropped file. Names are the bytes the system uses
// for file names: on Windows CP932 with "\" and ":" as delimiters (a delimiter is never the trail
// byte of a double-byte character), elsewhere any bytes with "/" as the delimiter.

#include <cstddef>
#include <string>
#include <string_view>

namespace kotobane {

// How the platform spells paths.
struct PathStyle {
    std::string_view Delimiters;  // the first one is the one the program writes
    bool Cp932;                   // delimiters are looked for by characters of CP932
};

inline constexpr PathStyle kWindowsPaths{"\\:", true};
inline constexpr PathStyle kPosixPaths{"/", false};
#ifdef _WIN32
inline constexpr PathStyle kNativePaths = kWindowsPaths;
#else
inline constexpr PathStyle kNativePaths = kPosixPaths;
#endif

// The 0-based offset of the last path delimiter of the name, npos when there is none.
std::size_t LastPathDelimiter(std::string_view name, const PathStyle& style = kNativePaths);

// The folder part of a name, up to and including its last delimiter; empty when there is none.
std::string ExtractFilePath(std::string_view name, const PathStyle& style = kNativePaths);
// What follows the last delimiter; the whole name when there is none.
std::string ExtractFileName(std::string_view name, const PathStyle& style = kNativePaths);
// The extension: from the last "." after the last delimiter to the end, the "." included; empty when
// there is none.
std::string ExtractFileExt(std::string_view name, const PathStyle& style = kNativePaths);

// The marker that stands for the program's folder in the caption: "<RunningFolder>" and the
// platform's delimiter. (Stored property texts have a marker of their own, RunningFolderMarker of
// settings/RunningFolder.h.)
std::string CaptionFolderMarker(const PathStyle& style = kNativePaths);

// The caption's suffix for a file: " [" file part "] - " folder part, the first occurrence of the
// program's folder (with its trailing delimiter, compared byte for byte, letter case included)
// replaced by the running-folder marker. Empty for an empty name.
std::string FileTitleSuffix(std::string_view name, std::string_view runningFolder,
                            const PathStyle& style = kNativePaths);

// The name a file dialog returns for a typed name: the default extension ("." and the extension) is
// added when the typed file part has no extension and the default is not empty.
std::string AddDefaultExt(std::string_view name, std::string_view defaultExt,
                          const PathStyle& style = kNativePaths);

// What the window does with files dropped on it.
enum class DropAction {
    OnlyOne,  // not exactly one file: the error box, nothing is loaded
    Load,     // an extension of the text kinds: loaded at once
    Ask,      // any other extension, or none: loaded only when the user agrees
};

// The rule for a drop of `count` files, the first of them `path`: the extension, lower-cased, is
// compared with ".txt", ".dat", ".css" and ".html".
DropAction DropActionFor(std::size_t count, std::string_view path, const PathStyle& style = kNativePaths);

}  // namespace kotobane
