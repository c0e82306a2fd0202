/*
 * Holds the settings file in three parts (name=value lines, multi-line tagged blocks and the
 * stocker's records) and loads and saves them as one text, in that order, each closed by its
 * divider. LoadFromFile takes the first two parts one after the other from a working copy, and the
 * component part from a fresh copy of the whole text. SaveToFile trims each part's line breaks and
 * rejoins them through SectionWithDivider. WriteString and ReadString route values between the
 * first two parts depending on whether they contain CR LF. Properties must be registered through
 * StockComponent before LoadFromFile for their records to be restored.
 */
#include "settings/ZTIniFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "settings/NumberText.h"
#include "settings/RunningFolder.h"
#include "textutil/LightStr.h"
#include "textutil/MbString.h"
#include "textutil/TaggedText.h"

namespace kotobane {

std::string SectionWithDivider(const std::string& section, const std::string& divider) {
    std::string joined = section + divider;
    // Each divider must stand in the joined text where it stands in the section alone, and the
    // section's own divider right after the section, at a character start.
    bool clean = true;
    // All three dividers are checked, not just this section's own, so no other divider may appear
    // in the joined text where the section alone had none.
    for (const std::string any : {KeyValuesDivider, MultiLineDivider, ComponentDivider}) {
        const std::size_t alone = FindAtBoundary(section, 0, any);
        // For example, a section ending in the key/value divider without its last TAB, joined with
        // that divider, shows the divider starting inside the section rather than at
        // section.size(), so CR LF is put in between.
        const std::size_t expected = alone != std::string::npos ? alone
                                     : any == divider           ? section.size()
                                                                : std::string::npos;
        if (FindAtBoundary(joined, 0, any) != expected) clean = false;
    }
    if (clean) return joined;
    // After CR LF every divider begins at a character start, and none can begin in the section's end.
    return section + "\r\n" + divider;
}

std::string SettingsFileNameFor(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = programPath.rfind('.');
    // For example, "/opt/k/tool.bin" gives "/opt/k/tool.ini", "/opt/k.d/tool" gives
    // "/opt/k.d/tool.ini" (its dot lies before the name), and an empty path gives ".ini".
    if (dot == std::string::npos || dot < nameStart) return programPath + ".ini";
    return programPath.substr(0, dot) + ".ini";
}

TZTIniFile::TZTIniFile() : TZTIniFile(SettingsFileNameFor(NativeProgramFilePath())) {}

// The stocker is created here, so it reads the running folder at this point.
TZTIniFile::TZTIniFile(std::string fileName)
    : FKeyValues(std::make_unique<TLightStrings>("=")),
      FStocker(std::make_unique<TZTComponentStocker>()),
      FFileName(std::move(fileName)) {}

TZTIniFile::~TZTIniFile() = default;

int TZTIniFile::StockComponent(QObject* control, const std::string& propName, unsigned char kind,
                               const std::string& stockId) {
    // Entries registered here never have an item name.
    return FStocker->AddComponent(control, propName, "", kind, stockId);
}

bool TZTIniFile::LoadFromFile() {
    std::error_code error;
    // The error_code overloads never throw; an unreadable status counts as no file.
    if (!std::filesystem::exists(FFileName, error) || std::filesystem::is_directory(FFileName, error))
        return false;
    FFileText = LoadTextFile(FFileName, MaxSettingsFileSize);
    std::string rest = FFileText;
    // The key/value part is taken first, and the multi-line part is taken from what remains after
    // it.
    FKeyValues->SetText(CutSection(rest, KeyValuesDivider, false));
    FMultiLineText = CutSection(rest, MultiLineDivider, false);
    std::string whole = FFileText;
    // The component part is cut from a fresh copy of the whole file, not from what remains after
    // the first two parts.
    FStocker->LoadFromText(CutSection(whole, ComponentDivider, false));
    return true;
}

bool TZTIniFile::SaveToFile() {
    // Something else in the file's place (a pipe, a device, a folder, also behind a link) is left alone.
    struct stat st {};
    // stat follows links, and when the file is missing stat fails, so it goes on to be created.
    if (::stat(FFileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const std::string keyValues = TrimCrLf(FKeyValues->GetText());
    const std::string multiLine = TrimCrLf(FMultiLineText);
    const std::string components = TrimCrLf(FStocker->SaveToText());
    return SaveTextFile(FFileName, SectionWithDivider(keyValues, KeyValuesDivider) +
                                       SectionWithDivider(multiLine, MultiLineDivider) +
                                       SectionWithDivider(components, ComponentDivider));
}

void TZTIniFile::WriteString(const std::string& name, const std::string& value) {
    const int index = FKeyValues->IndexOfName(name);
    // Removing the name first means a value that now holds CR LF leaves no stale single-line
    // entry, which ReadString would otherwise prefer.
    if (index != -1) FKeyValues->Delete(index);
    if (MbPos("\r\n", value) != 0) {
        const std::string tag = name + MultiLineTagSuffix;
        // The old block of that name is removed and the new one appended, so a rewritten block
        // moves to the end of the section.
        ExtractBetween(FMultiLineText, "<!--" + tag + "-->", "<!--/" + tag + "-->", "", false);
        FMultiLineText += MakeTaggedBlock(tag, value);
    } else {
        // An older multi-line block of the same name stays in place, but ReadString looks at the
        // key/value entries first, so this value wins.
        FKeyValues->WriteValue(name, value);
    }
}

std::string TZTIniFile::ReadString(const std::string& name) const {
    if (FKeyValues->IndexOfName(name) != -1) return FKeyValues->ReadValue(name);
    // A copy is handed to ReadTaggedBlock, leaving FMultiLineText untouched in this const method.
    std::string blocks = FMultiLineText;
    return ReadTaggedBlock(blocks, name + MultiLineTagSuffix, false);
}

void TZTIniFile::WriteFormPos(const std::string& formName, const TFormBounds& b) {
    // For example, {10, 20, 640, 480} is written as "10\t20\t640\t480", which has no CR LF and so
    // goes into the key/value part.
    WriteString(formName + ".Pos", std::to_string(b.Left) + "\t" + std::to_string(b.Top) + "\t" +
                                       std::to_string(b.Width) + "\t" + std::to_string(b.Height));
}

TFormBounds TZTIniFile::ReadFormPos(const std::string& formName, const TFormBounds& current,
                                    bool keepSize) const {
    std::string entry = ReadString(formName + ".Pos");
    TFormBounds bounds;
    // The fields are cut in order. For example, "7\tx" gives Left 7, while Top (not a number) and
    // Width and Height (absent) come from `current`.
    bounds.Left = StrToIntDef(CutToken(entry, "\t"), current.Left);
    bounds.Top = StrToIntDef(CutToken(entry, "\t"), current.Top);
    bounds.Width = StrToIntDef(CutToken(entry, "\t"), current.Width);
    bounds.Height = StrToIntDef(CutToken(entry, "\t"), current.Height);
    // keepSize is applied after parsing, so stored sizes are read but then discarded.
    if (keepSize) {
        bounds.Width = current.Width;
        bounds.Height = current.Height;
    }
    return bounds;
}

}  // namespace kotobane
