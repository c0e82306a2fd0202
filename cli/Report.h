#pragma once

// kotobane-rewrite --report, --report-file and --strict: what the rewrite did to each input, as JSON.

#include <string>
#include <string_view>
#include <vector>

namespace kotobane {

// The exit status of a run that went well but --strict found tags left over or pairs without a hit.
constexpr int kStrictStatus = 3;

// The report of one input as a JSON object: the name, each pair line's target, replacement, count and
// refused trail-byte matches in list order, the tags left in the output with their lines, and the rows
// whose outcome depends on their order. Texts are CP932 decoded for display (lossless), as UTF-8.
// `strictFailure`, when given, is set when tags are left or a pair with a target had no hit.
std::string FileReportJson(const std::string& name, std::string_view input, std::string_view output,
                           const std::vector<std::string>& pairLines, bool* strictFailure = nullptr);
// The same for an input whose output is not at hand: the tags are looked for in its rewrite.
std::string FileReportJson(const std::string& name, std::string_view input,
                           const std::vector<std::string>& pairLines, bool* strictFailure = nullptr);

// The run's report options and the reports of the inputs rewritten so far.
class RunReport {
public:
    // Takes the option argv[i] (and its value) when it is one of the report options; `error` is set
    // for a usage error.
    bool TakeOption(int argc, char** argv, int& i, std::string& error);
    // True when the inputs must be kept for a report or for --strict.
    bool Wanted() const { return FReport || !FReportFile.empty() || FStrict; }

    // The bytes of the input being rewritten, a piece at a time.
    void AddInput(std::string_view piece) {
        if (Wanted()) FInput.append(piece);
    }
    // The input read so far was rewritten in full: its report is made and the next input starts.
    void InputDone(const std::string& name, const std::vector<std::string>& pairLines);
    // The next input starts (the one before was not rewritten in full).
    void Restart() { FInput.clear(); }

    // Writes the report and returns the run's exit status: `status` unless it is 0 and --strict found
    // something, or the report cannot be written (1, with a message).
    int Finish(int status);

private:
    bool FReport = false;
    std::string FReportFile;
    bool FStrict = false;
    std::string FInput;
    std::vector<std::string> FFiles;
    bool FStrictFailure = false;
};

}  // namespace kotobane
