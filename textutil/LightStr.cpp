/*
 * Implements TLightStrings over a vector whose size is the visible capacity, the FCount entries at
 * its front and empty strings after them. Growth goes only through the virtual SetCapacity and
 * SetCount, and every range fault through the virtual Error, so callers check the capacity again
 * after growing in case an override refused. The text loads clear the list, size it from the
 * text's length, add line by line and trim the capacity to the count.
 */
#include "textutil/LightStr.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "textutil/CodePage.h"
#include "textutil/FileIo.h"
#include "textutil/MbString.h"
#include "textutil/TextLines.h"

namespace kotobane {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// The capacity a load starts from: one slot for every 28 bytes of its text.
int EstimateLines(std::size_t bytes) {
    // 2800 bytes start with 100 slots; a text under 28 bytes starts with none and Add grows it.
    // The clamp keeps SetCapacity from raising Error on a huge text.
    const std::size_t lines = bytes / TLightStrings::BytesPerLineEstimate;
    return lines > static_cast<std::size_t>(TLightStrings::MaxListSize) ? TLightStrings::MaxListSize
                                                                        : static_cast<int>(lines);
}

bool NeedsQuotes(const std::string& entry) {
    return entry.find_first_of(" ,") != std::string::npos;
}

}  // namespace

std::string ListIndexErrorMessage() {
    return Cp932FromUnicode(u"インデックスがリストの範囲を超えています");
}

TLightStrings::TLightStrings(std::string separator) : FSeparator(std::move(separator)) {}

TLightStrings::~TLightStrings() {
    Clear();
}

bool TLightStrings::CheckIndex(int index) const {
    // An index that fails here still makes the caller return harmlessly if an Error override does
    // not throw.
    if (index >= 0 && index < FCount) return true;
    Error();
    return false;
}

int TLightStrings::Add(std::string entry) {
    // Growth only happens when full, 32 slots at a time: the 33rd Add takes the capacity from 32
    // to 64.
    if (FCount == FCapacity) {
        SetCapacity(FCapacity + CapacityStep);
        if (FCount >= FCapacity) {  // an override that did not grow the list
            Error();
            return -1;
        }
    }
    FList[static_cast<std::size_t>(FCount)] = std::move(entry);
    return FCount++;
}

std::string TLightStrings::Get(int index) const {
    if (!CheckIndex(index)) return {};
    return FList[static_cast<std::size_t>(index)];
}

void TLightStrings::Put(int index, std::string entry) {
    if (!CheckIndex(index)) return;
    FList[static_cast<std::size_t>(index)] = std::move(entry);
}

void TLightStrings::Delete(int index) {
    if (!CheckIndex(index)) return;
    const auto at = FList.begin() + index;
    // Later entries move down one, then the freed last slot is emptied so slots from FCount on
    // stay empty: deleting index 1 of a, b, c leaves a, c and an empty slot.
    std::move(at + 1, FList.begin() + FCount, at);
    --FCount;
    FList[static_cast<std::size_t>(FCount)] = std::string();
}

void TLightStrings::Clear() {
    // Without slots the count is already 0, as FCount never exceeds FCapacity.
    if (FCapacity <= 0) return;
    for (int i = 0; i < FCount; ++i) FList[static_cast<std::size_t>(i)] = std::string();
    // The count goes first because SetCapacity refuses a capacity below the count.
    SetCount(0);
    SetCapacity(0);
}

int TLightStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < FCount; ++i) {
        const std::string& entry = FList[static_cast<std::size_t>(i)];
        // The name ends at the first separator found at a character boundary; an entry without a
        // separator has no name and is skipped.
        const std::size_t at = FindAtBoundary(entry, 0, FSeparator);
        if (at == std::string::npos) continue;
        if (AnsiSameText(std::string_view(entry).substr(0, at), name)) return i;
    }
    return -1;
}

