// Fuzz target: the character routines and CutToken on any bytes and any indexes, checked against the
// simple model of FuzzModel.h.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzModel.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

using namespace kotobane;

namespace {

// Aborting turns a model mismatch into a crash, which the fuzzer keeps as a failing input along
// with the printed name of the check.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "model mismatch: %s\n", what);
        std::abort();
    }
}

// True only when MbIsTrailByte throws an Exception whose message is exactly "Illegal Index". A
// normal return gives false, and any other exception type escapes to the fuzzer.
bool RaisesIllegalIndex(const std::string& text, std::int32_t index) {
    try {
        MbIsTrailByte(text, index);
    } catch (const Exception& e) {
        return e.Message() == "Illegal Index";
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::int32_t index = in.ConsumeIntegral<std::int32_t>();
    const std::int32_t count = in.ConsumeIntegral<std::int32_t>();
    // The range -3..40 keeps this index near the text's start, so zero, negative and
    // just-past-the-end positions come up often.
    const std::int32_t small = in.ConsumeIntegralInRange<std::int32_t>(-3, 40);
    const std::string delimiters = in.ConsumeRandomLengthString(4);
    const std::string source = in.ConsumeRandomLengthString(8);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const auto chars = model::Chars(text);
    const auto starts = model::Starts(text);
    const auto length = static_cast<std::int32_t>(chars.size());
    const auto bytes = static_cast<std::int32_t>(text.size());

    Check(MbLength(text) == length, "MbLength");
    // Byte indexes here are 1-based: index i is a trail byte exactly when 0-based offset i-1
    // begins no character, as the second byte of a lead-byte pair does.
    for (std::int32_t i = 1; i <= bytes; ++i)
        Check(MbIsTrailByte(text, i) == !starts[static_cast<std::size_t>(i - 1)], "MbIsTrailByte");
    // 0 and bytes+1 are always out of range, while the fuzzed index is tried only when it falls
    // outside 1..bytes.
    for (const std::int32_t i : {index, std::int32_t{0}, bytes + 1})
        if (i < 1 || i > bytes) Check(RaisesIllegalIndex(text, i), "MbIsTrailByte out of range");
    for (std::size_t i = 0; i < text.size(); ++i)
        Check(IsCharStart(reinterpret_cast<const unsigned char*>(text.data()), 0, i) == starts[i],
              "IsCharStart");

    // MbPos: a made-up substring, and one taken from the text at a small index so that it occurs.
    if (!source.empty()) Check(MbPos(source, text) == model::Pos(source, text), "MbPos");
    // This takes the characters numbered small and small+1 that exist, so it is empty when small
    // is -2 or less or past the last character.
    const std::string piece = model::Join(chars, small, small + 2);
    if (!piece.empty()) Check(MbPos(piece, text) == model::Pos(piece, text), "MbPos of a piece");
    if (!delimiters.empty()) {
        // The tail may begin on a trail byte, so its bytes need not occur at a character start,
        // and MbPos must then answer 0 or a later match.
        const std::string tail = text.substr(static_cast<std::size_t>(std::abs(small)) % (text.size() + 1));
        if (!tail.empty()) Check(MbPos(tail, text) == model::Pos(tail, text), "MbPos of a tail");
    }

    // MbCopy, MbInsert and MbDelete with any 32-bit numbers and with small ones.
    for (const auto& [i, n] : {std::pair{index, count}, std::pair{small, count}, std::pair{index, small},
                               std::pair{small, small}}) {
        // The end is summed in 64 bits, so index and count near the 32-bit limits cannot overflow
        // in the model.
        Check(MbCopy(text, i, n) == model::Join(chars, i, std::int64_t{i} + n), "MbCopy");

        std::string inserted = text;
        MbInsert(source, inserted, i);
        // A position below 1 inserts at the front; one past the last character appends, because
        // Join then takes every character before it.
        const std::int64_t at = std::max<std::int64_t>(i, 1);
        Check(inserted == model::Join(chars, 1, at) + source + model::Join(chars, at, INT64_MAX), "MbInsert");

        std::string deleted = text;
        MbDelete(deleted, i, n);
        // A count of zero or less leaves the text as it was.
        const std::string expected =
            n <= 0 ? text : model::Join(chars, 1, at) + model::Join(chars, at + n, INT64_MAX);
        Check(deleted == expected, "MbDelete");
    }

    // CutToken, once and then until the text is used up: the pieces put back with their delimiters
    // give the text again.
    std::string cut = text;
    std::string modelCut = text;
    Check(CutToken(cut, delimiters) == model::CutToken(modelCut, delimiters), "CutToken token");
    Check(cut == modelCut, "CutToken rest");
    if (!delimiters.empty()) {
        std::string rest = text;
        std::string joined;
        while (!rest.empty()) {
            const std::size_t before = rest.size();
            const std::string token = CutToken(rest, delimiters);
            const std::size_t used = before - rest.size();
            // Each cut uses up its token and one delimiter byte, or, when no delimiter is left,
            // the whole rest.
            Check(used == token.size() + 1 || (used == token.size() && rest.empty()), "CutToken consumed");
            joined += token;
            // Pieces come off in order, so joined.size() is the delimiter's offset in the original
            // text.
            if (used > token.size()) joined += text[joined.size()];
        }
        Check(joined == text, "CutToken pieces");
    }

    // FindDelimiter and FindAtBoundary from the first byte and from a character start further on.
    for (const std::size_t from : {std::size_t{0}, piece.empty() ? 0 : text.find(piece)}) {
        if (from >= text.size() || !starts[from]) continue;
        std::size_t expectDelimiter = std::string::npos;
        std::size_t expectNeedle = std::string::npos;
        // Only character starts from `from` onward count for either answer, and each stays npos
        // when nothing matches.
        for (std::size_t p = from; p < text.size(); ++p) {
            if (!starts[p]) continue;
            if (expectDelimiter == std::string::npos && delimiters.find(text[p]) != std::string::npos)
                expectDelimiter = p;
            if (expectNeedle == std::string::npos && std::string_view(text).substr(p).starts_with(source))
                expectNeedle = p;
        }
        Check(FindDelimiter(text, from, delimiters) == expectDelimiter, "FindDelimiter");
        if (!source.empty()) Check(FindAtBoundary(text, from, source) == expectNeedle, "FindAtBoundary");
    }
    return 0;
}
