#pragma once

// What the single-file rewrite and the run over many files share: messages, the output limit and
// reading an input a piece at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/StreamRewrite.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// CP932 text as the terminal shows it.
std::string Shown(std::string_view cp932);
// Text in either encoding as the terminal shows it: UTF-8 as it is in a UTF-8 locale and in the C
// locale, otherwise by way of CP932 ("?" for what CP932 cannot hold).
std::string Shown(std::string_view text, TextEncoding encoding);

// A target as messages show it: whole up to 60 bytes, otherwise its first characters (a character
// is never cut), "..." and its length.
std::string ShownTarget(std::string_view target, TextEncoding encoding = TextEncoding::Cp932);

// The lines of --count for one file: "FILE: pair N 'TARGET': COUNT", the lines in `encoding`.
void ReportCounts(std::ostream& out, const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts, TextEncoding encoding = TextEncoding::Cp932);

// The pair file's lines in the encoding of each text they are applied to, each converted once.
class EncodedPairs {
public:
    // The pair file's bytes: CP932, unless they begin with the UTF-8 byte order mark (which is not
    // part of the first line) or DetectEncoding finds them UTF-8.
    explicit EncodedPairs(std::string_view pairFile);
    EncodedPairs(std::vector<std::string> lines, TextEncoding encoding);
    TextEncoding Encoding() const noexcept { return FEncoding; }
    // Converts the lines to `encoding` unless that is done; throws EPairEncodingError (nothing changes).
    void Prepare(TextEncoding encoding);
    // The lines in `encoding`, once prepared.
    const std::vector<std::string>& Lines(TextEncoding encoding) const;

private:
    TextEncoding FEncoding;
    std::optional<std::vector<std::string>> FLines[2];  // by encoding
};

// Keeps a UTF-8 text's byte order mark out of the rewrite: the mark goes to the output as it is and
// only the text after it through the rewrite. The first bytes are held until they tell. `Stream` is
// anything with Write and Finish as RewriteStream has them.
class BomPassage {
public:
    explicit BomPassage(TextEncoding encoding) : FWaiting(encoding == TextEncoding::Utf8) {}
    template <class Stream>
    void Write(std::string_view piece, Stream& stream, const RewriteStream::Sink& sink) {
        if (!FWaiting) return stream.Write(piece, sink);
        FHeld.append(piece);
        if (FHeld.size() >= kUtf8Bom.size()) Settle(stream, sink);
    }
    template <class Stream>
    void Finish(Stream& stream, const RewriteStream::Sink& sink) {
        if (FWaiting) Settle(stream, sink);
        stream.Finish(sink);
    }

private:
    template <class Stream>
    void Settle(Stream& stream, const RewriteStream::Sink& sink) {
        FWaiting = false;
        std::string_view rest = FHeld;
        if (rest.starts_with(kUtf8Bom)) {
            sink(kUtf8Bom);
            rest.remove_prefix(kUtf8Bom.size());
        }
        if (!rest.empty()) stream.Write(rest, sink);
        FHeld.clear();
        FHeld.shrink_to_fit();
    }
    bool FWaiting;
    std::string FHeld;
};

// The text after a leading UTF-8 byte order mark, for a text in `encoding`.
std::string_view WithoutBom(std::string_view text, TextEncoding encoding);

// A size as --max-output takes it: a number, optionally followed by K, M, G or T.
std::optional<std::uint64_t> ParseSize(const std::string& text);

// Thrown out of the rewrite when the output would pass its limit.
struct OutputLimitReached {};

// The default limit of one output: 64 times the input, and at least 1 GiB.
constexpr std::uint64_t kMinDefaultLimit = std::uint64_t{1} << 30;
constexpr std::uint64_t kDefaultLimitFactor = 64;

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
        return scaled > kMinDefaultLimit ? scaled : kMinDefaultLimit;
    }

private:
    std::optional<std::uint64_t> FFixed;
    std::optional<std::uint64_t> FInputSize;
    std::uint64_t FOutput = 0;
    std::uint64_t FInputSoFar = 0;
    bool FReached = false;
};

}  // namespace kotobane
