#pragma once

// kotobane-rewrite over many files: each file rewritten in place, on several threads, with previews
// (--dry-run, --diff), backups and all-or-nothing replacement.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "textutil/TextEncoding.h"

namespace kotobane {

class AtomicFile;
class EncodedPairs;
class RunReport;

struct BatchOptions {
    bool count = false;         // --count: the replacements of each pair on standard error
    bool dryRun = false;        // write nothing
    bool diff = false;          // a unified diff of each file that changes, on standard output
    bool allOrNothing = false;  // replace no file unless every file can be
    bool keepTime = false;      // keep each file's access and modification times
    bool quiet = false;         // no progress line and no summary
    bool report = false;        // each file read through gets its report (--report, --report-file, --strict)
    std::optional<std::string> backupSuffix;
    unsigned jobs = 0;  // 0: one per processor
    std::optional<std::uint64_t> maxOutput;
    std::optional<TextEncoding> encoding;  // --encoding; nothing: each file's own (DetectEncoding)
};

// Exit status when some of several files could not be rewritten and the others were.
constexpr int kSomeFilesFailed = 3;

// What became of one file. Produced by the worker that took the file (RewriteOneFile in
// Batch.cpp), completed when it is put in place, and printed in the order of the files.
struct FileOutcome {
    enum class State { Unchanged, Changed, Binary, Failed };
    State state = State::Unchanged;
    std::vector<std::size_t> counts;              // per pair; empty when the file was not read through
    std::string failure;                          // for Failed: the message, without the program's name
    std::string diff;                             // with --diff, for Changed
    std::uint64_t bytes = 0;                      // the file's size
    std::shared_ptr<AtomicFile> output;           // written and closed, not yet in place
    std::string original;                         // the file's path as given
    std::string report;                           // with `report`, for a file read through: FileReportJson
    bool strictFailure = false;                   // with `report`: tags are left or a pair had no hit
    TextEncoding encoding = TextEncoding::Cp932;  // the file's, as --encoding or its bytes say
    long long atimeSec = 0, atimeNsec = 0, mtimeSec = 0, mtimeNsec = 0;
};

// Rewrites the files in place by the pair list, in each file's encoding: the files' encodings are
// found and the list converted to each before any file is written (a pair an encoding cannot hold
// ends the run with 1 and writes nothing); `walkErrors` (path and reason) are reported in front
// as failures. With `options.report`, the report of each file read through goes to `report` in the
// order of the files, whatever the number of threads. Returns the exit status: 0, 1 when nothing
// could be done (a single file failed, or --all-or-nothing refused), or kSomeFilesFailed.
int RunBatch(const std::vector<std::string>& files,
             const std::vector<std::pair<std::string, std::string>>& walkErrors, std::size_t skippedLinks,
             EncodedPairs& pairs, const BatchOptions& options, RunReport* report = nullptr);

}  // namespace kotobane
