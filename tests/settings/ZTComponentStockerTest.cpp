/*
 * Checks TZTComponentStocker, which binds named properties of Qt objects to stored text:
 * AddComponent registers an object, property, sub-name, kind and identifier as an entry,
 * SaveToText writes one tagged record per entry, and LoadFromText finds each entry's record by
 * identifier and sets the property back. The kind decides the stored form: skPassword scrambles
 * the value, skRunningFolder swaps a leading running folder for a marker, and skOwnFile writes the
 * value to a file of its own under the stock folder. TControl supplies int, string, bool and
 * string-list properties through Q_PROPERTY, so the stocker reaches each of them by name.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "settings/RunningFolder.h"
#include "settings/Strings.h"
#include "settings/ZTComponentStocker.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/Scramble.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

// A control with the property kinds the stocker meets.
class TControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER FWidth)
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(bool Visible MEMBER FVisible)
    Q_PROPERTY(TStrings* Lines READ Lines)
public:
    // The object name is what the default identifiers are built from.
    explicit TControl(const char* name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
    TStrings* Lines() { return &FLines; }

    // Starts at 306 so a test can tell a width that was loaded from one left untouched.
    int FWidth = 306;
    QString FText;
    bool FVisible = true;
    TStrings FLines;
};

namespace {

using settings_test::FileBytes;
using settings_test::TempFolder;

// Builds the record SaveToText writes for an identifier: the identifier plus "\t_Props_\t" forms
// the tag around the value, as the expected text in WidthRecord shows.
std::string Record(const std::string& id, const std::string& value) {
    return MakeTaggedBlock(id + "\t_Props_\t", value);
}

TEST(ComponentStocker, DefaultIdentifiers) {
    TControl memo("Memo1");
    TControl grid("Grid1");
    TControl list("ValueListEditor1");
    struct Case {
        QObject* component;
        const char* prop;
        const char* sub;
        unsigned char kind;
        const char* id;
        // Default identifiers are the object name, a dot and the property, with "[sub]" when a
        // sub-name is given; own files use "-" and ".prop" instead; a given identifier is used
        // unchanged. Kinds 3 and 255 get the plain form.
        const char* expected;
    } cases[] = {
        {&list, "width", "", skPlain, "", "ValueListEditor1.width"},
        {&list, "Width", "", skPassword, "", "ValueListEditor1.Width"},
        {&list, "width", "", 3, "", "ValueListEditor1.width"},
        {&list, "width", "", 255, "", "ValueListEditor1.width"},
        {&grid, "Items", "Host", skRunningFolder, "", "Grid1.Items[Host]"},
        {&memo, "Lines", "", skOwnFile, "", "Memo1-Lines.prop"},
        {&grid, "Items", "Host", skOwnFile, "", "Grid1-Items[Host].prop"},
        {&memo, "Lines", "", skOwnFile, "notes.txt", "notes.txt"},
        {&memo, "Lines", "", skPlain, "Mine", "Mine"},
    };
    TZTComponentStocker stocker;
    int index = 0;
    for (const Case& c : cases) {
        // AddComponent returns the new entry's index, counting from 0 in registration order.
        EXPECT_EQ(stocker.AddComponent(c.component, c.prop, c.sub, c.kind, c.id), index);
        EXPECT_EQ(stocker.Entry(index).StockId(), c.expected);
        ++index;
    }
    // The name at registration counts, not a later one.
    list.setObjectName("Renamed");
    EXPECT_EQ(stocker.Entry(0).StockId(), "ValueListEditor1.width");
    EXPECT_EQ(stocker.Entry(0).KeyAlphabet(), DefaultScrambleKey());
}

TEST(ComponentStocker, WidthRecord) {
    TControl list("ValueListEditor1");
    TZTComponentStocker stocker;
    stocker.AddComponent(&list, "width", "", skPlain, "");
    // One record per entry, each ending in CR LF.
    EXPECT_EQ(stocker.SaveToText(),
              "<!--ValueListEditor1.width\t_Props_\t-->306<!--/ValueListEditor1.width\t_Props_\t-->\r\n");

    struct Case {
        const char* name;
        std::string text;
        int expected;
    } cases[] = {
        {"record", Record("ValueListEditor1.width", "250"), 250},
        {"record among others",
         "a=1\r\n" + Record("X.width", "1") + "\r\n" + Record("ValueListEditor1.width", "250"), 250},
        {"record with line breaks", Record("ValueListEditor1.width", "\r\n250\r\n"), 250},
        {"no record, no identifier", Record("Other.width", "250"), 306},
        {"empty text", "", 306},
        {"identifier differs in case", Record("valuelisteditor1.width", "250"), 306},
        {"not a number", Record("ValueListEditor1.width", "wide"), 0},
        {"identifier inside another value", Record("X.y", "ValueListEditor1.width"), 0},
        {"identifier as a key/value line", "ValueListEditor1.width=250", 0},
        {"identifier as a multi-line name", MakeTaggedBlock("ValueListEditor1.width\t_ZTTags_\t", "250"), 0},
        {"start of a longer identifier", Record("ValueListEditor1.widths", "250"), 0},
        {"closing marker first",
         "<!--/ValueListEditor1.width\t_Props_\t-->" + Record("ValueListEditor1.width", "250"), 0},
    };
    // Reset before each case so every result stands on its own.
    for (const Case& c : cases) {
        list.FWidth = 306;
        stocker.LoadFromText(c.text);
        EXPECT_EQ(list.FWidth, c.expected) << c.name;
    }
}

TEST(ComponentStocker, MissingRecordEmptiesAString) {
    TControl edit("Edit1");
    edit.FText = "kept";
    TZTComponentStocker stocker;
    stocker.AddComponent(&edit, "Text", "", skPlain, "");
    // The text holds the identifier only as a key/value line, not as a record, so the string is
    // set empty instead of keeping "kept".
    stocker.LoadFromText("Edit1.Text=x");
    EXPECT_EQ(edit.FText, "");
}

TEST(ComponentStocker, SameIdentifierTwice) {
    TControl a("A");
    TControl b("B");
    a.FWidth = 1;
    b.FWidth = 2;
    TZTComponentStocker stocker;
    stocker.AddComponent(&a, "Width", "", skPlain, "Shared");
    stocker.AddComponent(&b, "Width", "", skPlain, "Shared");
    // Both entries are saved, each as its own record, in registration order.
    EXPECT_EQ(stocker.SaveToText(), Record("Shared", "1") + "\r\n" + Record("Shared", "2") + "\r\n");
    // The first record with the identifier serves both entries, so both get 7 and the 8 is never
    // used.
    stocker.LoadFromText(Record("Shared", "7") + Record("Shared", "8"));
    EXPECT_EQ(a.FWidth, 7);
    EXPECT_EQ(b.FWidth, 7);
}

TEST(ComponentStocker, StringListLosesOuterEmptyLines) {
    TControl memo("Memo1");
    for (const char* line : {"", "a", "", "b", ""}) memo.FLines.Add(line);
    TZTComponentStocker stocker;
    stocker.AddComponent(&memo, "Lines", "", skPlain, "");
    const std::string saved = stocker.SaveToText();
    // Saving keeps every line, the empty ones included; loading drops the leading and trailing
    // empty lines, leaving a, an empty line and b.
    EXPECT_EQ(saved, Record("Memo1.Lines", "\r\na\r\n\r\nb\r\n\r\n") + "\r\n");
    memo.FLines.Clear();
    stocker.LoadFromText(saved);
    EXPECT_EQ(memo.FLines.Lines(), (std::vector<std::string>{"a", "", "b"}));
}

TEST(ComponentStocker, PasswordAndRunningFolder) {
    const std::string folder = RunningFolder();
    const std::string marker = RunningFolderMarker;
    TControl edit("Edit1");
    TZTComponentStocker stocker;
    EXPECT_EQ(stocker.RunningFolder(), folder);
    stocker.AddComponent(&edit, "Text", "", skPassword, "");

    edit.FText = "secret";
    const std::string stored = stocker.GetEntryText(0);
    // The scrambled form is "_" followed by four characters per plain character, all taken from
    // the default scramble alphabet: 6 characters of "secret" give 1 + 24 = 25.
    ASSERT_EQ(stored.size(), 1 + 4 * 6u);
    EXPECT_EQ(stored[0], '_');
    EXPECT_EQ(stored.find_first_not_of(DefaultScrambleKey(), 1), std::string::npos);
    const std::string saved = stocker.SaveToText();
    EXPECT_EQ(saved, Record("Edit1.Text", stored) + "\r\n");
    edit.FText = "";
    stocker.LoadFromText(saved);
    EXPECT_EQ(edit.FText, "secret");

    TControl path("Path1");
    TZTComponentStocker folders;
    folders.AddComponent(&path, "Text", "", skRunningFolder, "");
    struct Case {
        std::string value;
        std::string stored;
    } cases[] = {
        {folder + "/data", marker + "/data"},
        {folder + "/a;" + folder + "/b", marker + "/a;" + folder + "/b"},
        {AnsiUpperCase(folder) + "X/data", AnsiUpperCase(folder) + "X/data"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        path.FText = QString::fromStdString(c.value);
        EXPECT_EQ(folders.GetEntryText(0), c.stored) << c.value;
        path.FText.clear();
        folders.SetEntryText(0, c.stored);
        EXPECT_EQ(path.FText.toStdString(), c.value);
    }
    // Restored to the folder of the current program, whatever folder wrote the record.
    folders.SetEntryText(0, marker + "/x" + marker);
    EXPECT_EQ(path.FText.toStdString(), folder + "/x" + marker);
}

TEST(ComponentStocker, FailuresAreAbsorbed) {
    TControl control("C1");
    TZTComponentStocker stocker;
    stocker.AddComponent(&control, "Visible", "", skPlain, "");
    stocker.AddComponent(&control, "Width", "", skPlain, "");
    // "maybe" is no bool, so Visible keeps true, and the failure does not stop the next record
    // from setting the width to 5.
    EXPECT_NO_THROW(stocker.LoadFromText(Record("C1.Visible", "maybe") + Record("C1.Width", "5")));
    EXPECT_TRUE(control.FVisible);
    EXPECT_EQ(control.FWidth, 5);
    // An index outside the list gives empty text, and SetEntryText ignores it.
    EXPECT_EQ(stocker.GetEntryText(-1), "");
    EXPECT_EQ(stocker.GetEntryText(2), "");
    EXPECT_NO_THROW(stocker.SetEntryText(-1, "1"));
    EXPECT_NO_THROW(stocker.SetEntryText(2, "1"));
    // The entry itself, asked for outside the list, is the program's range error.
    for (const int index : {-1, 2}) {
        try {
            stocker.Entry(index);
            ADD_FAILURE() << index << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Entries[" + std::to_string(index) + "]: Invalid Index");
        }
    }
    // A component that is gone saves an empty record and is skipped on loading.
    auto gone = std::make_unique<TControl>("Gone");
    stocker.AddComponent(gone.get(), "Width", "", skPlain, "");
    gone.reset();
    EXPECT_EQ(stocker.GetEntryText(2), "");
    EXPECT_NO_THROW(stocker.LoadFromText(Record("Gone.Width", "3")));
}

TEST(ComponentStocker, OwnFiles) {
    TempFolder temp;
    TControl memo("Memo1");
    TControl list("List1");
    memo.FText = "abc";
    TZTComponentStocker stocker;
    stocker.SetStockFolder(temp.Path(""));
    // Own-file entries are written to files named by their identifiers, or to the absolute path
    // when one is given; only the plain entry appears in the saved text.
    stocker.AddComponent(&memo, "Text", "", skOwnFile, "");
    stocker.AddComponent(&list, "Width", "", skOwnFile, "");
    const std::string absolute = temp.Path("elsewhere.txt");
    stocker.AddComponent(&memo, "Text", "", skOwnFile, absolute);
    stocker.AddComponent(&list, "Width", "", skPlain, "");

    EXPECT_EQ(stocker.SaveToText(), Record("List1.Width", "306") + "\r\n");
    EXPECT_EQ(FileBytes(temp.Path("Memo1-Text.prop")), "abc\r\n");
    EXPECT_EQ(FileBytes(temp.Path("List1-Width.prop")), "306\r\n");
    EXPECT_EQ(FileBytes(absolute), "abc\r\n");

    memo.FText.clear();
    list.FWidth = 1;
    stocker.LoadFromText("");
    // An own file is read back whole, its trailing CR LF included, unlike a record, whose outer
    // line breaks are trimmed.
    EXPECT_EQ(memo.FText, "abc\r\n");
    EXPECT_EQ(list.FWidth, 0);  // "306" CR LF is no integer

    // A missing own file leaves the property as it is.
    std::filesystem::remove(temp.Path("Memo1-Text.prop"));
    std::filesystem::remove(absolute);
    memo.FText = "kept";
    stocker.LoadFromText("");
    EXPECT_EQ(memo.FText, "kept");
}

TEST(ComponentStocker, SavingStopsAtAFileThatCannotBeWritten) {
    TempFolder temp;
    TControl a("A");
    TZTComponentStocker stocker;
    stocker.SetStockFolder(temp.Path(""));
    stocker.AddComponent(&a, "Width", "", skPlain, "first");
    stocker.AddComponent(&a, "Width", "", skOwnFile, "ok.prop");
    // This file cannot be created, so saving stops here: the record and own file before it are
    // written, while "after" and late.prop are not.
    stocker.AddComponent(&a, "Width", "", skOwnFile, "no/such/folder/x.prop");
    stocker.AddComponent(&a, "Width", "", skPlain, "after");
    stocker.AddComponent(&a, "Width", "", skOwnFile, "late.prop");
    EXPECT_EQ(stocker.SaveToText(), Record("first", "306") + "\r\n");
    EXPECT_EQ(FileBytes(temp.Path("ok.prop")), "306\r\n");
    EXPECT_EQ(FileBytes(temp.Path("late.prop")), "<missing>");
}

TEST(ComponentStocker, StockFolder) {
    // At construction: the running folder, with its trailing delimiter.
    TZTComponentStocker stocker;
    EXPECT_EQ(stocker.StockFolder(), NativeRunningFolder() + "/");
    // A missing folder is created together with its missing parents; a failure is silent.
    TempFolder temp;
    const std::string nested = temp.Path("a/b/c/");
    stocker.SetStockFolder(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_EQ(stocker.StockFolder(), nested);
    // "file" is a regular file, so the folder below it cannot be created; SetStockFolder still
    // takes the path without throwing.
    const std::string blocked = temp.Path("file/sub/");
    ASSERT_TRUE(SaveTextFile(temp.Path("file"), "x"));
    EXPECT_NO_THROW(stocker.SetStockFolder(blocked));
    EXPECT_EQ(stocker.StockFolder(), blocked);
    // A relative name is joined to the stock folder, while an absolute path is kept as given.
    EXPECT_EQ(stocker.OwnFilePath("x.prop"), blocked + "x.prop");
    EXPECT_EQ(stocker.OwnFilePath("/abs/x.prop"), "/abs/x.prop");
}

}  // namespace

#include "ZTComponentStockerTest.moc"
