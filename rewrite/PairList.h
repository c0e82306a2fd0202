#pragma once

// The pair list as lines "key=value", with the value access of the pair grid: a case-blind key
// look-up kept in an index beside the rows, so that a million rows need no quadratic search.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kotobane {

class PairList {
public:
    PairList() = default;
    explicit PairList(std::vector<std::string> lines);

    // The lines, in row order.
    const std::vector<std::string>& Lines() const noexcept { return FLines; }
    std::size_t Count() const noexcept { return FLines.size(); }

    // The key of a line: its part before the first "=", empty when it has none.
    static std::string_view KeyOf(std::string_view line);

    // Row of the first line whose key equals `key` without regard to letter case; -1 when none.
    std::ptrdiff_t IndexOfName(std::string_view key) const;

    // Writes the value of the first row with that key (the row takes `key` as given), or appends
    // "key=value" as a new last row; an empty value removes the row, as the grid's value access does.
    // Throws Exception when the key holds "=".
    void WriteValue(std::string_view key, std::string_view value);

    // Appends a line as it is.
    void Append(std::string line);

    // Editing by row, as the grid does it; a row outside the list throws Exception
    // ("PairList::SetLine", "PairList::Insert", "PairList::Delete").
    // Replaces the line of a row.
    void SetLine(std::size_t row, std::string line);
    // Inserts a line before a row; row == Count() appends.
    void Insert(std::size_t row, std::string line);
    // Removes a row.
    void Delete(std::size_t row);

private:
    void Reindex();

    std::vector<std::string> FLines;
    // Looks keys up by their case-folded bytes (AnsiCaseFold) without building a string for each look-up.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view folded) const noexcept {
            return std::hash<std::string_view>()(folded);
        }
    };
    std::unordered_map<std::string, std::size_t, FoldedHash, std::equal_to<>>
        FIndex;  // case-folded key -> first row
};

// Message of the grid's refusal of a key holding "=", as CP932 bytes.
std::string KeyHoldsEqualsMessage();

}  // namespace kotobane
