#pragma once

// The component property stocker: registered published properties of controls, saved as records of
// the settings file's component section ("<!--" id TAB "_Props_" TAB "-->" text "<!--/" ... "-->"
// followed by CR LF) or, for the own-file kind, as files of their own, and restored from them.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace kotobane {

// How an entry's text is stored; every value not named here is stored like skPlain.
enum TStockKind : unsigned char {
    skPlain = 0,          // unchanged, as a record
    skPassword = 1,       // scrambled, as a record
    skRunningFolder = 6,  // the running folder replaced by its marker, as a record
    skOwnFile = 7,        // unchanged, in a file of its own; no record
};

// TAB "_Props_" TAB: the suffix of every record's name.
inline constexpr char StockRecordSuffix[] = "\t_Props_\t";

// One registration.
class TZTCompStockData {
public:
    TZTCompStockData();

    QObject* Component() const { return FComponent.data(); }
    const std::string& PropName() const noexcept { return FPropName; }
    const std::string& SubName() const noexcept { return FSubName; }
    unsigned char Kind() const noexcept { return FKind; }
    const std::string& KeyAlphabet() const noexcept { return FKeyAlphabet; }
    const std::string& StockId() const noexcept { return FStockId; }

private:
    friend class TZTComponentStocker;

    QPointer<QObject> FComponent;  // not owned; null once the component is gone
    std::string FPropName;         // as passed at registration
    std::string FSubName;          // one item of a TPropGridItems property, or empty
    unsigned char FKind = skPlain;
    std::string FKeyAlphabet;  // the key for skPassword, the same in every entry
    std::string FStockId;      // the record's name, or the own file's name
};

class TZTComponentStocker {
public:
    // No entries; the stock folder is the running folder (created when it is missing).
    TZTComponentStocker();
    ~TZTComponentStocker();

    TZTComponentStocker(const TZTComponentStocker&) = delete;
    TZTComponentStocker& operator=(const TZTComponentStocker&) = delete;

    // Registers one property; the index of the new entry. Without an identifier the entry is named
    // component name "." property name (["[" item name "]"]), or, for skOwnFile, component name "-"
    // property name (["[" item name "]"]) ".prop".
    int AddComponent(QObject* component, const std::string& propName, const std::string& subName,
                     unsigned char kind, const std::string& stockId);

    // The records of every entry but the own-file ones, each followed by CR LF; the own-file entries
    // are written to their files on the way, and the first such file that cannot be written ends the
    // section there.
    std::string SaveToText();
    // Restores every entry whose identifier occurs in the text (from its record, or the empty text
    // when the record is missing) and every own-file entry whose file exists.
    void LoadFromText(const std::string& text);

    // The entry's stored text (scrambled, or with the running-folder marker, by its kind); empty on
    // any failure.
    std::string GetEntryText(int index) const;
    // Writes the entry's property from its stored text; every failure is absorbed.
    void SetEntryText(int index, const std::string& text);

    // The folder of the own files (a path of the file system, with its trailing delimiter). A missing
    // folder is created with its missing parents; a failure to do so is not reported.
    void SetStockFolder(const std::string& folder);
    const std::string& StockFolder() const noexcept { return FStockFolder; }
    const std::string& RunningFolder() const noexcept { return FRunningFolder; }

    int Count() const noexcept { return static_cast<int>(FEntries.size()); }
    // The entry of an index; an index outside 0..Count() - 1 throws Exception
    // ("Entries[" index "]: Invalid Index").
    const TZTCompStockData& Entry(int index) const;

    // The own file of an entry: the identifier itself when it is an absolute path, else the stock
    // folder followed by the identifier.
    std::string OwnFilePath(const std::string& stockId) const;

private:
    std::vector<std::unique_ptr<TZTCompStockData>> FEntries;
    std::string FRunningFolder;  // CP932 text, as property texts hold it
    std::string FStockFolder;
};

}  // namespace kotobane
