// kotobane-rewrite: the rewrite and the tag listing for scripts, byte for byte.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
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
        std::cerr << file << ": pair " << (i + 1) << " '" << SplitPairLine(lines[i]).target << "': " << counts[i]
                  << "\n";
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

int RunRewrite(const Options& options, const std::vector<std::string>& pairLines) {
    std::vector<std::size_t> counts;
    std::string error;
    if (options.inPlace) {
        if (options.inputs.empty()) return UsageError("-i needs at least one file");
        int status = 0;
        for (const std::string& path : options.inputs) {
            const auto text = ReadWholeFile(path, &error);
            if (!text) {
                status = FileError("read input", path, error);
                continue;
            }
            const std::string result = RewriteText(*text, pairLines, &counts);
            if (options.count) ReportCounts(path, pairLines, counts);
            if (result != *text && !WriteFileAtomically(path, result, &error))
                status = FileError("write", path, error);
        }
        return status;
    }
    if (options.inputs.size() > 1) return UsageError("more than one input; use -i to rewrite files in place");
    const std::string input = options.inputs.empty() ? "-" : options.inputs[0];
    const auto text = ReadInput(input, &error);
    if (!text) return FileError("read input", input, error);
    const std::string result = RewriteText(*text, pairLines, &counts);
    if (options.count) ReportCounts(input == "-" ? "(stdin)" : input, pairLines, counts);
    if (options.outputPath.empty() || options.outputPath == "-") {
        if (!WriteStdout(result)) return FileError("write", "standard output", "write error");
    } else if (!WriteFileAtomically(options.outputPath, result, &error)) {
        return FileError("write output", options.outputPath, error);
    }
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
    if (options.inPlace && !options.outputPath.empty()) return UsageError("-i and -o cannot be used together");

    std::vector<std::string> pairLines;
    if (pairsGiven) {
        std::string error;
        const auto pairs = ReadWholeFile(options.pairsPath, &error);
        if (!pairs) return FileError("read pair file", options.pairsPath, error);
        pairLines = SplitLines(*pairs);
    }
    return options.tags ? RunTags(options, pairLines) : RunRewrite(options, pairLines);
}
