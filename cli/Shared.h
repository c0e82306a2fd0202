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

namespace kotobane {

// CP932 text as the terminal shows it.
std::string Shown(std::string_view cp932);

// A target as messages show it: whole up to 60 bytes, otherwise its first characters (a double-byte
// character is never cut), "..." and its length.
std::string ShownTarget(std::string_view target);

// The lines of --count for one file: "FILE: pair N 'TARGET': COUNT".
void ReportCounts(std::ostream& out, const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts);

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
