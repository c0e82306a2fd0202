// Fuzz target: the rewrite pass and the tag listing on any text and any pair lines, checked against
// simple models written from the steps of the two commands.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/PairList.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "rewrite/TagList.h"
#include "tests/fuzz/FuzzModel.h"
#include "tests/rewrite/ReferenceModel.h"
#include "textutil/Exception.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "model mismatch: %s\n", what);
        std::abort();
    }
}

// The key of a pair line: the part before its first "=" that begins a character; empty without one.
std::string ModelKey(const std::string& line) {
    std::string rest = line;
    std::string key = model::CutToken(rest, "=");
    return key.size() == line.size() ? std::string() : key;
}

// The tag cut of the listing: up to and including the first "{$", then up to the next "}".
std::string ModelCutNextTag(std::string& text) {
    const std::int32_t p = model::Pos("{$", text);
    if (p == 0) return {};
    const auto chars = model::Chars(text);
    text = model::Join(chars, p + 2, INT64_MAX);
    std::string name = model::CutToken(text, "}");
    return model::Pos("\r\n", name) != 0 ? std::string() : name;
}

// The listing on a plain vector of lines with a linear case-blind key search, walking the text once
// with its character starts worked out from the first byte (every cut ends on a character start, so
// the rest keeps them). Returns false where the list refuses a key holding "=", as the real list
// throws there.
bool ModelListTags(const std::string& text, std::vector<std::string>& lines) {
    const std::vector<bool> starts = model::Starts(text);
    // The first offset at or after `from` where `what` begins on a character start; npos when none.
    const auto find = [&](std::string_view what, std::size_t from) {
        for (std::size_t at = from; at < text.size(); ++at)
            if (starts[at] && std::string_view(text).substr(at).starts_with(what)) return at;
        return std::string::npos;
    };
    for (std::size_t at = find("{$", 0); at != std::string::npos;) {
        const std::size_t nameStart = at + 2;
        const std::size_t close = find("}", nameStart);
        const std::size_t nameEnd = close == std::string::npos ? text.size() : close;
        const std::string name = text.substr(nameStart, nameEnd - nameStart);
        at = close == std::string::npos ? std::string::npos : find("{$", close + 1);
        if (name.empty() || model::Pos("\r\n", name) != 0) continue;
        const std::string key = "{$" + name + "}";
        if (model::Pos("=", key) != 0) return false;
        std::size_t row = 0;
        while (row < lines.size() && !AnsiSameText(ModelKey(lines[row]), key)) ++row;
        if (row < lines.size())
            lines[row] = key + "= ";
        else
            lines.push_back(key + "= ");
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes (low byte first) give the length of the pair lines, which follow, each ended by LF;
    // the rest is the text. A length past the end takes everything as pair lines. The lines and the
    // text may hold any byte, NUL included.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 2) return 0;
    const std::size_t pairLength = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 2);
    std::string_view pairLines = input.substr(2, pairLength);
    const std::string text(input.substr(2 + pairLength));
    std::vector<std::string> lines;
    while (!pairLines.empty() && lines.size() < 8) {
        const std::size_t lf = pairLines.find('\n');
        lines.emplace_back(pairLines.substr(0, lf));
        pairLines = lf == std::string_view::npos ? std::string_view() : pairLines.substr(lf + 1);
    }

    // The rewrite pass, pair after pair.
    std::string expected = text;
    std::vector<std::size_t> expectedCounts;
    for (const std::string& line : lines) {
        std::string replacement = line;
        const std::string target = model::CutToken(replacement, "=");
        const ReplacePair pair = SplitPairLine(line);
        Check(pair.target == target && pair.replacement == replacement, "SplitPairLine");
        std::size_t count = 0;
        expected = reference::ReplaceAllIgnoringCase(expected, target, replacement, &count);
        expectedCounts.push_back(count);

        std::size_t realCount = 0;
        Check(ReplaceAllIgnoringCase(text, target, replacement, &realCount) ==
                  reference::ReplaceAllIgnoringCase(text, target, replacement, &count),
              "ReplaceAllIgnoringCase");
        Check(realCount == count, "ReplaceAllIgnoringCase count");
    }
    std::vector<std::size_t> counts;
    Check(RewriteText(text, lines, &counts) == expected, "RewriteText");
    Check(counts == expectedCounts, "RewriteText counts");

    // The streamed pass, with small pieces handed between the stages and the text fed in pieces of
    // sizes taken from its own bytes, and all at once.
    const std::size_t chunk = 1 + size % 29;
    RewriteStream stream = RewriteStream::FromLines(lines, chunk);
    std::string streamed;
    const RewriteStream::Sink sink = [&streamed](std::string_view piece) { streamed.append(piece); };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n =
            std::min<std::size_t>(text.size() - at, 1 + static_cast<unsigned char>(text[at]) % 23);
        stream.Write(std::string_view(text).substr(at, n), sink);
        at += n;
    }
    stream.Finish(sink);
    Check(streamed == expected, "RewriteStream pieces");
    Check(stream.Counts() == expectedCounts, "RewriteStream counts");
    std::vector<ReplacePair> pairs;
    for (const std::string& line : lines) pairs.push_back(SplitPairLine(line));
    std::string whole = "kept:";
    std::vector<std::size_t> wholeCounts;
    RewriteStream::RewriteAll(text, pairs, whole, &wholeCounts, chunk);
    Check(whole == "kept:" + expected, "RewriteStream::RewriteAll");
    Check(wholeCounts == expectedCounts, "RewriteStream::RewriteAll counts");

    // The tag cut, once, and the whole listing into a list that starts with the pair lines.
    std::string cut = text;
    std::string modelCut = text;
    Check(CutNextTag(cut) == ModelCutNextTag(modelCut), "CutNextTag name");
    Check(cut == modelCut, "CutNextTag rest");

    PairList list(lines);
    std::vector<std::string> modelLines = lines;
    bool listed = true;
    try {
        ListTags(text, list);
    } catch (const Exception&) {
        listed = false;
    }
    Check(listed == ModelListTags(text, modelLines), "ListTags refusal");
    Check(list.Lines() == modelLines, "ListTags rows");

    std::string clip;
    for (const std::string& line : modelLines) clip += ModelKey(line) + "\r\n";
    Check(ClipboardText(list) == clip, "ClipboardText");
    return 0;
}
