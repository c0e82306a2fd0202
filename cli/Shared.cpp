#include "cli/Shared.h"

#include <cctype>

#include "rewrite/Rewrite.h"
#include "textutil/CodePage.h"
#include "textutil/SystemText.h"

namespace kotobane {

std::string Shown(std::string_view cp932) {
    return LocaleTextFromCp932(cp932);
}

std::string ShownTarget(std::string_view target) {
    constexpr std::size_t kWhole = 60, kStart = 40;
    if (target.size() <= kWhole) return std::string(target);
    std::size_t end = 0;
    while (end < target.size()) {
        const std::size_t next = end + CharLengthAt(target, end);
        if (next > kStart) break;
        end = next;
    }
    return std::string(target.substr(0, end)) + "... (" + std::to_string(target.size()) + " bytes)";
}

void ReportCounts(std::ostream& out, const std::string& file, const std::vector<std::string>& lines,
                  const std::vector<std::size_t>& counts) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << file << ": pair " << (i + 1) << " '"
            << Shown(ShownTarget(std::string_view(lines[i]).substr(0, PairTargetLength(lines[i]))))
            << "': " << counts[i] << "\n";
}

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

}  // namespace kotobane
