// kotobane-rewrite: the rewrite and the tag listing for scripts, byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Batch.h"
#include "cli/Options.h"
#include "cli/Report.h"
#include "cli/Shared.h"
#include "cli/Walk.h"
#include "rewrite/PairList.h"
#include "rewrite/PipelineRewrite.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/FileIo.h"
#include "textutil/SystemText.h"

using namespace kotobane;

namespace {

// Messages follow the terminal: the system's reasons come in the language and encoding of the
// user's locale, and the program's own CP932 texts (pair targets, the pair list's messages) are
// converted to that encoding. In the C locale the CP932 bytes go out as they are.
void UseTheTerminalsLocale() {
    std::setlocale(LC_CTYPE, "");
#ifdef LC_MESSAGES  // not on Windows, whose C runtime speaks English
    std::setlocale(LC_MESSAGES, "");
#endif
}

int FileError(const std::string& what, const std::string& path, const std::string& reason) {
    std::cerr << "kotobane-rewrite: cannot " << what << " '" << path << "': " << reason << "\n";
    return 1;
}

// The reason an output cannot be opened, naming the folder when no file can be made in it.
std::string OpenFailure(const AtomicFile& output, const std::string& reason) {
    if (output.FailedFolder().empty()) return reason;
    return reason + " (no file can be made in the folder '" + output.FailedFolder() + "')";
}

// The end of a run at the output limit; `stream` is the output, named `output`, when it has had the
// bytes before the limit.
int LimitError(const std::string& input, const OutputLimit& limit, const AtomicFile* stream,
               const std::string& output = {}) {
    std::cerr << "kotobane-rewrite: the output of '" << input << "' would pass " << limit.Limit()
              << " bytes (--max-output); ";
    if (stream)
        std::cerr << "the first " << stream->Size() << " bytes were written to '" << output << "'\n";
    else
        std::cerr << "nothing was written\n";
    return 1;
}

// The refusal of a pair file that is not in CP932 but in a Unicode form, or an empty string.
std::string UnicodePairFile(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        return "it is UTF-8 (it starts with a byte order mark); save it as Shift-JIS (CP932)";
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return "it is UTF-16 (it starts with a byte order mark); save it as Shift-JIS (CP932)";
    // Without a mark: two ASCII characters, each with a zero byte beside it.
    if (bytes.size() >= 4) {
        const auto ascii = [&](std::size_t i) { return at(i) >= 0x09 && at(i) < 0x80; };
        if ((ascii(0) && at(1) == 0 && ascii(2) && at(3) == 0) ||
            (at(0) == 0 && ascii(1) && at(2) == 0 && ascii(3)))
            return "it looks like UTF-16 (zero bytes between its characters); save it as Shift-JIS (CP932)";
    }
    return {};
}

// The whole input, for the tag listing.
std::optional<std::string> ReadInput(const std::string& path, std::string* error) {
    if (path != "-") return ReadWholeFile(path, error);
    std::string data;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) data.append(buffer, n);
    if (std::ferror(stdin)) {
        if (error) *error = "read error";
        return std::nullopt;
    }
    return data;
}

// Writes the bytes to standard output; false with the system's reason when that fails.
bool WriteStdout(const std::string& data, std::string* error) {
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0)
        return true;
    *error = errno ? std::strerror(errno) : "write error";
    return false;
}

int RunTags(const Options& options, const std::vector<std::string>& pairLines) {
    if (options.inputs.size() != 1) return UsageError("--tags needs exactly one input");
    std::string error;
    const auto text = ReadInput(options.inputs[0], &error);
    if (!text) return FileError("read input", options.inputs[0], error);
    PairList pairs(pairLines);
    int status = 0;
    try {
        ListTags(*text, pairs);
    } catch (const Exception& e) {
        std::cerr << "kotobane-rewrite: a tag cannot become a row: " << Shown(e.Message()) << "\n";
        status = 1;
    }
    std::string out;
    for (const std::string& line : pairs.Lines()) out.append(line).append("\r\n");
    if (!WriteStdout(out, &error)) return FileError("write", "standard output", error);
    return status;
}

