// Fuzz target: any bytes as the settings file. The store loads it (key/value list, multi-line blocks,
// the stocker's records into registered properties), answers ReadString and ReadFormPos, saves, and a
// fresh store loads the saved file: the second load gives what the first gave, apart from the CR LF
// pairs that the format trims from the ends of each section.

#include <QCoreApplication>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "settings/ZTIniFile.h"
#include "tests/fuzz/ScratchDir.h"
#include "textutil/LightStr.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

std::string Show(std::int32_t n) {
    return std::to_string(n);
}
std::string Show(const std::string& text) {
    std::string shown;
    for (const unsigned char c : text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
        shown += escaped;
    }
    return shown;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "second load differs: %s\n", what);
        std::abort();
    }
}

// Shows both loads' values before giving up.
template <typename T>
void CheckSame(const std::vector<T>& once, const std::vector<T>& twice, const char* what) {
    if (once == twice) return;
    for (std::size_t i = 0; i < std::max(once.size(), twice.size()); ++i) {
        std::string a = i < once.size() ? "[" + Show(once[i]) + "]" : "(none)";
        std::string b = i < twice.size() ? "[" + Show(twice[i]) + "]" : "(none)";
        std::fprintf(stderr, "%zu: %s %s %s\n", i, a.c_str(), a == b ? "==" : "!=", b.c_str());
    }
    Check(false, what);
}

// The controls whose properties the store keeps: plain text, a scrambled password, a number, a flag.
struct Controls {
    QTimer plain, password, number, flag;
    Controls() {
        plain.setObjectName("ValueListEditor1");
        password.setObjectName("Secret");
        number.setInterval(306);
        flag.setSingleShot(false);
    }
    void Register(TZTIniFile& store) {
        store.StockComponent(&plain, "objectname", 0 /* skPlain */, "");
        store.StockComponent(&password, "objectName", 1 /* skPassword */, "Secret.text");
        store.StockComponent(&number, "interval", 0, "ValueListEditor1.width");
        store.StockComponent(&flag, "singleShot", 6 /* skRunningFolder */, "");
    }
    std::vector<std::string> Values() const {
        return {plain.objectName().toStdString(), password.objectName().toStdString(),
                std::to_string(number.interval()), flag.isSingleShot() ? "true" : "false"};
    }
};

// Everything a load gives: the entries (without the empty ones at the ends, which the save drops),
// the block text trimmed, what ReadString gives for every entry's name and every block's name and a
// few fixed names, the position entry read two ways, and the restored properties.
struct Loaded {
    std::vector<std::string> entries;
    std::string blocks;
    std::vector<std::string> strings;
    std::vector<std::int32_t> bounds;
    std::vector<std::string> properties;
    bool markerWrittenBack = false;
};

Loaded Load(const std::string& path, std::vector<std::string>& names) {
    TZTIniFile store(path);
    Controls controls;
    controls.Register(store);
    store.LoadFromFile();
    Loaded loaded;
    for (int i = 0; i < store.KeyValues().Count(); ++i) loaded.entries.push_back(store.KeyValues().Get(i));
    while (!loaded.entries.empty() && loaded.entries.back().empty()) loaded.entries.pop_back();
    while (!loaded.entries.empty() && loaded.entries.front().empty())
        loaded.entries.erase(loaded.entries.begin());
    loaded.blocks = TrimCrLf(store.MultiLineText());
    if (names.empty()) {
        names = {"Form1.Pos", "Note", ""};
        for (const std::string& entry : loaded.entries) names.push_back(entry.substr(0, entry.find('=')));
        const std::string& text = store.MultiLineText();
        for (std::size_t at = 0; (at = text.find("<!--", at)) != std::string::npos; at += 4) {
            const std::size_t end = text.find(MultiLineTagSuffix, at + 4);
            if (end != std::string::npos) names.push_back(text.substr(at + 4, end - at - 4));
        }
    }
    for (const std::string& name : names) loaded.strings.push_back(store.ReadString(name));
    const TFormBounds current{1, 2, 3, 4};
    for (const bool keepSize : {false, true}) {
        const TFormBounds b = store.ReadFormPos("Form1", current, keepSize);
        loaded.bounds.insert(loaded.bounds.end(), {b.Left, b.Top, b.Width, b.Height});
    }
    loaded.properties = controls.Values();
    std::string written = store.KeyValues().GetText() + store.MultiLineText();
    for (const std::string& value : loaded.properties) written += value;
    loaded.markerWrittenBack = written.find(StockRecordSuffix) != std::string::npos ||
                               written.find(ComponentDivider) != std::string::npos;
    Check(store.SaveToFile(), "the settings file could not be saved");
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // the running folder comes from it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchDir scratch;
    static const std::string first = scratch.File("a.ini");
    static const std::string second = scratch.File("b.ini");
    std::ofstream(first, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<std::string> names;
    const Loaded once = Load(first, names);  // and saved over the same file
    std::rename(first.c_str(), second.c_str());
    const Loaded twice = Load(second, names);
    CheckSame(once.entries, twice.entries, "key/value entries");
    CheckSame(std::vector{once.blocks}, std::vector{twice.blocks}, "multi-line text");
    CheckSame(once.strings, twice.strings, "ReadString");
    CheckSame(once.bounds, twice.bounds, "ReadFormPos");
    // The stocker looks for its records in everything before the first component divider, by their
    // markers, and nothing is escaped: a record marker or a component divider that a damaged file
    // holds in an entry, a block or a property's text is written back and can pair with a record saved
    // after it. The format leaves that case open.
    if (!once.markerWrittenBack) CheckSame(once.properties, twice.properties, "restored properties");
    return 0;
}
