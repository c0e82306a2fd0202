#pragma once

// The files a run over many files takes: those named on the command line, and with --recursive those
// found in the folders named there.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/Glob.h"

namespace kotobane {

struct WalkOptions {
    bool recursive = false;
    bool hidden = false;       // take files and folders whose names start with "."
    bool followLinks = false;  // follow symbolic links found in the folders
    PathFilter filter;
};

struct WalkResult {
    std::vector<std::string> files;  // in the order of the arguments; a folder's entries sorted by name
    // Arguments and entries that could not be read, with the system's reason.
    std::vector<std::pair<std::string, std::string>> errors;
    std::size_t skippedLinks = 0;  // symbolic links found in folders and not followed
};

// The files to take for the arguments. A file named on the command line is taken as it is (the
// patterns and the rules for hidden names and links apply to what is found in folders); a folder is
// walked when `recursive`, and taken as an argument otherwise (it then fails as input). A folder
// reached again through a link is not walked twice.
WalkResult CollectFiles(const std::vector<std::string>& arguments, const WalkOptions& options);

}  // namespace kotobane