std::string TLightStrings::ReadValue(const std::string& name) const {
    const int index = IndexOfName(name);
    if (index < 0) return {};
    // The value follows the name and one separator byte.
    const std::string& entry = FList[static_cast<std::size_t>(index)];
    // For "Font=MS" asked as "font", from is 5 and the value is "MS"; an entry ending in the
    // separator gives empty.
    const std::size_t from = name.size() + 1;
    return from < entry.size() ? entry.substr(from) : std::string();
}

void TLightStrings::WriteValue(const std::string& name, const std::string& value) {
    const int index = IndexOfName(name);
    std::string entry = name + FSeparator;
    entry.reserve(entry.size() + value.size());
    // One pass over the value, as a replace-all of CR LF by nothing; lone CRs and LFs stay.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == CR && i + 1 < value.size() && value[i + 1] == LF) {
            ++i;
            continue;
        }
        entry.push_back(value[i]);
    }
    if (index >= 0)
        Put(index, std::move(entry));
    else
        Add(std::move(entry));
}

std::string TLightStrings::JoinLines() const {
    std::size_t size = 0;
    // Two bytes per entry for CR LF, so the text is reserved exactly.
    for (int i = 0; i < FCount; ++i) size += FList[static_cast<std::size_t>(i)].size() + 2;
    std::string text;
    text.reserve(size);
    for (int i = 0; i < FCount; ++i) {
        text += FList[static_cast<std::size_t>(i)];
        text += "\r\n";
    }
    return text;
}

std::string TLightStrings::GetText() const {
    return JoinLines();
}

void TLightStrings::SetText(const std::string& text) {
    Clear();
    if (text.empty()) return;
    SetCapacity(EstimateLines(text.size()));
    for (const TextLine& line : TextLines(text, kAnyBreakUpToNul)) Add(std::string(line.Text));
    // Trimming releases the slots the length estimate left unused.
    SetCapacity(FCount);
}

void TLightStrings::SetCount(int newCount) {
    if (newCount < 0 || newCount > MaxListSize) {
        Error();
        return;
    }
    if (newCount > FCapacity) {
        SetCapacity(newCount);
        if (newCount > FCapacity) {  // an override that did not grow the list
            Error();
            return;
        }
    }
    // Dropped entries are emptied; a lengthened list needs no filling, as slots past the count are
    // already empty.
    for (int i = newCount; i < FCount; ++i) FList[static_cast<std::size_t>(i)] = std::string();
    FCount = newCount;
}

void TLightStrings::SetCapacity(int newCapacity) {
    // The checks run in this order: above MaxListSize is an error even when unchanged, then equal
    // is a no-op, then below the count is an error.
    if (newCapacity > MaxListSize) {
        Error();
        return;
    }
    if (newCapacity == FCapacity) return;
    if (newCapacity < FCount) {
        Error();
        return;
    }
    const auto slots = static_cast<std::size_t>(newCapacity);
    if (slots == 0) {
        // Swapping with an empty vector releases the memory, which resize alone would keep.
        std::vector<std::string>().swap(FList);
    } else if (slots > FList.size()) {
        // The visible capacity grows by the steps asked for; the memory behind it grows by half
        // again, so that a long run of 32-slot steps does not copy the list over and over.
        if (slots > FList.capacity()) FList.reserve(std::max(slots, FList.capacity() + FList.capacity() / 2));
        FList.resize(slots);
    } else {
        FList.resize(slots);
        FList.shrink_to_fit();
    }
    FCapacity = newCapacity;
}

void TLightStrings::SetCommaText(const std::string& text) {
    Clear();
    const std::size_t size = text.size();
    std::size_t p = 0;
    while (p < size) {
        // A quote opens an item in which commas are kept; an item ends at CR, NUL, a quote or an
        // unquoted comma. "a,\"b c\",d" gives a, b c and d; "a,,b" gives an empty middle item and
        // a trailing comma adds none.
        const bool quoted = text[p] == '"';
        if (quoted) ++p;
        const std::size_t start = p;
        while (p < size) {
            const char c = text[p];
            if (c == CR || c == '\0' || c == '"' || (!quoted && c == ',')) break;
            ++p;
        }
        Add(text.substr(start, p - start));
        // Over the byte that ended the item, and for a quoted item over the comma after its quote.
        p += quoted ? 2 : 1;
    }
}

