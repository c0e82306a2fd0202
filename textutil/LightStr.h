#pragma once

// TLightStrings: a light list of byte strings with name/value access. Each entry may be a line of a
// name, the separator and a value; the list reads and writes itself as CR LF separated text, as a
// comma-separated text, and through files and streams.

#include <iosfwd>
#include <string>
#include <vector>

#include "textutil/Exception.h"

namespace kotobane {

// The input/output error of the list's file and stream operations; the message is the system's reason.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message) : Exception(std::move(message)) {}
};

class TLightStrings {
public:
    // Largest count and capacity a list can have.
    static constexpr int MaxListSize = 134217727;
    // Slots added whenever Add finds the list full.
    static constexpr int CapacityStep = 32;
    // Average line length assumed when a load sizes the list from the length of its text.
    static constexpr int BytesPerLineEstimate = 28;

    // An empty list without slots that splits names from values at `separator` (one byte).
    explicit TLightStrings(std::string separator);
    // Clears the list. Inside the destructor the clearing uses this class's own SetCount and
    // SetCapacity, as a derived class is already gone.
    virtual ~TLightStrings();

    TLightStrings(const TLightStrings&) = delete;
    TLightStrings& operator=(const TLightStrings&) = delete;

    // Number of entries.
    int Count() const noexcept { return FCount; }
    // Number of slots allocated.
    int Capacity() const noexcept { return FCapacity; }
    // The name/value separator given at construction.
    const std::string& Separator() const noexcept { return FSeparator; }

    // Appends the entry; gives back its index (the former count).
    int Add(std::string entry);
    // The entry at the index; Error when the index is outside 0..Count()-1.
    std::string Get(int index) const;
    // Replaces the entry at the index; Error when the index is outside 0..Count()-1.
    void Put(int index, std::string entry);
    // Removes the entry at the index, later entries moving down; Error when out of range.
    void Delete(int index);
    // Removes every entry and releases the slots.
    void Clear();
    // Index of the first entry whose name equals `name` without regard to letter case; -1 when none.
    int IndexOfName(const std::string& name) const;
    // The value of the first entry named `name`; empty when there is none.
    std::string ReadValue(const std::string& name) const;
    // Replaces the first entry named `name` by name, separator and value (its CR LF pairs removed),
    // or appends such an entry.
    void WriteValue(const std::string& name, const std::string& value);

    // The overridable operations; the list's own operations call them through dispatch.

    // Every entry followed by CR LF, as one text.
    virtual std::string GetText() const;
    // Replaces the entries by the lines of the text (CR LF, CR or LF ends a line; a NUL ends the text).
    virtual void SetText(const std::string& text);
    // Shortens the list or lengthens it with empty entries; Error outside 0..MaxListSize.
    virtual void SetCount(int newCount);
    // Resizes the slots; Error above MaxListSize or below the count.
    virtual void SetCapacity(int newCapacity);
    // Replaces the entries by the items of a comma-separated text.
    virtual void SetCommaText(const std::string& text);
    // The entries as one comma-separated text; entries holding a space or a comma are quoted.
    virtual std::string GetCommaText() const;
    // Raises the list-range Exception.
    virtual void Error() const;
    // Replaces the entries by the lines of a text file (CR LF or LF ends a line).
    // Throws EInOutError when the file cannot be read, leaving the list empty.
    virtual void LoadFromFile(const std::string& fileName);
    // Writes every entry followed by CR LF as the file; an existing file is replaced whole or not at
    // all. Throws EInOutError when the file cannot be written.
    virtual void SaveToFile(const std::string& fileName) const;
    // Writes GetText at the stream's position. Throws EInOutError when the stream fails.
    virtual void SaveToStream(std::ostream& stream) const;
    // Replaces the entries by the lines of the rest of the stream, through SetText.
    virtual void LoadFromStream(std::istream& stream);
    // Index of the first entry equal to `entry` byte for byte; -1 when none.
    virtual int IndexOf(const std::string& entry) const;

private:
    // True when the index names an entry; otherwise raises Error.
    bool CheckIndex(int index) const;
    // Every entry followed by CR LF, sized exactly before it is filled.
    std::string JoinLines() const;

    std::vector<std::string> FList;  // FCapacity slots; those from FCount on are empty
    int FCount = 0;
    int FCapacity = 0;
    std::string FSeparator;
};

// The message of the list-range error, as CP932 bytes.
std::string ListIndexErrorMessage();

}  // namespace kotobane