constexpr std::size_t kReadSize = 64 * 1024;

// An input file, or standard input for "-", read a piece at a time.
class Input {
public:
    bool Open(const std::string& path, std::string* error) {
        if (path == "-") {
            FFd = STDIN_FILENO;
            return Check(error);
        }
        FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0) return Fail(error);
        FOwned = true;
        return Check(error);
    }
    // The input's size when it is a regular file, read from the start.
    std::optional<std::uint64_t> KnownSize() const { return FSize; }
    // The next piece; empty at the end. Nothing, with `error` set, when reading fails.
    std::optional<std::string_view> Read(std::string* error) {
        for (;;) {
            const ssize_t n = ::read(FFd, FBuffer, sizeof FBuffer);
            if (n >= 0) return std::string_view(FBuffer, static_cast<std::size_t>(n));
            if (errno == EINTR) continue;
            if (error) *error = std::strerror(errno);
            return std::nullopt;
        }
    }
    ~Input() {
        if (FOwned) ::close(FFd);
    }

private:
    bool Check(std::string* error) {
        struct stat st {};
        if (::fstat(FFd, &st) != 0) return true;
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return Fail(error);
        }
        const off_t at = ::lseek(FFd, 0, SEEK_CUR);
        if (S_ISREG(st.st_mode) && at >= 0 && at <= st.st_size)
            FSize = static_cast<std::uint64_t>(st.st_size - at);
        return true;
    }
    bool Fail(std::string* error) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    int FFd = -1;
    bool FOwned = false;
    std::optional<std::uint64_t> FSize;
    char FBuffer[kReadSize];
};

// Runs the input through the pairs a piece at a time into the sink; memory stays the same whatever
// the length of the input. False, with `error` set, when reading fails.
// The output is counted against `limit`: once it would pass it, the run stops there and the result is
// false with `limit` reached. With `kept`, the input is also kept there whole (for its report).
// `Stream` is a RewriteStream or a PipelineRewrite.
template <class Stream>
bool StreamThrough(Input& input, Stream& stream, const RewriteStream::Sink& sink, OutputLimit& limit,
                   std::size_t* inputSize, std::string* error, std::string* kept) {
    *inputSize = 0;
    const RewriteStream::Sink counted = [&](std::string_view piece) {
        limit.Add(piece.size(), *inputSize);
        sink(piece);
    };
    try {
        for (;;) {
            const auto piece = input.Read(error);
            if (!piece) return false;
            if (piece->empty()) break;
            *inputSize += piece->size();
            if (kept) kept->append(*piece);
            stream.Write(*piece, counted);
        }
        stream.Finish(counted);
    } catch (const OutputLimitReached&) {
        return false;
    }
    return true;
}

// One input runs on two threads, the pair list cut in two, when there are two processors, -j does not
// ask for one, the list has 500 targets or more (below that the second thread gains little for the
// processor time it adds: bench/pair_counts.md) and the input is large (the cut is chosen on its first
// half megabyte) or of unknown size (a pipe). PipelineRewrite itself stays on one thread when that
// sample shows no gain.
constexpr std::uint64_t kTwoThreadsFrom = 16 << 20;
constexpr std::ptrdiff_t kTwoThreadsTargets = 500;

bool UseTwoThreads(const Options& options, const std::vector<std::string>& pairLines,
                   std::optional<std::uint64_t> inputSize) {
    if (options.batch.jobs == 1 || std::thread::hardware_concurrency() < 2) return false;
    if (inputSize && *inputSize < kTwoThreadsFrom) return false;
    return std::count_if(pairLines.begin(), pairLines.end(), [](const std::string& line) {
               return PairTargetLength(line) > 0;
           }) >= kTwoThreadsTargets;
}

