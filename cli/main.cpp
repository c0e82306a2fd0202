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
#include <vector>

#include "cli/Report.h"
#include "kotobane/Version.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/FileIo.h"
#include "textutil/SystemText.h"

namespace {

constexpr const char* kUsage =
    R"(Usage:
  kotobane-rewrite -p PAIRS [--count] [--report] [--report-file F] [--strict] [--max-output SIZE] [-o OUT] [IN]
  kotobane-rewrite -p PAIRS [--count] [--report] [--report-file F] [--strict] [--max-output SIZE] -i FILE...
  kotobane-rewrite --tags [-p PAIRS] IN

Rewrites a Shift-JIS (CP932) text by an ordered list of target=replacement pairs: every target, in
any letter case, everywhere, pair after pair, never matching on the trail byte of a double-byte
character. Bytes outside the matches are copied unchanged; line breaks and encoding stay as they are.

  -p, --pairs PAIRS  the pair file: one pair per line, target "=" replacement (split at the first
                     "="), CP932 bytes; lines end at CR LF, CR or LF. A line without "=" deletes its
                     target; a line starting with "=" changes nothing. A pair file in UTF-8 with
                     a byte order mark, or in UTF-16, is refused.
  -o, --output OUT   write the result to OUT instead of standard output ("-" is standard output)
  -i, --in-place     rewrite each FILE in place; only regular files are taken, and a file the
                     rewrite leaves as it was is not written
      --count        report on standard error how many replacements each pair made (a target
                     longer than 60 bytes is shown by its start and its length)
      --report       write a report of the run as JSON to standard error once it is done:
                     {"files":[...]} with one object per input rewritten in full: "file", "pairs"
                     (per pair line in list order: "row", "target", "replacement", "count" of
                     places replaced, "refused" matches that would have begun on the trail byte of
                     a double-byte character), "leftover_tags" ({"tag", "line"} of every tag
                     "{$name}" in the output, lines from 1) and "interactions" (pairs whose outcome
                     depends on their order: "kind" creates, contains, overlaps or undoes, "rows",
                     "joined", "explanation" in Japanese). Texts are the CP932 bytes decoded to
                     UTF-8; a byte that is no character becomes U+F0000 plus its value. The report
                     keeps each input in memory while it is rewritten.
      --report-file F  write that report into the file F instead (as OUT is written)
      --strict       end with status 3 when the run went well but tags are left in an output or a
                     pair with a target replaced nothing in an input (the outputs are written as usual)
      --max-output SIZE  end the run when the output of one input would grow beyond SIZE bytes
                     (a number, optionally followed by K, M, G or T for powers of 1024). The
                     default is 64 times the input's size, and at least 1G (for a pipe, the size
                     read so far). A file is then left as it was; standard output, a device or a
                     pipe has had the output up to the limit.
      --tags         list the placeholder tags "{$name}" of IN into the pair list (starting from
                     PAIRS, or from an empty list) and print its lines, each followed by CR LF
  -h, --help         show this help
      --version      show the version

IN defaults to standard input. Exit status: 0 on success, 1 when a file cannot be read or written,
the output would pass its limit, memory runs out, a tag cannot become a row or the report file cannot
be written, 2 for a usage error, 3 for what --strict finds.
The pair list takes about twice the pair file's size in memory; the input is read in pieces.

Writing OUT (and each FILE of -i):
  - A regular file, or a name that does not exist yet, is replaced atomically: the output goes to a
    temporary file ".kotobane-<pid>-<6 characters>.tmp" in the same folder, which is flushed to disk
    and renamed over the file once complete. Until then the old file stays as it was.
  - The new file keeps the old one's permissions, owner and group as far as the tool may set them
    (the superuser always may). A set-user-ID or set-group-ID file whose owner or group could not be
    kept is refused with a message, and so is a file without write permission.
  - The file gets a new inode: other hard links of the old file keep the old contents.
  - A symbolic link is followed: the file it names is replaced, or created if it does not exist.
  - Standard output and the other open descriptors ("/dev/stdout", "/dev/fd/N") are written to as
    they stand, so that ">>" appends; a device or a named pipe is opened and written to as a stream.
    These have their bytes as they are written: a failed run may leave part of the output there.
  - A folder is refused.
  - The temporary file is removed when the run fails or ends on SIGINT, SIGTERM or SIGHUP. One that
    an outright kill (SIGKILL) leaves behind is removed by the next run that writes to that folder.
)";

