#pragma once

// The command line of kotobane-rewrite: what it asks for, and the table of its options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Report.h"
#include "cli/Walk.h"

namespace kotobane {

struct Options {
    std::string pairsPath;
    bool pairsGiven = false;
    std::string outputPath;
    bool outputGiven = false;
    std::vector<std::string> inputs;
    bool inPlace = false;
    bool tags = false;
    WalkOptions walk;
    BatchOptions batch;  // also holds --count and --max-output for the single-file rewrite
    ReportOptions report;
};

// The usage text of --help.
extern const char* const kUsage;

// Reads the arguments into `options`. Returns the exit status when the run ends here (--help and
// --version print and give 0, a usage error is reported and gives 2), nothing to go on.
std::optional<int> ParseArguments(int argc, char** argv, Options& options);

// Reports a usage error on standard error; returns 2.
int UsageError(const std::string& message);

}  // namespace kotobane
