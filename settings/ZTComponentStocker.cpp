/*
 * Keeps a list of registered component properties and moves each one's text between the live
 * property and storage. GetEntryText reads the property and encodes it by kind, scrambling a
 * password or putting the marker in place of the running folder; SetEntryText reverses that and
 * writes the property back. SaveToText turns the entries into tagged records, or into separate
 * files under the stock folder; LoadFromText feeds both back through SetEntryText. Entries hold
 * the component through a guarded pointer, so a destroyed component is skipped rather than
 * touched. The running folder is read once at construction, so a stocker built before the
 * application object has an empty one.
 */
#include "settings/ZTComponentStocker.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "settings/PropText.h"
#include "settings/QtText.h"
#include "settings/RunningFolder.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/MbString.h"
#include "textutil/Scramble.h"
#include "textutil/TaggedText.h"

namespace kotobane {

namespace {

std::string ComponentName(const QObject* component) {
    return Cp932FromQString(component ? component->objectName() : QString());
}

// An identifier that is a path of its own: on this platform, one that begins at the root.
bool HasRootPart(const std::string& stockId) {
    // For example, "/srv/k/x.prop" is used as it stands, while "Form1-Memo1.prop" goes under the
    // stock folder.
    return !stockId.empty() && stockId[0] == '/';
}

}  // namespace

TZTCompStockData::TZTCompStockData() : FKeyAlphabet(DefaultScrambleKey()) {}

// The CP932 running folder is used for marker replacement in texts, while the stock folder uses
// the native bytes with a trailing '/', so OwnFilePath can append an identifier directly.
TZTComponentStocker::TZTComponentStocker() : FRunningFolder(kotobane::RunningFolder()) {
    std::string folder = NativeRunningFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    SetStockFolder(folder);
}

TZTComponentStocker::~TZTComponentStocker() = default;

void TZTComponentStocker::SetStockFolder(const std::string& folder) {
    std::error_code error;
    // The error_code overloads keep both calls from throwing; an empty folder is never created.
    if (!folder.empty() && !std::filesystem::exists(folder, error))
        std::filesystem::create_directories(folder, error);  // a failure shows when a file is written
    FStockFolder = folder;
}

int TZTComponentStocker::AddComponent(QObject* component, const std::string& propName,
                                      const std::string& subName, unsigned char kind,
                                      const std::string& stockId) {
    auto entry = std::make_unique<TZTCompStockData>();
    entry->FComponent = component;
    entry->FPropName = propName;
    entry->FSubName = subName;
    entry->FKind = kind;
    // A given identifier is used as it is, and identifiers are never checked for duplicates, so
    // two registrations can share a record name.
    if (!stockId.empty()) {
        entry->FStockId = stockId;
    } else {
        const bool ownFile = kind == skOwnFile;
        // For example, component "Memo1", property "Lines" and item "A" give "Memo1.Lines[A]", or
        // "Memo1-Lines[A].prop" for an own file.
        entry->FStockId = ComponentName(component) + (ownFile ? "-" : ".") + propName;
        if (!subName.empty()) entry->FStockId += "[" + subName + "]";
        if (ownFile) entry->FStockId += ".prop";
    }
    FEntries.push_back(std::move(entry));
    // Indices are handed out in registration order and never reused, because entries are only
    // appended.
    return static_cast<int>(FEntries.size()) - 1;
}

std::string TZTComponentStocker::OwnFilePath(const std::string& stockId) const {
    return HasRootPart(stockId) ? stockId : FStockFolder + stockId;
}

const TZTCompStockData& TZTComponentStocker::Entry(int index) const {
    // Entry throws on a bad index, whereas GetEntryText and SetEntryText quietly ignore one.
    if (index < 0 || index >= Count())
        throw Exception("Entries[" + std::to_string(index) + "]: Invalid Index");
    return *FEntries[static_cast<std::size_t>(index)];
}

std::string TZTComponentStocker::GetEntryText(int index) const {
    if (index < 0 || index >= Count()) return {};
    try {
        const TZTCompStockData& entry = *FEntries[static_cast<std::size_t>(index)];
        QObject* component = entry.Component();
        // The QPointer goes null once the component is destroyed, so a stale entry yields empty
        // text instead of touching freed memory.
        if (!component) return {};
        std::string text = GetPropText(component, entry.FPropName, entry.FSubName);
        // Kinds other than password and running folder pass the text unchanged, and that includes
        // the own-file kind.
        if (entry.FKind == skPassword)
            text = ScrambleValue(text, entry.FKeyAlphabet, smEncode);
        else if (entry.FKind == skRunningFolder)
            text = ReplaceFirstFolder(text, FRunningFolder, RunningFolderMarker);
        return text;
    } catch (const Exception&) {  // thrown by the component's property
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void TZTComponentStocker::SetEntryText(int index, const std::string& text) {
    if (index < 0 || index >= Count()) return;
    try {
        const TZTCompStockData& entry = *FEntries[static_cast<std::size_t>(index)];
        QObject* component = entry.Component();
        if (!component) return;
        std::string value = text;
        // Decoding mirrors GetEntryText's encoding, so a saved text comes back as the value that
        // was read.
        if (entry.FKind == skPassword)
            value = ScrambleValue(value, entry.FKeyAlphabet, smDecode);
        else if (entry.FKind == skRunningFolder)
            value = ReplaceFirstFolder(value, RunningFolderMarker, FRunningFolder);
        // The property is written only after the whole conversion succeeded, so a throwing
        // scramble leaves it untouched.
        SetPropText(component, entry.FPropName, entry.FSubName, value);
    } catch (const Exception&) {
        // A text the property refuses (EPropertyConvertError) or the component's own error: the
        // property keeps whatever value it has; the next entry goes on.
    } catch (const std::bad_alloc&) {
        // The same.
    }
}

std::string TZTComponentStocker::SaveToText() {
    std::string section;
    for (int i = 0; i < Count(); ++i) {
        const TZTCompStockData& entry = *FEntries[static_cast<std::size_t>(i)];
        // A failed read gives empty text, so a record is still written, with an empty value.
        const std::string text = GetEntryText(i);
        if (entry.FKind != skOwnFile) {
            section += MakeTaggedBlock(entry.FStockId + StockRecordSuffix, text);
            section += "\r\n";
        } else if (!SaveTextFile(OwnFilePath(entry.FStockId), text)) {
            break;  // this entry and those after it contribute nothing
        }
    }
    return section;
}

void TZTComponentStocker::LoadFromText(const std::string& text) {
    std::string records = text;  // read without removal, so it stays as it is
    for (int i = 0; i < Count(); ++i) {
        const TZTCompStockData& entry = *FEntries[static_cast<std::size_t>(i)];
        if (entry.FKind != skOwnFile) {
            // MbPos gives 0 when the bare identifier is absent anywhere in the section, even
            // inside another entry's value, rather than checking for the full record name.
            if (MbPos(entry.FStockId, records) == 0) continue;
            SetEntryText(i, ReadTaggedBlock(records, entry.FStockId + StockRecordSuffix, false));
        } else {
            const std::string path = OwnFilePath(entry.FStockId);
            std::error_code error;
            // A status error makes exists return false, so the entry is skipped just as when the
            // file is missing.
            if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error)) continue;
            SetEntryText(i, LoadTextFile(path));
        }
    }
}

}  // namespace kotobane
