#pragma once

// The settings store: the three sections of the settings file in memory (name=value lines, multi-line
// values as tagged blocks, the stocker's records), each closed by its 20-byte divider, read whole at
// start and written whole at close. The form-position helpers for windows are in app/FormPos.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "settings/ZTComponentStocker.h"

class QObject;

namespace kotobane {

class TLightStrings;

// The dividers that close the three sections.
inline constexpr char KeyValuesDivider[] = "\t#_ZTDivKeyValues_#\t";
inline constexpr char MultiLineDivider[] = "\t#_ZTDivMultiLine_#\t";
inline constexpr char ComponentDivider[] = "\t#_ZTDivComponent_#\t";
// The largest settings file read; a larger one reads as one that cannot be read.
inline constexpr std::size_t MaxSettingsFileSize = std::size_t{16} << 20;
// TAB "_ZTTags_" TAB: the suffix of a multi-line value's block name.
inline constexpr char MultiLineTagSuffix[] = "\t_ZTTags_\t";

// A form's rectangle as the position entry holds it.
struct TFormBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TFormBounds&, const TFormBounds&) = default;
};

// The text written for a section and its divider: a section whose end would run into the divider
// (the divider's text without its last TAB, or a lead byte that would take the divider's TAB as its
// trail byte) and so make a divider show up early, gets a CR LF in between, which reading drops again.
std::string SectionWithDivider(const std::string& section, const std::string& divider);

// The program's path with its file name's extension replaced by ".ini" (appended when it has none).
std::string SettingsFileNameFor(const std::string& programPath);

class TZTIniFile {
public:
    // The store of the settings file beside the program.
    TZTIniFile();
    // The store of the settings file at that path.
    explicit TZTIniFile(std::string fileName);
    ~TZTIniFile();

    TZTIniFile(const TZTIniFile&) = delete;
    TZTIniFile& operator=(const TZTIniFile&) = delete;

    // Registers a property with the stocker (no item name); the stocker's index of the entry.
    int StockComponent(QObject* control, const std::string& propName, unsigned char kind,
                       const std::string& stockId);

    // Reads the settings file and restores the registered properties; false when there is no file, and
    // then nothing changes. A named pipe, a device or a file larger than MaxSettingsFileSize in its
    // place reads as a file that cannot be read: every section empty.
    bool LoadFromFile();
    // Writes the settings file; false when it cannot be written, and then nothing else happens. Only a
    // regular file (or a link to one) is replaced, never a named pipe or a device in its place.
    bool SaveToFile();

    // A value with CR LF goes into the multi-line section (replacing the first block of that name), any
    // other into the key/value section; either way an entry of that name (any letter case) goes first.
    void WriteString(const std::string& name, const std::string& value);
    // The entry's value, else the value of the block of that exact name; empty when neither exists.
    std::string ReadString(const std::string& name) const;

    // Writes the entry name ".Pos": left, top, width and height joined by TABs.
    void WriteFormPos(const std::string& formName, const TFormBounds& normalBounds);
    // The bounds of the entry name ".Pos", each number missing or not an integer taken from `current`;
    // with `keepSize` width and height are always the current ones.
    TFormBounds ReadFormPos(const std::string& formName, const TFormBounds& current, bool keepSize) const;

    const std::string& FileName() const noexcept { return FFileName; }
    const std::string& FileText() const noexcept { return FFileText; }
    const std::string& MultiLineText() const noexcept { return FMultiLineText; }
    const TLightStrings& KeyValues() const noexcept { return *FKeyValues; }
    TZTComponentStocker& Stocker() noexcept { return *FStocker; }

private:
    std::unique_ptr<TLightStrings> FKeyValues;
    std::string FMultiLineText;
    std::unique_ptr<TZTComponentStocker> FStocker;
    std::string FFileName;  // a path of the file system
    std::string FFileText;  // the text last loaded
};

}  // namespace kotobane
