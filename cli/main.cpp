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
#include "cli/LinePieceRewrite.h"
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

// The refusal of a pair file in UTF-16, or an empty string.
std::string UnicodePairFile(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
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

// Converts the pair list to the encoding of the input named `input`; false, with the message given,
// when a pair cannot be held in it.
bool PreparePairs(EncodedPairs& pairs, TextEncoding encoding, const std::string& input) {
    try {
        pairs.Prepare(encoding);
        return true;
    } catch (const Exception& e) {
        std::cerr << "kotobane-rewrite: cannot use the pair list for " << EncodingName(encoding) << " file '"
                  << input << "': " << Shown(e.Message()) << "\n";
        return false;
    }
}

int RunTags(const Options& options, EncodedPairs& pairLines) {
    if (options.inputs.size() != 1) return UsageError("--tags needs exactly one input");
    std::string error;
    const auto text = ReadInput(options.inputs[0], &error);
    if (!text) return FileError("read input", options.inputs[0], error);
    // The tags and the rows come in the input's encoding.
    const TextEncoding encoding = options.batch.encoding.value_or(DetectEncoding(*text).Encoding);
    if (!PreparePairs(pairLines, encoding, options.inputs[0] == "-" ? "(stdin)" : options.inputs[0]))
        return 1;
    PairList pairs(pairLines.Lines(encoding));
    int status = 0;
    try {
        ListTags(WithoutBom(*text, encoding), pairs, encoding);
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
// How much of a stream --encoding auto reads before it judges the stream's encoding.
constexpr std::size_t kPipeLookAhead = 64 * 1024;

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
    // The input's encoding by its bytes (EncodingSniffer). A regular file is read ahead where it
    // stands, which stays the place the reading starts from, until its encoding is known (to its end
    // at most). Any other input is read into `held`, whose bytes come first, until its encoding is
    // known or kPipeLookAhead bytes are in: its encoding is then judged by them, so that the output
    // of a long stream starts before it ends. Nothing, with `error` set, when reading fails.
    std::optional<TextEncoding> Detect(std::string& held, std::string* error) {
        EncodingSniffer sniffer;
        auto at = static_cast<off_t>(FStart);
        while (!sniffer.Decided() && held.size() < kPipeLookAhead) {
            const ssize_t n =
                FSize ? ::pread(FFd, FBuffer, sizeof FBuffer, at) : ::read(FFd, FBuffer, sizeof FBuffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (error) *error = std::strerror(errno);
                return std::nullopt;
            }
            if (n == 0) break;
            const std::string_view piece(FBuffer, static_cast<std::size_t>(n));
            sniffer.Feed(piece);
            if (FSize)
                at += n;
            else
                held.append(piece);
        }
        return sniffer.Finish(held.size() < kPipeLookAhead).Encoding;
    }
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
        if (S_ISREG(st.st_mode) && at >= 0 && at <= st.st_size) {
            FSize = static_cast<std::uint64_t>(st.st_size - at);
            FStart = static_cast<std::uint64_t>(at);
        }
        return true;
    }
    bool Fail(std::string* error) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    int FFd = -1;
    bool FOwned = false;
    std::optional<std::uint64_t> FSize;
    std::uint64_t FStart = 0;
    char FBuffer[kReadSize];
};

// Runs the input through the pairs a piece at a time into the sink; memory stays the same whatever
// the length of the input. False, with `error` set, when reading fails.
// The output is counted against `limit`: once it would pass it, the run stops there and the result is
// false with `limit` reached. With `kept`, the input is also kept there whole (for its report).
// `held` is the input's start, already read; a UTF-8 byte order mark goes past the rewrite. `Stream` is
// a RewriteStream, a LinePieceRewrite or, for a CP932 text, a PipelineRewrite.
template <class Stream>
bool StreamThrough(Input& input, std::string held, TextEncoding encoding, Stream& stream,
                   const RewriteStream::Sink& sink, OutputLimit& limit, std::size_t* inputSize,
                   std::string* error, std::string* kept) {
    *inputSize = 0;
    const RewriteStream::Sink counted = [&](std::string_view piece) {
        limit.Add(piece.size(), *inputSize);
        sink(piece);
    };
    BomPassage bom(encoding);
    try {
        for (bool first = true;; first = false) {
            const auto piece =
                first && !held.empty() ? std::optional<std::string_view>(held) : input.Read(error);
            if (!piece) return false;
            if (piece->empty()) break;
            *inputSize += piece->size();
            if (kept) kept->append(*piece);
            bom.Write(*piece, stream, counted);
        }
        bom.Finish(stream, counted);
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

// The threads that rewrite the pieces of one input run line by line: one per processor, or as -j says,
// and one for an input of a piece or two.
unsigned PieceThreads(const Options& options, std::optional<std::uint64_t> inputSize, std::size_t piece) {
    if (inputSize && *inputSize <= 2 * static_cast<std::uint64_t>(piece)) return 1;
    const unsigned jobs = options.batch.jobs ? options.batch.jobs : std::thread::hardware_concurrency();
    return std::clamp(jobs, 1u, 64u);
}

bool UseTwoThreads(const Options& options, const std::vector<std::string>& pairLines,
                   std::optional<std::uint64_t> inputSize) {
    if (options.batch.jobs == 1 || std::thread::hardware_concurrency() < 2) return false;
    if (inputSize && *inputSize < kTwoThreadsFrom) return false;
    return std::count_if(pairLines.begin(), pairLines.end(), [](const std::string& line) {
               return PairTargetLength(line) > 0;
           }) >= kTwoThreadsTargets;
}

int RunRewrite(const Options& options, EncodedPairs& pairs, RunReport& report) {
    std::string error;
    if (options.inPlace) {
        if (options.inputs.empty())
            return UsageError(options.walk.recursive ? "-r needs at least one folder or file"
                                                     : "-i needs at least one file");
        const WalkResult found = CollectFiles(options.inputs, options.walk);
        BatchOptions batch = options.batch;
        batch.report = options.report.Wanted();
        return RunBatch(found.files, found.errors, found.skippedLinks, pairs, batch, &report);
    }
    if (options.batch.dryRun || options.batch.diff || options.batch.allOrNothing ||
        options.batch.backupSuffix)
        return UsageError("--dry-run, --diff, --backup and --all-or-nothing go with -i or -r");
    if (options.inputs.size() > 1) return UsageError("more than one input; use -i to rewrite files in place");
    const std::string inputPath = options.inputs.empty() ? "-" : options.inputs[0];
    Input input;
    if (!input.Open(inputPath, &error)) return FileError("read input", inputPath, error);
    const std::string inputName = inputPath == "-" ? "(stdin)" : inputPath;
    std::string held;  // what the detection read of a pipe
    TextEncoding encoding = TextEncoding::Cp932;
    if (options.batch.encoding) {
        encoding = *options.batch.encoding;
    } else if (const auto detected = input.Detect(held, &error)) {
        encoding = *detected;
    } else {
        return FileError("read input", inputPath, error);
    }
    if (!PreparePairs(pairs, encoding, inputName)) return 1;
    const std::vector<std::string>& pairLines = pairs.Lines(encoding);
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
    std::optional<LinePlan> plan = PlanLinePieces(pairLines, encoding);
    // A shorter list goes line by line only over a file whose pieces can go to more than one thread: a
    // pipe keeps the stream, whose output follows its input closely (a piece would wait for 512 KB).
    if (!plan && input.KnownSize() && PieceThreads(options, input.KnownSize(), 0) > 1)
        plan = PlanStreamPieces(pairLines, encoding);
    const unsigned pieceThreads = plan ? PieceThreads(options, input.KnownSize(), plan->piece) : 1;
    if (plan && !plan->cascade && pieceThreads < 2) plan.reset();
    if (plan) {
        LinePieceRewrite::Settings settings;
        settings.piece = plan->piece;
        settings.longLine = plan->longLine;
        settings.threads = pieceThreads;
        settings.counts = options.batch.count;
        LinePieceRewrite lines(plan->cascade, pairLines, encoding, settings);
        done =
            StreamThrough(input, std::move(held), encoding, lines, toOutput, limit, &inputSize, &error, keep);
        if (done) counts = lines.Counts();
    } else if (encoding == TextEncoding::Cp932 && UseTwoThreads(options, pairLines, input.KnownSize())) {
        // Two threads for CP932 texts only: the UTF-8 engine runs one stream.
        PipelineRewrite pipeline(pairLines);
        done = StreamThrough(input, std::move(held), encoding, pipeline, toOutput, limit, &inputSize, &error,
                             keep);
        if (done) counts = pipeline.Counts();
    } else {
        RewriteStream stream = RewriteStream::FromLines(pairLines, RewriteStream::kDefaultChunk, encoding);
        done = StreamThrough(input, std::move(held), encoding, stream, toOutput, limit, &inputSize, &error,
                             keep);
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
    if (options.batch.count) ReportCounts(std::cerr, inputName, pairLines, counts, encoding);
    if (options.report.Wanted()) {
        bool strictFailure = false;
        std::string json =
            FileReportJson(inputPath, WithoutBom(kept, encoding), pairLines, &strictFailure, encoding);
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

    EncodedPairs pairLines({}, TextEncoding::Cp932);
    if (options.pairsGiven) {
        std::string error;
        auto pairs = ReadWholeFile(options.pairsPath, &error);
        if (!pairs) return FileError("read pair file", options.pairsPath, error);
        if (const std::string refusal = UnicodePairFile(*pairs); !refusal.empty())
            return FileError("use pair file", options.pairsPath, refusal);
        pairLines = EncodedPairs(*pairs);
        pairs.reset();  // the lines are all that is kept of it
    }
    if (options.tags) return RunTags(options, pairLines);
    RunReport report(options.report);
    return report.Finish(RunRewrite(options, pairLines, report));
} catch (const std::bad_alloc&) {
    // Files being written were dropped on the way out.
    std::cerr << "kotobane-rewrite: out of memory\n";
    return 1;
} catch (const Exception& e) {
    // A refusal of the engine's (files being written were dropped on the way out as well).
    std::cerr << "kotobane-rewrite: " << Shown(e.Message()) << "\n";
    return 1;
}