std::string TLightStrings::GetCommaText() const {
    // Also keeps pop_back from running on an empty text.
    if (FCount == 0) return {};
    std::size_t size = 0;
    for (int i = 0; i < FCount; ++i) {
        const std::string& entry = FList[static_cast<std::size_t>(i)];
        // One comma per entry and two quotes where needed; the last comma is reserved too and then
        // removed.
        size += entry.size() + 1 + (NeedsQuotes(entry) ? 2 : 0);
    }
    std::string text;
    text.reserve(size);
    for (int i = 0; i < FCount; ++i) {
        const std::string& entry = FList[static_cast<std::size_t>(i)];
        if (NeedsQuotes(entry)) {
            text += '"';
            text += entry;
            text += '"';
        } else {
            text += entry;
        }
        text += ',';
    }
    text.pop_back();  // the last comma
    return text;
}

// Add, Get, Put, Delete, SetCount and SetCapacity stop after calling this, so an override that
// returns instead of throwing makes them give defaults such as -1 or an empty string.
void TLightStrings::Error() const {
    throw Exception(ListIndexErrorMessage());
}

void TLightStrings::LoadFromFile(const std::string& fileName) {
    Clear();
    std::string reason;
    const std::optional<std::string> data = ReadWholeFile(fileName, &reason);
    // The list was cleared first, so it stays empty on failure.
    if (!data) throw EInOutError(reason);
    SetCapacity(EstimateLines(data->size()));
    // A line ends at LF, a CR right before the LF belonging to the break; a last line without a
    // break counts.
    for (const TextLine& line : TextLines(*data, kLfBreak)) Add(std::string(line.Text));
    SetCapacity(FCount);
}

void TLightStrings::SaveToFile(const std::string& fileName) const {
    std::string reason;
    // JoinLines, not the overridable GetText, is written, so an override of GetText does not
    // change the file.
    if (!WriteFileAtomically(fileName, JoinLines(), &reason)) throw EInOutError(reason);
}

void TLightStrings::SaveToStream(std::ostream& stream) const {
    const std::string text = GetText();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream's state after the write tells whether every byte went out.
    if (!stream) throw EInOutError("Stream write error");
}

void TLightStrings::LoadFromStream(std::istream& stream) {
    Clear();
    if (!stream) throw EInOutError("Stream read error");
    std::string data;
    const std::istream::pos_type position = stream.tellg();
    // A stream that reports positions is read from where it stands to its end, measured by seeking
    // to the end and back.
    if (position != std::istream::pos_type(-1)) {
        stream.seekg(0, std::ios::end);
        const std::istream::pos_type end = stream.tellg();
        stream.seekg(position);
        if (!stream || end == std::istream::pos_type(-1)) throw EInOutError("Stream read error");
        const std::streamoff size = end - position;
        // Nothing left to read leaves the list empty.
        if (size <= 0) return;
        data.resize(static_cast<std::size_t>(size));
        stream.read(data.data(), size);
        // A short read counts as a failure rather than a shorter text.
        if (stream.gcount() != size) throw EInOutError("Stream read error");
    } else {
        // A stream without positions: the rest is whatever it still gives.
        data.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        // Reaching the end sets eof and fail by design; only bad means a real read error.
        if (stream.bad()) throw EInOutError("Stream read error");
    }
    // SetText clears again and splits at any line break, stopping at a NUL, unlike LoadFromFile.
    if (!data.empty()) SetText(data);
}

int TLightStrings::IndexOf(const std::string& entry) const {
    for (int i = 0; i < FCount; ++i)
        if (FList[static_cast<std::size_t>(i)] == entry) return i;
    return -1;
}

}  // namespace kotobane
