/*
 * Keeps "key=value" lines together with a hash index from each case-folded key to the first row
 * that holds it, so look-ups and writes need no scan of the rows. An edit that shifts rows or
 * changes a key rebuilds the whole index through Reindex. Appending a line or removing the last
 * row adjusts the index in place instead. WriteValue finds the row with IndexOfName and adds new
 * rows through Append.
 */
#include "rewrite/PairList.h"

#include <algorithm>

#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"

namespace kotobane {

std::string KeyHoldsEqualsMessage() {
    return Cp932FromUnicode(u"キーは等号記号（“=”）を含めません。");
}

PairList::PairList(std::vector<std::string> lines) : FLines(std::move(lines)) {
    Reindex();
}

std::string_view PairList::KeyOf(std::string_view line) {
    const std::size_t at = FindDelimiter(line, 0, "=");
    return at == std::string_view::npos ? std::string_view() : line.substr(0, at);
}

void PairList::Reindex() {
    FIndex.clear();
    FIndex.reserve(FLines.size());
    // emplace keeps the entry already there on a repeated folded key, so each key maps to its
    // first row. A line without "=" is filed under the empty key.
    for (std::size_t i = 0; i < FLines.size(); ++i) FIndex.emplace(AnsiCaseFold(KeyOf(FLines[i])), i);
}

std::ptrdiff_t PairList::IndexOfName(std::string_view key) const {
    // Keys are short: fold them on the stack.
    char buffer[256];
    // A key longer than the buffer, such as one of 300 bytes, is folded into a heap string
    // instead.
    if (key.size() > sizeof buffer) {
        const auto it = FIndex.find(AnsiCaseFold(key));
        return it == FIndex.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    std::copy(key.begin(), key.end(), buffer);
    CaseFoldBuff(buffer, key.size());
    const auto it = FIndex.find(std::string_view(buffer, key.size()));
    return it == FIndex.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

void PairList::WriteValue(std::string_view key, std::string_view value) {
    if (FindDelimiter(key, 0, "=") != std::string_view::npos) throw Exception(KeyHoldsEqualsMessage());
    const std::ptrdiff_t row = IndexOfName(key);
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    if (row < 0) {
        if (!value.empty()) Append(std::move(line));
    } else if (value.empty()) {
        // Erasing shifts every later row down by one, so every index entry after it would be
        // stale.
        FLines.erase(FLines.begin() + row);
        Reindex();
    } else {
        // The folded key is unchanged, so the index stays valid without a rebuild.
        FLines[static_cast<std::size_t>(row)] = std::move(line);  // same key up to letter case
    }
}

void PairList::Append(std::string line) {
    // On a key already indexed this emplace does nothing, so the earlier row stays the first.
    FIndex.emplace(AnsiCaseFold(KeyOf(line)), FLines.size());
    FLines.push_back(std::move(line));
}

void PairList::SetLine(std::size_t row, std::string line) {
    if (row >= FLines.size()) throw Exception("PairList::SetLine");
    // Keys are compared without letter case, so only a real key change costs a rebuild.
    const bool sameKey = AnsiSameText(KeyOf(FLines[row]), KeyOf(line));
    FLines[row] = std::move(line);
    if (!sameKey) Reindex();
}

void PairList::Insert(std::size_t row, std::string line) {
    if (row > FLines.size()) throw Exception("PairList::Insert");
    if (row == FLines.size()) return Append(std::move(line));
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(row), std::move(line));
    Reindex();
}

void PairList::Delete(std::size_t row) {
    if (row >= FLines.size()) throw Exception("PairList::Delete");
    if (row + 1 == FLines.size()) {
        // The index holds the first row of each key: the last row is in it only when it is the sole one.
        const auto it = FIndex.find(AnsiCaseFold(KeyOf(FLines[row])));
        if (it != FIndex.end() && it->second == row) FIndex.erase(it);
        FLines.pop_back();
        return;
    }
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(row));
    Reindex();
}

}  // namespace kotobane
