// Fuzz target: the pair file as kotobane-rewrite reads it. Any bytes go into a file, are read back
// whole and cut into lines, and the lines become the pair list; each step is checked against a
// simple model: the lines, the target and replacement of each line, and the case-blind key look-up.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "tests/fuzz/FuzzModel.h"
#include "tests/fuzz/ScratchDir.h"
#include "textutil/FileIo.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "model mismatch: %s\n", what);
        std::abort();
    }
}

// The lines: CR LF, a lone CR and a lone LF each end one; a final break adds no empty line. Every
// other byte, NUL included, belongs to its line.
std::vector<std::string> ModelLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += bytes[i];
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

// The key of a line: the part before its first "=" that begins a character; empty without one.
std::string ModelKey(const std::string& line) {
    std::string rest = line;
    std::string key = model::CutToken(rest, "=");
    return key.size() == line.size() ? std::string() : key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDir scratch;
    static const std::string file = scratch.File("pairs.txt");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::optional<std::string> read = ReadWholeFile(file);
    Check(read && *read == bytes, "ReadWholeFile");
    const std::vector<std::string> lines = SplitLines(*read);
    Check(lines == ModelLines(bytes), "SplitLines");

    // Each line: target before its first "=" (on a character start), replacement after it; a line
    // without "=" is all target.
    for (const std::string& line : lines) {
        std::string replacement = line;
        const std::string target = model::CutToken(replacement, "=");
        const ReplacePair pair = SplitPairLine(line);
        Check(pair.target == target && pair.replacement == replacement, "SplitPairLine");
        Check(PairList::KeyOf(line) == ModelKey(line), "PairList::KeyOf");
    }

    // The list's look-up finds the first row whose key (empty for a line without "=") is the same
    // without regard to letter case, for every row's key, its ASCII upper- and lower-cased forms and
    // a key that is in no row.
    const PairList list(lines);
    Check(list.Lines() == lines, "PairList lines");
    std::vector<std::string> keys;
    for (const std::string& line : lines) {
        const std::string key = ModelKey(line);
        keys.push_back(key);
        std::string upper = key, lower = key;
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        keys.push_back(upper);
        keys.push_back(lower);
        if (keys.size() > 96) break;
    }
    keys.push_back("\x81=not a key");
    for (const std::string& key : keys) {
        std::ptrdiff_t expected = -1;
        for (std::size_t row = 0; row < lines.size() && expected < 0; ++row)
            if (AnsiSameText(ModelKey(lines[row]), key)) expected = static_cast<std::ptrdiff_t>(row);
        Check(list.IndexOfName(key) == expected, "PairList::IndexOfName");
    }
    return 0;
}
