// kotobane-rewrite: the rewrite and the tag listing for scripts, byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kotobane/Version.h"
#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "textutil/Exception.h"
#include "textutil/FileIo.h"

namespace {

constexpr const char* kUsage =
    R"(Usage:
  kotobane-rewrite -p PAIRS [--count] [-o OUT] [IN]
  kotobane-rewrite -p PAIRS [--count] -i FILE...
  kotobane-rewrite --tags [-p PAIRS] IN

Rewrites a Shift-JIS (CP932) text by an ordered list of target=replacement pairs: every target, in
any letter case, everywhere, pair after pair, never matching on the trail byte of a double-byte
character. Bytes outside the matches are copied unchanged; line breaks and encoding stay as they are.

  -p, --pairs PAIRS  the pair file: one pair per line, target "=" replacement (split at the first
                     "="), CP932 bytes; lines end at CR LF, CR or LF. A line without "=" deletes its
                     target; a line starting with "=" changes nothing.
  -o, --output OUT   write the result to OUT (replaced atomically) instead of standard output
  -i, --in-place     rewrite each FILE in place (each replaced atomically)
      --count        report on standard error how many replacements each pair made
      --tags         list the placeholder tags "{$name}" of IN into the pair list (starting from
                     PAIRS, or from an empty list) and print its lines, each followed by CR LF
  -h, --help         show this help
      --version      show the version

IN defaults to standard input. Exit status: 0 on success, 1 when a file cannot be read or written
or a tag cannot become a row, 2 for a usage error.
)";

struct Options {
    std::string pairsPath;
    std::string outputPath;
    std::vector<std::string> inputs;
    bool inPlace = false;
    bool count = false;
    bool tags = false;
};

int UsageError(const std::string& message) {
    std::cerr << "kotobane-rewrite: " << message << "\nTry 'kotobane-rewrite --help'.\n";
    return 2;
}

int FileError(const std::string& what, const std::string& path, const std::string& reason) {
    std::cerr << "kotobane-rewrite: cannot " << what << " '" << path << "': " << reason << "\n";
    return 1;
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

bool WriteStdout(const std::string& data) {
    return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() && std::fflush(stdout) == 0;
}

void ReportCounts(const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::cerr << file << ": pair " << (i + 1) << " '" << SplitPairLine(lines[i]).target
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
        std::cerr << "kotobane-rewrite: a tag cannot become a row: " << e.Message() << "\n";
        status = 1;
    }
    std::string out;
    for (const std::string& line : pairs.Lines()) out.append(line).append("\r\n");
    if (!WriteStdout(out)) return FileError("write", "standard output", "write error");
    return status;
}

constexpr std::size_t kReadSize = 64 * 1024;

