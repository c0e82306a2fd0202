#pragma once

// kotobane-rewrite --report, --report-file and --strict: what the rewrite did to each input, as JSON.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textutil/TextEncoding.h"

namespace kotobane {

// The exit status of a run that went well but --strict found tags left over or pairs without a hit.
// A failure's status (1, or 3 when some of several files failed) comes first.
constexpr int kStrictStatus = 4;

// What --report, --report-file and --strict ask for.
struct ReportOptions {
    bool toStandardError = false;  // --report
    std::string file;              // --report-file, empty when not given
    bool strict = false;           // --strict
    // True when each input must be kept for its report or for --strict.
    bool Wanted() const { return toStandardError || !file.empty() || strict; }
};

// The report of one input as a JSON object: the name, each pair line's target, replacement, count and
// refused trail-byte matches in list order, the tags left in the output with their lines, and the rows
// whose outcome depends on their order. Texts are CP932 decoded for display (lossless), as UTF-8.
// `strictFailure`, when given, is set when tags are left or a pair with a target had no hit.
std::string FileReportJson(const std::string& name, std::string_view input, std::string_view output,
                           const std::vector<std::string>& pairLines, bool* strictFailure = nullptr,
                           TextEncoding encoding = TextEncoding::Cp932);
// The same for an input whose output is not at hand: the tags are looked for in its rewrite.
std::string FileReportJson(const std::string& name, std::string_view input,
                           const std::vector<std::string>& pairLines, bool* strictFailure = nullptr,
                           TextEncoding encoding = TextEncoding::Cp932);

// The reports of the inputs rewritten in full, in the order of the inputs, written once at the end.
class RunReport {
public:
    explicit RunReport(ReportOptions options) : FOptions(std::move(options)) {}

    // The report of one input (FileReportJson) and whether --strict finds fault with it.
    void Add(std::string fileJson, bool strictFailure);

    // Writes the report and returns the run's exit status: `status` unless it is 0 and --strict found
    // something (kStrictStatus), or the report file cannot be written (1, with a message).
    int Finish(int status);

private:
    ReportOptions FOptions;
    std::vector<std::string> FFiles;
    bool FStrictFailure = false;
};

}  // namespace kotobane
