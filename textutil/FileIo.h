#pragma once

// Whole-file reading and atomic replacement of files, with the system's reason on failure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a file, or nothing with `error` set to the system's reason.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames it over
// the target, keeping an existing target's permissions (a symbolic link is followed to its file).
// On failure the target is untouched, no temporary file is left, and `error` holds the reason.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a final line break adds no
// empty line.
std::vector<std::string> SplitLines(std::string_view text);