// An input file, or standard input for "-", read a piece at a time.
class Input {
public:
    bool Open(const std::string& path, std::string* error) {
        if (path == "-") {
            FFd = STDIN_FILENO;
            return true;
        }
        FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0) return Fail(error);
        FOwned = true;
        struct stat st {};
        if (::fstat(FFd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return Fail(error);
        }
        return true;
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
    bool Fail(std::string* error) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    int FFd = -1;
    bool FOwned = false;
    char FBuffer[kReadSize];
};

// Runs the input through the pairs a piece at a time into the sink; memory stays the same whatever
// the length of the input. False, with `error` set, when reading fails.
bool StreamThrough(Input& input, RewriteStream& stream, const RewriteStream::Sink& sink,
                   std::size_t* inputSize, std::string* error) {
    *inputSize = 0;
    for (;;) {
        const auto piece = input.Read(error);
        if (!piece) return false;
        if (piece->empty()) break;
        *inputSize += piece->size();
        stream.Write(*piece, sink);
    }
    stream.Finish(sink);
    return true;
}

// True when two files hold the same bytes.
bool SameContents(const std::string& a, const std::string& b) {
    Input x, y;
    if (!x.Open(a, nullptr) || !y.Open(b, nullptr)) return false;
    std::string restX, restY;
    for (;;) {
        while (restX.size() < kReadSize) {
            const auto piece = x.Read(nullptr);
            if (!piece) return false;
            if (piece->empty()) break;
            restX.append(*piece);
        }
        while (restY.size() < kReadSize) {
            const auto piece = y.Read(nullptr);
            if (!piece) return false;
            if (piece->empty()) break;
            restY.append(*piece);
        }
        const std::size_t n = std::min(restX.size(), restY.size());
        if (restX.compare(0, n, restY, 0, n) != 0) return false;
        if (n == 0) return restX.empty() && restY.empty();
        restX.erase(0, n);
        restY.erase(0, n);
    }
}

// Rewrites one file in place. The file is replaced only when the result differs from it.
int RewriteInPlace(const std::string& path, const std::vector<std::string>& pairLines, bool count) {
    std::string error;
    Input input;
    if (!input.Open(path, &error)) return FileError("read input", path, error);
    AtomicFile output;
    RewriteStream stream = RewriteStream::FromLines(pairLines);
    std::size_t inputSize = 0;
    if (!output.Open(path, &error)) {
        // A file that cannot be replaced is an error only when the rewrite would change it.
        const std::string reason = error;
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
        if (!StreamThrough(input, stream, sink, &inputSize, &error))
            return FileError("read input", path, error);
        compare(held);
        if (same) {
            const auto rest = original.Read(nullptr);
            same = rest && rest->empty();
        }
        if (count) ReportCounts(path, pairLines, stream.Counts());
        return same ? 0 : FileError("write", path, reason);
    }
    if (!StreamThrough(
            input, stream, [&](std::string_view piece) { output.Write(piece); }, &inputSize, &error))
        return FileError("read input", path, error);
    const std::vector<std::size_t> counts = stream.Counts();
    if (count) ReportCounts(path, pairLines, counts);
    bool replaced = false;
    for (const std::size_t c : counts) replaced = replaced || c > 0;
    if (!replaced || (output.Size() == inputSize && SameContents(output.TempPath(), output.Target()))) {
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
            if (const int s = RewriteInPlace(path, pairLines, options.count)) status = s;
        return status;
    }
    if (options.inputs.size() > 1) return UsageError("more than one input; use -i to rewrite files in place");
    const std::string inputPath = options.inputs.empty() ? "-" : options.inputs[0];
    Input input;
    if (!input.Open(inputPath, &error)) return FileError("read input", inputPath, error);
    RewriteStream stream = RewriteStream::FromLines(pairLines);
    std::size_t inputSize = 0;
    const bool toStdout = options.outputPath.empty() || options.outputPath == "-";
    if (toStdout) {
        bool written = true;
        const bool read = StreamThrough(
            input, stream,
            [&](std::string_view piece) {
                written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
            },
            &inputSize, &error);
        if (!read) return FileError("read input", inputPath, error);
        if (options.count) ReportCounts(inputPath == "-" ? "(stdin)" : inputPath, pairLines, stream.Counts());
        if (!written || std::fflush(stdout) != 0) return FileError("write", "standard output", "write error");
        return 0;
    }
    AtomicFile output;
    if (!output.Open(options.outputPath, &error)) return FileError("write output", options.outputPath, error);
    if (!StreamThrough(
            input, stream, [&](std::string_view piece) { output.Write(piece); }, &inputSize, &error))
        return FileError("read input", inputPath, error);
    if (options.count) ReportCounts(inputPath == "-" ? "(stdin)" : inputPath, pairLines, stream.Counts());
    if (!output.Commit(&error)) return FileError("write output", options.outputPath, error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
        } else if (arg == "-i" || arg == "--in-place") {
            options.inPlace = true;
        } else if (arg == "--count") {
            options.count = true;
        } else if (arg == "--tags") {
            options.tags = true;
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    if (!options.tags && !pairsGiven) return UsageError("no pair file given (-p PAIRS)");
    if (options.inPlace && !options.outputPath.empty())
        return UsageError("-i and -o cannot be used together");

    std::vector<std::string> pairLines;
    if (pairsGiven) {
        std::string error;
        const auto pairs = ReadWholeFile(options.pairsPath, &error);
        if (!pairs) return FileError("read pair file", options.pairsPath, error);
        pairLines = SplitLines(*pairs);
    }
    return options.tags ? RunTags(options, pairLines) : RunRewrite(options, pairLines);
}