struct Options {
    std::string pairsPath;
    std::string outputPath;
    bool outputGiven = false;
    std::vector<std::string> inputs;
    bool inPlace = false;
    bool count = false;
    bool tags = false;
    std::optional<std::uint64_t> maxOutput;
};

// The report of the run (--report, --report-file, --strict), fed with every input as it is read.
RunReport theRunReport;

// The default limit of one output: 64 times the input, and at least 1 GiB.
constexpr std::uint64_t kMinDefaultLimit = std::uint64_t{1} << 30;
constexpr std::uint64_t kDefaultLimitFactor = 64;

// A size as --max-output takes it: a number, optionally followed by K, M, G or T.
std::optional<std::uint64_t> ParseSize(const std::string& text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    int shift = 0;
    if (i + 1 == text.size()) {
        const std::size_t unit = std::string_view("KMGT").find(static_cast<char>(std::toupper(text[i])));
        if (unit == std::string_view::npos) return std::nullopt;
        shift = 10 * static_cast<int>(unit + 1);
    } else if (i != text.size()) {
        return std::nullopt;
    }
    if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

// Thrown out of the rewrite when the output would pass its limit.
struct OutputLimitReached {};

// The limit of one output, growing with the input read so far where the input's size is not known.
class OutputLimit {
public:
    OutputLimit(std::optional<std::uint64_t> fixed, std::optional<std::uint64_t> inputSize)
        : FFixed(fixed), FInputSize(inputSize) {}
    // Counts output bytes; throws OutputLimitReached when they would pass the limit.
    void Add(std::size_t bytes, std::uint64_t inputSoFar) {
        FInputSoFar = inputSoFar;
        if (bytes > Limit() - FOutput) {
            FReached = true;
            throw OutputLimitReached{};
        }
        FOutput += bytes;
    }
    bool Reached() const noexcept { return FReached; }
    std::uint64_t Limit() const {
        if (FFixed) return *FFixed;
        const std::uint64_t input = FInputSize.value_or(FInputSoFar);
        const std::uint64_t scaled =
            input > UINT64_MAX / kDefaultLimitFactor ? UINT64_MAX : input * kDefaultLimitFactor;
        return std::max(kMinDefaultLimit, scaled);
    }

private:
    std::optional<std::uint64_t> FFixed;
    std::optional<std::uint64_t> FInputSize;
    std::uint64_t FOutput = 0;
    std::uint64_t FInputSoFar = 0;
    bool FReached = false;
};

// Messages follow the terminal: the system's reasons come in the language and encoding of the
// user's locale, and the program's own CP932 texts (pair targets, the pair list's messages) are
// converted to that encoding. In the C locale the CP932 bytes go out as they are.
void UseTheTerminalsLocale() {
    std::setlocale(LC_CTYPE, "");
#ifdef LC_MESSAGES  // not on Windows, whose C runtime speaks English
    std::setlocale(LC_MESSAGES, "");
#endif
}

// CP932 text as the terminal shows it.
std::string Shown(std::string_view cp932) {
    return LocaleTextFromCp932(cp932);
}

int UsageError(const std::string& message) {
    std::cerr << "kotobane-rewrite: " << message << "\nTry 'kotobane-rewrite --help'.\n";
    return 2;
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

// A target as messages show it: whole up to 60 bytes, otherwise its first characters (a double-byte
// character is never cut), "..." and its length.
std::string ShownTarget(std::string_view target) {
    constexpr std::size_t kWhole = 60, kStart = 40;
    if (target.size() <= kWhole) return std::string(target);
    std::size_t end = 0;
    while (end < target.size()) {
        const std::size_t next = end + (IsDBCSLeadByte(target[end]) && end + 1 < target.size() ? 2 : 1);
        if (next > kStart) break;
        end = next;
    }
    return std::string(target.substr(0, end)) + "... (" + std::to_string(target.size()) + " bytes)";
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

void ReportCounts(const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::cerr << file << ": pair " << (i + 1) << " '"
                  << Shown(ShownTarget(std::string_view(lines[i]).substr(0, PairTargetLength(lines[i]))))
                  << "': " << counts[i] << "\n";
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
// false with `limit` reached.
bool StreamThrough(Input& input, RewriteStream& stream, const RewriteStream::Sink& sink, OutputLimit& limit,
                   std::size_t* inputSize, std::string* error) {
    *inputSize = 0;
    theRunReport.Restart();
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
            theRunReport.AddInput(*piece);
            stream.Write(*piece, counted);
        }
        stream.Finish(counted);
    } catch (const OutputLimitReached&) {
        return false;
    }
    return true;
}

// Rewrites one file in place. The file is replaced only when the result differs from it.
// Only regular files are taken: a device or a pipe has no contents to rewrite in place.
int RewriteInPlace(const std::string& path, const std::vector<std::string>& pairLines,
                   const Options& options) {
    const bool count = options.count;
    std::string error;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return FileError("rewrite in place", path, "not a regular file");
    Input input;
    if (!input.Open(path, &error)) return FileError("read input", path, error);
    AtomicFile output;
    RewriteStream stream = RewriteStream::FromLines(pairLines);
    OutputLimit limit(options.maxOutput, input.KnownSize());
    std::size_t inputSize = 0;
    if (!output.Open(path, &error)) {
        // A file that cannot be replaced is an error only when the rewrite would change it.
        const std::string reason = OpenFailure(output, error);
        Input original;
        bool same = original.Open(path, nullptr);
        const auto compare = [&](std::string_view piece) {
            while (same && !piece.empty()) {
                const auto theirs = original.Read(nullptr);
                same = theirs && !theirs->empty() && theirs->size() <= piece.size() &&
                       piece.substr(0, theirs->size()) == *theirs;
                if (same) piece.remove_prefix(theirs->size());
            }
        };
        std::string held;  // bytes of the result not yet compared, kept to whole pieces of the file
        const auto sink = [&](std::string_view piece) {
            held.append(piece);
            if (held.size() >= kReadSize) {
                compare(std::string_view(held).substr(0, kReadSize));
                held.erase(0, kReadSize);
            }
        };
        if (!StreamThrough(input, stream, sink, limit, &inputSize, &error))
            return limit.Reached() ? FileError("write", path, reason) : FileError("read input", path, error);
        compare(held);
        if (same) {
            const auto rest = original.Read(nullptr);
            same = rest && rest->empty();
        }
        if (count) ReportCounts(path, pairLines, stream.Counts());
        theRunReport.InputDone(path, pairLines);
        return same ? 0 : FileError("write", path, reason);
    }
    if (!StreamThrough(
            input, stream, [&](std::string_view piece) { output.Write(piece); }, limit, &inputSize, &error)) {
        output.Abort();
        return limit.Reached() ? LimitError(path, limit, nullptr) : FileError("read input", path, error);
    }
    const std::vector<std::size_t> counts = stream.Counts();
    if (count) ReportCounts(path, pairLines, counts);
    theRunReport.InputDone(path, pairLines);
    bool replaced = false;
    for (const std::size_t c : counts) replaced = replaced || c > 0;
    if (!replaced || (output.Size() == inputSize && output.SameAsTarget())) {
        output.Abort();
        return 0;
    }
    if (!output.Commit(&error)) return FileError("write", path, error);
    return 0;
}

int RunRewrite(const Options& options, const std::vector<std::string>& pairLines) {
    std::string error;
    if (options.inPlace) {
        if (options.inputs.empty()) return UsageError("-i needs at least one file");
        int status = 0;
        for (const std::string& path : options.inputs)
            if (const int s = RewriteInPlace(path, pairLines, options)) status = s;
        return status;
    }
    if (options.inputs.size() > 1) return UsageError("more than one input; use -i to rewrite files in place");
    const std::string inputPath = options.inputs.empty() ? "-" : options.inputs[0];
    Input input;
    if (!input.Open(inputPath, &error)) return FileError("read input", inputPath, error);
    RewriteStream stream = RewriteStream::FromLines(pairLines);
    OutputLimit limit(options.maxOutput, input.KnownSize());
    std::size_t inputSize = 0;
    const bool toStdout = !options.outputGiven || options.outputPath == "-";
    const std::string outputName = toStdout ? "standard output" : options.outputPath;
    AtomicFile output;
    if (!(toStdout ? output.OpenDescriptor(STDOUT_FILENO, &error) : output.Open(options.outputPath, &error)))
        return FileError("write output", outputName, OpenFailure(output, error));
    if (!StreamThrough(
            input, stream, [&](std::string_view piece) { output.Write(piece); }, limit, &inputSize, &error)) {
        if (!limit.Reached()) return FileError("read input", inputPath, error);
        const bool partial = output.IsStream();
        if (partial) output.Commit(nullptr);
        output.Abort();
        return LimitError(inputPath == "-" ? "(stdin)" : inputPath, limit, partial ? &output : nullptr,
                          outputName);
    }
    if (options.count) ReportCounts(inputPath == "-" ? "(stdin)" : inputPath, pairLines, stream.Counts());
    theRunReport.InputDone(inputPath, pairLines);
    if (!output.Commit(&error)) return FileError("write output", outputName, error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    UseTheTerminalsLocale();
    Options options;
    bool pairsGiven = false;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (endOfOptions || arg == "-" || arg.empty() || arg[0] != '-') {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            endOfOptions = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "kotobane-rewrite " KOTOBANE_VERSION "\n";
            return 0;
        } else if (arg == "-p" || arg == "--pairs") {
            if (!value(options.pairsPath)) return UsageError(arg + " needs a file");
            pairsGiven = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(options.outputPath)) return UsageError(arg + " needs a file");
            if (options.outputPath.empty())
                return UsageError(arg + " needs a file name (- is standard output)");
            options.outputGiven = true;
        } else if (arg == "--max-output") {
            std::string size;
            if (!value(size)) return UsageError(arg + " needs a size");
            options.maxOutput = ParseSize(size);
            if (!options.maxOutput)
                return UsageError(
                    "--max-output takes a number of bytes, optionally followed by K, M, G or T");
        } else if (arg == "-i" || arg == "--in-place") {
            options.inPlace = true;
        } else if (arg == "--count") {
            options.count = true;
        } else if (arg == "--tags") {
            options.tags = true;
        } else if (std::string error; theRunReport.TakeOption(argc, argv, i, error)) {
            if (!error.empty()) return UsageError(error);
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (!options.tags && !pairsGiven) return UsageError("no pair file given (-p PAIRS)");
    if (options.inPlace && options.outputGiven) return UsageError("-i and -o cannot be used together");

    std::vector<std::string> pairLines;
    if (pairsGiven) {
        std::string error;
        auto pairs = ReadWholeFile(options.pairsPath, &error);
        if (!pairs) return FileError("read pair file", options.pairsPath, error);
        if (const std::string refusal = UnicodePairFile(*pairs); !refusal.empty())
            return FileError("use pair file", options.pairsPath, refusal);
        pairLines = SplitLines(*pairs);
        pairs.reset();  // the lines are all that is kept of it
    }
    if (options.tags && theRunReport.Wanted()) return UsageError("--report, --report-file and --strict go with the rewrite, not --tags");
    return options.tags ? RunTags(options, pairLines) : theRunReport.Finish(RunRewrite(options, pairLines));
} catch (const std::bad_alloc&) {
    // Files being written were dropped on the way out.
    std::cerr << "kotobane-rewrite: out of memory\n";
    return 1;
}
