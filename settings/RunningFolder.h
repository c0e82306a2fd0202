#pragma once

// The running folder: the folder of the program file, which stored texts carry as a marker so that
// stored paths survive moving the program.

#include <string>

namespace kotobane {

// TAB "{$RunningFolder}" TAB: what stands in stored text for the running folder.
inline constexpr char RunningFolderMarker[] = "\t{$RunningFolder}\t";

// The program file's folder as CP932 text, without a trailing delimiter except for the root folder.
// Empty before the application object exists.
std::string RunningFolder();

// The program file's folder as a path of the file system (its own bytes), with the same delimiter rule.
std::string NativeRunningFolder();

// The program file's full path as a path of the file system. Empty before the application object exists.
std::string NativeProgramFilePath();

// The text with every occurrence of `folder`, compared without regard to letter case, replaced by
// `replacement`. An empty folder replaces nothing.
std::string ReplaceFolderIgnoringCase(const std::string& text, const std::string& folder,
                                      const std::string& replacement);

// The text with the first occurrence of `folder`, letter case included, replaced by `replacement`.
std::string ReplaceFirstFolder(const std::string& text, const std::string& folder,
                               const std::string& replacement);

}  // namespace kotobane