int RunRewrite(const Options& options, const std::vector<std::string>& pairLines, RunReport& report) {
    std::string error;
    if (options.inPlace) {
        if (options.inputs.empty())
            return UsageError(options.walk.recursive ? "-r needs at least one folder or file"
                                                     : "-i needs at least one file");
        const WalkResult found = CollectFiles(options.inputs, options.walk);
        BatchOptions batch = options.batch;
        batch.report = options.report.Wanted();
        return RunBatch(found.files, found.errors, found.skippedLinks, pairLines, batch, &report);
    }
    if (options.batch.dryRun || options.batch.diff || options.batch.allOrNothing ||
        options.batch.backupSuffix)
        return UsageError("--dry-run, --diff, --backup and --all-or-nothing go with -i or -r");
    if (options.inputs.size() > 1) return UsageError("more than one input; use -i to rewrite files in place");
    const std::string inputPath = options.inputs.empty() ? "-" : options.inputs[0];
    Input input;
    if (!input.Open(inputPath, &error)) return FileError("read input", inputPath, error);
    OutputLimit limit(options.batch.maxOutput, input.KnownSize());
    std::size_t inputSize = 0;
    const bool toStdout = !options.outputGiven || options.outputPath == "-";
    const std::string outputName = toStdout ? "standard output" : options.outputPath;
    AtomicFile output;
    std::string kept;  // the input, for its report
    if (!(toStdout ? output.OpenDescriptor(STDOUT_FILENO, &error) : output.Open(options.outputPath, &error)))
        return FileError("write output", outputName, OpenFailure(output, error));
    const RewriteStream::Sink toOutput = [&](std::string_view piece) { output.Write(piece); };
    std::string* keep = options.report.Wanted() ? &kept : nullptr;
    std::vector<std::size_t> counts;
    bool done;
    if (UseTwoThreads(options, pairLines, input.KnownSize())) {
        PipelineRewrite pipeline(pairLines);
        done = StreamThrough(input, pipeline, toOutput, limit, &inputSize, &error, keep);
        if (done) counts = pipeline.Counts();
    } else {
        RewriteStream stream = RewriteStream::FromLines(pairLines);
        done = StreamThrough(input, stream, toOutput, limit, &inputSize, &error, keep);
        counts = stream.Counts();
    }
    if (!done) {
        if (!limit.Reached()) return FileError("read input", inputPath, error);
        const bool partial = output.IsStream();
        if (partial) output.Commit(nullptr);
        output.Abort();
        return LimitError(inputPath == "-" ? "(stdin)" : inputPath, limit, partial ? &output : nullptr,
                          outputName);
    }
    if (options.batch.count)
        ReportCounts(std::cerr, inputPath == "-" ? "(stdin)" : inputPath, pairLines, counts);
    if (options.report.Wanted()) {
        bool strictFailure = false;
        std::string json = FileReportJson(inputPath, kept, pairLines, &strictFailure);
        kept.clear();
        kept.shrink_to_fit();
        report.Add(std::move(json), strictFailure);
    }
    if (!output.Commit(&error)) return FileError("write output", outputName, error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    UseTheTerminalsLocale();
    Options options;
    if (const auto end = ParseArguments(argc, argv, options)) return *end;
    if (!options.tags && !options.pairsGiven) return UsageError("no pair file given (-p PAIRS)");
    if (options.inPlace && options.outputGiven) return UsageError("-i and -o cannot be used together");
    if (options.tags && options.report.Wanted())
        return UsageError("--report, --report-file and --strict go with the rewrite, not --tags");

    std::vector<std::string> pairLines;
    if (options.pairsGiven) {
        std::string error;
        auto pairs = ReadWholeFile(options.pairsPath, &error);
        if (!pairs) return FileError("read pair file", options.pairsPath, error);
        if (const std::string refusal = UnicodePairFile(*pairs); !refusal.empty())
            return FileError("use pair file", options.pairsPath, refusal);
        pairLines = SplitLines(*pairs);
        pairs.reset();  // the lines are all that is kept of it
    }
    if (options.tags) return RunTags(options, pairLines);
    RunReport report(options.report);
    return report.Finish(RunRewrite(options, pairLines, report));
} catch (const std::bad_alloc&) {
    // Files being written were dropped on the way out.
    std::cerr << "kotobane-rewrite: out of memory\n";
    return 1;
}
