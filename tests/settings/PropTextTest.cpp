/*
 * Tests GetPropText and SetPropText, which read and write a published property of a Qt object as
 * text, found by name in any letter case. They also test the TPropGrid item collection, which the
 * same calls read and write as tagged blocks. TSample carries one property of each kind needed,
 * and the tests check each kind's text form, text that does not convert, and kinds that have no
 * text form. The grid tests cover item lookup, change signals, the running folder marker and
 * scrambled passwords.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "settings/PropGrid.h"
#include "settings/PropText.h"
#include "settings/RunningFolder.h"
#include "settings/Strings.h"
#include "tests/support/ThrowMessage.h"
#include "textutil/CodePage.h"
#include "textutil/Exception.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

// A string list class of another name: falls into the row of any other class.
class TStringList : public TStrings {};

// Holds Width behind a getter and setter, so the tests reach a property declared on an ancestor
// and written through its setter.
class TSampleBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width; }

private:
    int FWidth = 99;
};

// Its properties are declared in a private section yet are still found by name. Its fields are
// public so the tests can set and check them directly, and their starting values show when a write
// left a property alone.
class TSample : public TSampleBase {
    Q_OBJECT
public:
    // Q_ENUM lets enumeration values be read and written as their declared names.
    enum TAlign { alNone, alTop, alClient };
    Q_ENUM(TAlign)
    enum TAnchor { akLeft = 1, akTop = 2 };
    // Flags have no text form, so the tests expect reads to be empty and FAnchors to stay akLeft
    // after a write.
    Q_DECLARE_FLAGS(TAnchors, TAnchor)
    Q_FLAG(TAnchors)

private:
    // MEMBER properties are written straight to the field. Lines, NoLines, Others and ReadOnly
    // have only a READ accessor, so a list is changed through the pointer it returns and ReadOnly
    // cannot be written.
    Q_PROPERTY(bool Visible MEMBER FVisible)
    Q_PROPERTY(TAlign Align MEMBER FAlign)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(float Scale MEMBER FScale)
    Q_PROPERTY(unsigned int Color MEMBER FColor)
    Q_PROPERTY(short Small MEMBER FSmall)
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(QByteArray Data MEMBER FData)
    Q_PROPERTY(TStrings* Lines READ Lines)
    Q_PROPERTY(TStrings* NoLines READ NoLines)
    Q_PROPERTY(TStringList* Others READ Others)
    Q_PROPERTY(TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(QChar Letter MEMBER FLetter)
    Q_PROPERTY(char Byte MEMBER FByte)
    Q_PROPERTY(qint64 Big MEMBER FBig)
    Q_PROPERTY(QStringList Names MEMBER FNames)
    Q_PROPERTY(int ReadOnly READ ReadOnly)

public:
    TStrings* Lines() { return &FLines; }
    TStrings* NoLines() { return nullptr; }
    TStringList* Others() { return &FOthers; }
    int ReadOnly() const { return 5; }
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors anchors) { FAnchors = anchors; }

    bool FVisible = true;
    TAlign FAlign = alNone;
    double FRatio = 1;
    float FScale = 1;
    unsigned int FColor = 7;
    short FSmall = 7;
    QString FCaption;
    QByteArray FData;
    TStrings FLines;
    TStringList FOthers;
    TAnchors FAnchors = akLeft;
    QChar FLetter = u'x';
    char FByte = 'x';
    qint64 FBig = 7;
    QStringList FNames = {"n"};
};

namespace {

// Copies the list's lines into a vector so EXPECT_EQ can compare and print them.
std::vector<std::string> Lines(const TStrings& list) {
    return list.Lines();
}

TEST(PropText, NameIsMatchedWithoutRegardToCase) {
    TSample sample;
    sample.SetWidth(306);
    for (const char* name : {"Width", "width", "WIDTH", "wIdTh"})
        EXPECT_EQ(GetPropText(&sample, name, ""), "306");
    SetPropText(&sample, "wIDTH", "", "250");
    EXPECT_EQ(sample.Width(), 250);
    // No published property of that name: empty, and a write does nothing.
    EXPECT_EQ(GetPropText(&sample, "Height", ""), "");
    // A dotted name is not split into a sub-property, so it finds nothing.
    EXPECT_EQ(GetPropText(&sample, "Width.x", ""), "");
    EXPECT_NO_THROW(SetPropText(&sample, "Height", "", "1"));
    EXPECT_EQ(GetPropText(nullptr, "Width", ""), "");
    // Properties of ancestors count: QObject's objectName.
    sample.setObjectName("Sample1");
    EXPECT_EQ(GetPropText(&sample, "OBJECTNAME", ""), "Sample1");
}

// Text that ReadInteger refuses writes 0 rather than throwing. Each case uses a fresh sample whose
// Width starts at 99, so a result of 0 shows that a write took place.
TEST(PropText, IntegerWrites) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"abc", 0}, {"", 0},      {"12\r\n", 0}, {"$10", 16},   {"-5", -5},        {" 7", 7},
        {"7 ", 0},  {"0x1F", 31}, {"1.5", 0},    {"-$10", -16}, {"$FFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        TSample sample;
        SetPropText(&sample, "Width", "", c.text);
        EXPECT_EQ(sample.Width(), c.expected) << '"' << c.text << '"';
    }
    TSample sample;
    sample.SetWidth(-5);
    EXPECT_EQ(GetPropText(&sample, "Width", ""), "-5");
    // Smaller and unsigned integers take the low bits and read back the same text.
    SetPropText(&sample, "Small", "", "-3");
    EXPECT_EQ(sample.FSmall, -3);
    SetPropText(&sample, "Color", "", "$FFFFFFFF");
    EXPECT_EQ(sample.FColor, 0xFFFFFFFFu);
    // The unsigned value reads back as its 32 bits taken as signed, which matches the $FFFFFFFF
    // rule.
    EXPECT_EQ(GetPropText(&sample, "Color", ""), "-1");
    // A property without a setter keeps its value.
    SetPropText(&sample, "ReadOnly", "", "9");
    EXPECT_EQ(GetPropText(&sample, "ReadOnly", ""), "5");
}

// Boolean and enumeration names match in any letter case and read back in their declared spelling.
// Unlike numbers, text matching no name throws EPropertyConvertError and leaves the value
// unchanged, and nothing is trimmed.
TEST(PropText, BooleanAndEnumeration) {
    TSample sample;
    EXPECT_EQ(GetPropText(&sample, "Visible", ""), "True");
    SetPropText(&sample, "visible", "", "false");
    EXPECT_FALSE(sample.FVisible);
    EXPECT_EQ(GetPropText(&sample, "Visible", ""), "False");
    SetPropText(&sample, "Visible", "", "TRUE");
    EXPECT_TRUE(sample.FVisible);
    for (const char* bad : {"yes", "", "1", "True ", "Tru"}) {
        EXPECT_THROW(SetPropText(&sample, "Visible", "", bad), EPropertyConvertError) << bad;
        EXPECT_TRUE(sample.FVisible);
    }

    EXPECT_EQ(GetPropText(&sample, "Align", ""), "alNone");
    SetPropText(&sample, "Align", "", "ALCLIENT");
    EXPECT_EQ(sample.FAlign, TSample::alClient);
    EXPECT_EQ(GetPropText(&sample, "Align", ""), "alClient");
    SetPropText(&sample, "Align", "", "altop");
    EXPECT_EQ(sample.FAlign, TSample::alTop);
    for (const char* bad : {"alBottom", "", "1", "alTop\r\n"}) {
        EXPECT_THROW(SetPropText(&sample, "Align", "", bad), EPropertyConvertError) << bad;
        EXPECT_EQ(sample.FAlign, TSample::alTop);
    }
}

// Floats are read with FormatFloat's 15 digits, and unreadable text writes 0, as for integers. The
// float 0.1f shows its own error once it is widened to double.
TEST(PropText, FloatingPoint) {
    TSample sample;
    sample.FRatio = 0.5;
    EXPECT_EQ(GetPropText(&sample, "Ratio", ""), "0.5");
    sample.FRatio = 1.0 / 3;
    EXPECT_EQ(GetPropText(&sample, "Ratio", ""), "0.333333333333333");
    SetPropText(&sample, "Ratio", "", "2.25");
    EXPECT_EQ(sample.FRatio, 2.25);
    SetPropText(&sample, "Ratio", "", "abc");
    EXPECT_EQ(sample.FRatio, 0);
    SetPropText(&sample, "Scale", "", "1.5E2");
    EXPECT_EQ(sample.FScale, 150.0f);
    sample.FScale = 0.1f;
    EXPECT_EQ(GetPropText(&sample, "Scale", ""), "0.100000001490116");
}

// Both the QString and the QByteArray property give back the written bytes unchanged, even bytes
// that form no character and an embedded NUL.
TEST(PropText, StringsKeepTheirBytes) {
    // Valid characters, a lone lead byte, a byte that begins no character, and a NUL.
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            "\x83\x65\x83\x4C\x83\x58\x83\x67",
                                            "a\x81",
                                            "\x80\xFD\xFF",
                                            std::string("a\0b", 3),
                                            "line\r\nnext"};
    for (const std::string& text : texts) {
        TSample sample;
        SetPropText(&sample, "Caption", "", text);
        EXPECT_EQ(GetPropText(&sample, "Caption", ""), text);
        SetPropText(&sample, "Data", "", text);
        EXPECT_EQ(sample.FData.toStdString(), text);
        EXPECT_EQ(GetPropText(&sample, "Data", ""), text);
    }
    TSample sample;
    SetPropText(&sample, "Caption", "", "\x83\x65\x83\x4C");
    // Bytes that do form characters reach the QString as those characters, not as raw bytes.
    EXPECT_EQ(sample.FCaption, QString::fromUtf8("テキ"));
}

// A list reads as each line followed by CRLF. A write replaces the lines, splitting at CR, LF or
// CRLF. A final break adds no empty line, empty text gives no lines, and LF followed by CR counts
// as two breaks.
TEST(PropText, StringList) {
    TSample sample;
    EXPECT_EQ(GetPropText(&sample, "Lines", ""), "");
    sample.FLines.Add("a");
    sample.FLines.Add("b");
    EXPECT_EQ(GetPropText(&sample, "Lines", ""), "a\r\nb\r\n");
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},       {"a\r\nb\r\n", {"a", "b"}},   {"", {}},
        {"x\ry\nz", {"x", "y", "z"}}, {"\r\n\r\nx", {"", "", "x"}}, {"\n\r", {"", ""}},
    };
    for (const Case& c : cases) {
        SetPropText(&sample, "LINES", "", c.text);
        EXPECT_EQ(Lines(sample.FLines), c.lines) << '"' << c.text << '"';
    }
    // A property that holds no list reads empty and ignores writes.
    EXPECT_EQ(GetPropText(&sample, "NoLines", ""), "");
    EXPECT_NO_THROW(SetPropText(&sample, "NoLines", "", "a"));
}

// None of these kinds has a text form: a read is empty, and a write neither throws nor changes the
// value. Others is a TStringList, so it is not handled as a TStrings list.
TEST(PropText, KindsWithoutTextForm) {
    TSample sample;
    sample.FOthers.Add("o");
    for (const char* name : {"Others", "Anchors", "Letter", "Byte", "Big", "Names"}) {
        EXPECT_EQ(GetPropText(&sample, name, ""), "") << name;
        EXPECT_NO_THROW(SetPropText(&sample, name, "", "2")) << name;
    }
    EXPECT_EQ(Lines(sample.FOthers), std::vector<std::string>{"o"});
    EXPECT_EQ(sample.FAnchors, TSample::TAnchors(TSample::akLeft));
    EXPECT_EQ(sample.FLetter, QChar(u'x'));
    EXPECT_EQ(sample.FByte, 'x');
    EXPECT_EQ(sample.FBig, 7);
    EXPECT_EQ(sample.FNames, QStringList{"n"});
}

// A grid with the items Host (h1) and Port (80).
struct HostPortGrid {
    // grid must be declared first because host and port are initialized from it, and members are
    // initialized in declaration order.
    TPropGrid grid;
    TPropGridItem* host = grid.Items()->Add("Host");
    TPropGridItem* port = grid.Items()->Add("Port");
    HostPortGrid() {
        host->SetValue("h1");
        port->SetValue("80");
    }
};

// The whole collection reads as each item's value between <!--Name--> and <!--/Name--> tags, in
// item order. A third argument picks a single item by name.
TEST(PropGridItems, WholeCollectionAndOneItem) {
    HostPortGrid g;
    EXPECT_EQ(GetPropText(&g.grid, "Items", ""), "<!--Host-->h1<!--/Host--><!--Port-->80<!--/Port-->");
    EXPECT_EQ(GetPropText(&g.grid, "items", "Port"), "80");
    EXPECT_EQ(GetPropText(&g.grid, "Items", "Nothing"), "");
    // Writing the whole collection sets every item from its block, so Host, which is absent from
    // the text, becomes empty.
    SetPropText(&g.grid, "Items", "", "<!--Port-->81<!--/Port-->");
    EXPECT_EQ(g.port->GetValue(), "81");
    EXPECT_EQ(g.host->GetValue(), "");
    SetPropText(&g.grid, "Items", "Host", "h2");
    EXPECT_EQ(g.host->GetValue(), "h2");
    EXPECT_NO_THROW(SetPropText(&g.grid, "Items", "Nothing", "x"));
    // An empty collection reads empty.
    TPropGrid empty;
    EXPECT_EQ(GetPropText(&empty, "Items", ""), "");
}

// FindItem ignores letter case, trims spaces, tabs and line breaks from the name asked for, and
// returns the first of several matches. An item whose own name is padded can therefore never be
// found.
TEST(PropGridItems, FindItemAndRangeErrors) {
    TPropGrid grid;
    TPropGridItem* first = grid.Items()->Add("Name");
    TPropGridItem* second = grid.Items()->Add("NAME");
    TPropGridItem* padded = grid.Items()->Add(" Pad ");
    first->SetValue("1");
    second->SetValue("2");
    padded->SetValue("3");
    EXPECT_EQ(grid.FindItem("name"), first);
    EXPECT_EQ(grid.FindItem(" \tNAME\r\n"), first);
    EXPECT_EQ(grid.FindItem("Pad"), nullptr);
    EXPECT_EQ(grid.FindItem(" Pad "), nullptr);
    // Reads and writes by name reach only the first of the two same-named items, so the second
    // keeps 2.
    EXPECT_EQ(GetPropText(&grid, "Items", "NAME"), "1");
    SetPropText(&grid, "Items", "NAME", "9");
    EXPECT_EQ(first->GetValue(), "9");
    EXPECT_EQ(second->GetValue(), "2");
    EXPECT_EQ(GetPropText(&grid, "Items", " Pad "), "");
    SetPropText(&grid, "Items", " Pad ", "x");
    EXPECT_EQ(padded->GetValue(), "3");
    // Reading the whole collection finds the padded item by its name: nothing, so its block is empty.
    EXPECT_EQ(GetPropText(&grid, "Items", ""),
              "<!--Name-->9<!--/Name--><!--NAME-->9<!--/NAME--><!-- Pad --><!--/ Pad -->");

    // Names throws for a name that FindItem cannot find, and Items throws for an index outside 0
    // to count minus one, here -1 and 3.
    EXPECT_THROW_MSG(grid.Names(" x "), "Names[ x ] Not Found");
    for (int index : {-1, 3})
        EXPECT_THROW_MSG(grid.Items()->Items(index), "Items[" + std::to_string(index) + "]: Invalid Index");
}

// ItemChanged fires only when the shown value changes, and a change of letter case counts.
// Alternative text fires nothing. SetPassword shows "(Password)" as the value, so only the first
// call fires, and later passwords change Password() without a signal.
TEST(PropGridItems, ChangeNotification) {
    TPropGrid grid;
    TPropGridItem* item = grid.Items()->Add("A");
    int changes = 0;
    QObject::connect(grid.Items(), &TPropGridItems::ItemChanged, [&](TPropGridItem* changed) {
        EXPECT_EQ(changed, item);
        ++changes;
    });
    item->SetValue("x");
    item->SetValue("x");
    item->SetValue("X");
    EXPECT_EQ(changes, 2);
    item->SetAltText("alt");
    EXPECT_EQ(changes, 2);
    item->SetPassword("p");
    EXPECT_EQ(item->GetValue(), "(Password)");
    EXPECT_EQ(changes, 3);
    item->SetPassword("p");
    item->SetPassword("q");  // the value is already "(Password)"
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(item->Password(), "q");
}

// With UseRunningFolder on, the stored text replaces each occurrence of the running folder with
// the 18-character marker, in any letter case and even when more letters follow it.
TEST(PropGridItems, RunningFolder) {
    const std::string folder = RunningFolder();
    ASSERT_FALSE(folder.empty());
    const std::string marker = RunningFolderMarker;
    EXPECT_EQ(marker.size(), 18u);
    struct Case {
        std::string value;
        std::string stored;
    } cases[] = {
        {folder + "/data", marker + "/data"},
        {AnsiUpperCase(folder) + "/data", marker + "/data"},
        {AnsiLowerCase(folder) + "/data", marker + "/data"},
        {folder + ";" + folder, marker + ";" + marker},
        {folder + "X/data", marker + "X/data"},
        {"elsewhere", "elsewhere"},
    };
    for (const Case& c : cases) {
        TPropGrid grid;
        TPropGridItem* item = grid.Items()->Add("Path");
        item->SetUseRunningFolder(true);
        item->SetValue(c.value);
        EXPECT_EQ(GetPropText(&grid, "Items", "Path"), c.stored) << c.value;
        // Written back, every marker (any letter case) becomes the running folder.
        item->SetValue("");
        // MakeTaggedBlock wraps the lowercased stored text in the item's tags, so the marker
        // arrives in another letter case.
        SetPropText(&grid, "Items", "", MakeTaggedBlock("Path", AnsiLowerCase(c.stored)));
        EXPECT_EQ(item->GetValue(), ReplaceFolderIgnoringCase(AnsiLowerCase(c.stored), marker, folder));
    }
    // With the alternative text the marker stays in it; the value is searched all the same.
    TPropGrid grid;
    TPropGridItem* item = grid.Items()->Add("Alt");
    item->SetUseRunningFolder(true);
    item->SetUseAltText(true);
    // The alternative text has the folder turned into the marker on read but keeps a written
    // marker unchanged, while the value gives the folder back in place of the marker.
    item->SetAltText(folder + "/a");
    item->SetValue(marker + "/v");
    EXPECT_EQ(GetPropText(&grid, "Items", "Alt"), marker + "/a");
    SetPropText(&grid, "Items", "Alt", marker + "/b");
    EXPECT_EQ(item->AltText(), marker + "/b");
    EXPECT_EQ(item->GetValue(), folder + "/v");
}

// The item reads empty before any password is set. The stored form is '_' followed by four key
// characters for each password character, eight here. Writing it back restores the password, while
// the value still shows "(Password)".
TEST(PropGridItems, Password) {
    const std::string key = "QWERTYUIOPASDFGH";
    TPropGrid grid;
    TPropGridItem* item = grid.Items()->Add("Secret");
    item->SetIsPassword(true);
    item->SetPasswordKey(key);
    EXPECT_EQ(GetPropText(&grid, "Items", "Secret"), "");  // no password yet
    item->SetPassword("pa55word");
    const std::string stored = GetPropText(&grid, "Items", "Secret");
    ASSERT_EQ(stored.size(), 1 + 4 * 8u);
    EXPECT_EQ(stored[0], '_');
    EXPECT_EQ(stored.find_first_not_of(key, 1), std::string::npos);
    item->SetPassword("other");
    SetPropText(&grid, "Items", "Secret", stored);
    EXPECT_EQ(item->Password(), "pa55word");
    EXPECT_EQ(item->GetValue(), "(Password)");
    // The whole collection carries the scrambled text as well.
    EXPECT_EQ(GetPropText(&grid, "Items", ""), "<!--Secret-->" + stored + "<!--/Secret-->");
}

}  // namespace

#include "PropTextTest.moc"
