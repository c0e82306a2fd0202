/*
 * Splits names into folder, file and extension parts at the last delimiter, and builds on those
 * parts the caption suffix, the dialogs' default extension and the drop rule. LastPathDelimiter
 * does the splitting functions' only delimiter search; for a CP932 style it walks forward with
 * FindDelimiter instead of searching backwards from the end.
 */
#include "textutil/FileNames.h"

#include <array>

#include "textutil/CodePage.h"
#include "textutil/MbString.h"

namespace kotobane {

std::size_t LastPathDelimiter(std::string_view name, const PathStyle& style) {
    // Without CP932 any byte can be a delimiter, so a backward search suffices: "a/b/c" gives 3.
    if (!style.Cp932) return name.find_last_of(style.Delimiters);
    std::size_t last = std::string_view::npos;
    // Each search resumes one byte after the previous hit and the last hit is kept; npos when
    // nothing is found.
    for (std::size_t at = FindDelimiter(name, 0, style.Delimiters); at != std::string_view::npos;
         at = FindDelimiter(name, at + 1, style.Delimiters))
        last = at;
    return last;
}

std::string ExtractFilePath(std::string_view name, const PathStyle& style) {
    const std::size_t at = LastPathDelimiter(name, style);
    // The delimiter stays with the folder: "dir/x.txt" gives "dir/".
    return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at + 1));
}

std::string ExtractFileName(std::string_view name, const PathStyle& style) {
    const std::size_t at = LastPathDelimiter(name, style);
    return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

std::string ExtractFileExt(std::string_view name, const PathStyle& style) {
    const std::string file = ExtractFileName(name, style);
    // "." is never a trail byte, so the last one is a character of its own.
    const std::size_t dot = file.rfind('.');
    // Only the file part is searched, so "a.b/c" has no extension, and "x.tar.gz" gives ".gz".
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

std::string CaptionFolderMarker(const PathStyle& style) {
    std::string marker = "<RunningFolder>";
    // Delimiters must not be empty; both shown styles have at least one.
    marker += style.Delimiters.front();
    return marker;
}

std::string FileTitleSuffix(std::string_view name, std::string_view runningFolder, const PathStyle& style) {
    if (name.empty()) return {};
    std::string shown(name);
    if (!runningFolder.empty()) {
        // Found where a character begins, so that a folder never matches from a trail byte on.
        const std::size_t at =
            style.Cp932 ? FindAtBoundary(shown, 0, runningFolder) : shown.find(runningFolder);
        if (at != std::string::npos) shown.replace(at, runningFolder.size(), CaptionFolderMarker(style));
    }
    // With runningFolder "/opt/app/", "/opt/app/doc/a.txt" gives " [a.txt] -
    // <RunningFolder>/doc/".
    return " [" + ExtractFileName(shown, style) + "] - " + ExtractFilePath(shown, style);
}

std::string AddDefaultExt(std::string_view name, std::string_view defaultExt, const PathStyle& style) {
    std::string result(name);
    // A name ending in a delimiter has no file part and is kept; "notes" with "txt" becomes
    // "notes.txt", and so does "a.b/notes" become "a.b/notes.txt".
    if (defaultExt.empty() || ExtractFileName(name, style).empty() || !ExtractFileExt(name, style).empty())
        return result;
    result += '.';
    result += defaultExt;
    return result;
}

DropAction DropActionFor(std::size_t count, std::string_view path, const PathStyle& style) {
    // A drop of no files is refused as well.
    if (count != 1) return DropAction::OnlyOne;
    std::string ext = ExtractFileExt(path, style);
    CharLowerBuff(ext.data(), ext.size());
    static constexpr std::array<std::string_view, 4> kTextKinds{".txt", ".dat", ".css", ".html"};
    // Only these exact extensions load at once: ".TXT" matches after lowering, ".htm" asks.
    for (std::string_view kind : kTextKinds)
        if (ext == kind) return DropAction::Load;
    return DropAction::Ask;
}

}  // namespace kotobane
