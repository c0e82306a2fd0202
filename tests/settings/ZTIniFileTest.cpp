/*
 * Tests the settings store and the window-placement helpers. A TZTIniFile holds key/value entries,
 * multi-line tagged blocks and component records, and saves them as three sections closed by
 * KeyValuesDivider, MultiLineDivider and ComponentDivider. Each test builds a store on a temporary
 * or sample file, stocks a TPairList's Width before loading or saving so its record is read into
 * or written from it, then compares the lists, the read values or the exact file bytes. The
 * WorkArea tests check the helpers that turn stored bounds into a window rectangle kept on a
 * present screen, and keep a pane width inside its room.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QObject>
#include <QRect>
#include <string>

#include "SettingsTestSupport.h"
#include "settings/RunningFolder.h"
#include "settings/WorkArea.h"
#include "settings/ZTIniFile.h"
#include "textutil/LightStr.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

// The pair list as far as the settings see it: a published Width.
class TPairList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER FWidth)
public:
    // The object name is the first part of the record's tag (see WidthRecord), so a stocked
    // "width" is found under "ValueListEditor1.width".
    TPairList() { setObjectName("ValueListEditor1"); }
    // 306 is the width in the sample files, so saving a fresh list writes the sample's record
    // unchanged.
    int FWidth = 306;
};

namespace {

using settings_test::FileBytes;
using settings_test::TempFolder;

// The sample settings file: a window at 120, 80, 884 x 524 whose pair list is 306 wide; and the same
// with a multi-line note.
const std::string SampleSettings = std::string(KOTOBANE_TEST_DATA) + "/settings/sample-settings.ini";
const std::string SampleSettingsWithNote =
    std::string(KOTOBANE_TEST_DATA) + "/settings/sample-settings-note.ini";
// The record a stocked "width" of ValueListEditor1 writes for 306: the value between an opening
// and a closing tag, each holding the object name, the property name and "_Props_".
const std::string WidthRecord =
    "<!--ValueListEditor1.width\t_Props_\t-->306<!--/ValueListEditor1.width\t_Props_\t-->";
// Short names for the three dividers, so the case tables below can be built by concatenation.
const std::string KV = KeyValuesDivider;
const std::string ML = MultiLineDivider;
const std::string CO = ComponentDivider;

TEST(SettingsFile, FileNameBesideTheProgram) {
    // Only the last extension of the file name is replaced, and a name without one gets ".ini"
    // appended.
    EXPECT_EQ(SettingsFileNameFor("/opt/tools/dozava.exe"), "/opt/tools/dozava.ini");
    EXPECT_EQ(SettingsFileNameFor("/opt/tools/kotobane"), "/opt/tools/kotobane.ini");
    // A dot in a folder name is no extension: the ".d" stays and ".ini" is appended.
    EXPECT_EQ(SettingsFileNameFor("/opt/tools.d/kotobane"), "/opt/tools.d/kotobane.ini");
    EXPECT_EQ(SettingsFileNameFor("/opt/a.b.c"), "/opt/a.b.ini");
    // A leading dot counts as the start of an extension, so the whole name ".hidden" is replaced.
    EXPECT_EQ(SettingsFileNameFor("/opt/.hidden"), "/opt/.ini");
    TZTIniFile store;
    // A store built without a name uses the running program's path with ".ini" appended.
    EXPECT_EQ(store.FileName(), NativeProgramFilePath() + ".ini");
}

TEST(SettingsFile, SampleSettingsFileIsWrittenByteForByte) {
    TempFolder temp;
    TPairList list;
    TZTIniFile store(temp.Path("k.ini"));
    store.StockComponent(&list, "width", skPlain, "");
    store.WriteFormPos("Form1", {120, 80, 884, 524});
    ASSERT_TRUE(store.SaveToFile());
    const std::string written = FileBytes(temp.Path("k.ini"));
    // The size check fails on its own with a plain number when the bytes differ only by a few
    // characters.
    EXPECT_EQ(written.size(), 166u);
    EXPECT_EQ(written, FileBytes(SampleSettings));

    // The CRLF makes this a multi-line value, so it goes into the multi-line section as a tagged
    // block and the second save matches the note sample.
    store.WriteString("Note", "first\r\nsecond");
    ASSERT_TRUE(store.SaveToFile());
    EXPECT_EQ(FileBytes(temp.Path("k.ini")), FileBytes(SampleSettingsWithNote));
}

TEST(SettingsFile, SampleSettingsFileIsReadBack) {
    TPairList list;
    // Starting from 1 means a 306 after loading can only come from the file's component record.
    list.FWidth = 1;
    TZTIniFile store(SampleSettings);
    store.StockComponent(&list, "width", skPlain, "");
    ASSERT_TRUE(store.LoadFromFile());
    // The key/value list's text ends every line with CRLF, the last one included.
    EXPECT_EQ(store.KeyValues().GetText(), "Form1.Pos=120\t80\t884\t524\r\n");
    EXPECT_EQ(store.ReadString("Form1.Pos"), "120\t80\t884\t524");
    // Names are found without regard to case.
    EXPECT_EQ(store.ReadString("form1.pos"), "120\t80\t884\t524");
    EXPECT_EQ(store.MultiLineText(), "");
    EXPECT_EQ(list.FWidth, 306);
    // None of the current bounds {1, 2, 3, 4} survive, because the entry supplies all four
    // numbers.
    EXPECT_EQ(store.ReadFormPos("Form1", {1, 2, 3, 4}, false), (TFormBounds{120, 80, 884, 524}));
    // FileText holds the whole file as loaded, not only the parsed sections.
    EXPECT_EQ(store.FileText(), FileBytes(SampleSettings));

    TPairList other;
    TZTIniFile note(SampleSettingsWithNote);
    note.StockComponent(&other, "width", skPlain, "");
    ASSERT_TRUE(note.LoadFromFile());
    // The multi-line block comes back with its inner CRLF.
    EXPECT_EQ(note.ReadString("Note"), "first\r\nsecond");
    EXPECT_EQ(note.ReadString("Form1.Pos"), "120\t80\t884\t524");

    // Saving what was read gives the same bytes.
    TempFolder temp;
    // Only the position and the width are put into the new store, so matching the sample shows
    // that nothing else is written. The list already holds 306 from the load above.
    TZTIniFile copy(temp.Path("copy.ini"));
    copy.StockComponent(&list, "width", skPlain, "");
    copy.WriteString("Form1.Pos", store.ReadString("Form1.Pos"));
    ASSERT_TRUE(copy.SaveToFile());
    EXPECT_EQ(FileBytes(temp.Path("copy.ini")), FileBytes(SampleSettings));
}

// From the cases: text before the key/value divider is the key/value list. Text between it and the
// multi-line divider is the multi-line text. Component records are read only when a component
// divider is present, and only from text before it. When a divider is missing, its section is
// empty and its text joins a neighbour.
TEST(SettingsFile, SectionsAndMissingDividers) {
    struct Case {
        const char* name;
        std::string file;
        // The key/value text always comes back ending in CRLF, and lone LFs are split into their
        // own lines.
        std::string keyValues;  // the key/value list's text
        std::string multiLine;
        int width;
    } cases[] = {
        {"all three",
         "a=1\r\nb=2" + KV + "<!--M\t_ZTTags_\t-->x\r\ny<!--/M\t_ZTTags_\t-->" + ML + WidthRecord + CO,
         "a=1\r\nb=2\r\n", "<!--M\t_ZTTags_\t-->x\r\ny<!--/M\t_ZTTags_\t-->", 306},
        {"key/value divider first", KV + "m" + ML + WidthRecord + CO, "", "m", 306},
        {"dividers adjacent", "a=1" + KV + ML + WidthRecord + CO, "a=1\r\n", "", 306},
        {"no key/value divider", "a=1\r\nm" + ML + WidthRecord + CO, "", "a=1\r\nm", 306},
        {"no multi-line divider", "a=1" + KV + "m" + WidthRecord + CO, "a=1\r\n", "", 306},
        {"no component divider", "a=1" + KV + "m" + ML + WidthRecord, "a=1\r\n", "m", 1},
        {"record after the component divider", "a=1" + KV + ML + CO + WidthRecord, "a=1\r\n", "", 1},
        {"record in the key/value section", WidthRecord + KV + ML + CO, WidthRecord + "\r\n", "", 306},
        {"no dividers at all", "[Section]\r\nkey=value\r\n", "", "", 1},
        {"empty file", "", "", "", 1},
        {"the load-failure text", FileLoadErrorText, "", "", 1},
        {"lone LF in a value", "a=1\n2" + KV + ML + CO, "a=1\r\n2\r\n", "", 1},
        {"empty lines inside", "a=1\r\n\r\nb=2" + KV + ML + CO, "a=1\r\n\r\nb=2\r\n", "", 1},
    };
    // Each case gets a fresh folder, file and store, so no case sees another's values.
    for (const Case& c : cases) {
        TempFolder temp;
        ASSERT_TRUE(SaveTextFile(temp.Path("s.ini"), c.file));
        TPairList list;
        // A width of 1 after loading means the record was not read.
        list.FWidth = 1;
        TZTIniFile store(temp.Path("s.ini"));
        store.StockComponent(&list, "width", skPlain, "");
        // Written before the load, it shows that a successful load replaces every earlier value,
        // even when the file has no dividers.
        store.WriteString("old", "gone");
        // Any readable file loads successfully, including an empty one or one with no dividers.
        EXPECT_TRUE(store.LoadFromFile()) << c.name;
        EXPECT_EQ(store.KeyValues().GetText(), c.keyValues) << c.name;
        EXPECT_EQ(store.MultiLineText(), c.multiLine) << c.name;
        EXPECT_EQ(list.FWidth, c.width) << c.name;
        EXPECT_EQ(store.ReadString("old"), "") << c.name;
    }
}

TEST(SettingsFile, KeyValueLinesWithoutDividerMoveToTheMultiLineSection) {
    TempFolder temp;
    // Without a key/value divider, "a=1" is multi-line text, not an entry.
    ASSERT_TRUE(SaveTextFile(temp.Path("s.ini"), "a=1" + ML + CO));
    TZTIniFile store(temp.Path("s.ini"));
    ASSERT_TRUE(store.LoadFromFile());
    EXPECT_EQ(store.ReadString("a"), "");
    ASSERT_TRUE(store.SaveToFile());
    // Saving writes the sections in their fixed order: an empty key/value section, "a=1" as
    // multi-line text, an empty component section, and a CRLF after the last divider.
    EXPECT_EQ(FileBytes(temp.Path("s.ini")), KV + "a=1" + ML + CO + "\r\n");
}

TEST(SettingsStore, NoFileKeepsTheStore) {
    TempFolder temp;
    TPairList list;
    list.FWidth = 250;
    TZTIniFile store(temp.Path("none.ini"));
    store.StockComponent(&list, "width", skPlain, "");
    store.WriteString("k", "v");
    // A missing file reports failure and leaves the values, the component and the position as they
    // were.
    EXPECT_FALSE(store.LoadFromFile());
    EXPECT_EQ(store.ReadString("k"), "v");
    EXPECT_EQ(list.FWidth, 250);
    EXPECT_EQ(store.ReadFormPos("Form1", {1, 2, 3, 4}, false), (TFormBounds{1, 2, 3, 4}));
    // A folder of that name is no file either.
    TZTIniFile folder(temp.Path(""));
    EXPECT_FALSE(folder.LoadFromFile());
}

TEST(SettingsStore, FileThatCannotBeWritten) {
    TempFolder temp;
    TZTIniFile store(temp.Path("missing/folder/s.ini"));
    store.WriteString("k", "v");
    // A failed save reports false and leaves the store's values in memory.
    EXPECT_FALSE(store.SaveToFile());
    EXPECT_EQ(store.ReadString("k"), "v");
    EXPECT_EQ(store.KeyValues().GetText(), "k=v\r\n");
    // A folder in the file's place: the folder stays as it was.
    TZTIniFile folder(temp.Path(""));
    EXPECT_FALSE(folder.SaveToFile());
}

TEST(SettingsStore, WriteAndReadRules) {
    TZTIniFile store("/nonexistent/s.ini");
    store.WriteString("a", "1");
    store.WriteString("b", "2");
    // Writing an existing name removes the old line and appends the new one at the end, so "a" now
    // follows "b".
    store.WriteString("a", "3");
    EXPECT_EQ(store.KeyValues().GetText(), "b=2\r\na=3\r\n");
    // "A" replaces "a" because names match without case, and the line keeps the newest spelling.
    store.WriteString("A", "4");
    EXPECT_EQ(store.KeyValues().GetText(), "b=2\r\nA=4\r\n");
    EXPECT_EQ(store.ReadString("a"), "4");
    EXPECT_EQ(store.ReadString("A"), "4");
    EXPECT_EQ(store.ReadString("c"), "");
    // Further "=" belong to the value; a name with "=" is never found again.
    store.WriteString("eq", "x=y");
    EXPECT_EQ(store.ReadString("eq"), "x=y");
    store.WriteString("n=m", "v");
    EXPECT_EQ(store.ReadString("n=m"), "");

    // Multi-line values: blocks of exact names, moved to the end when written again.
    store.WriteString("M", "x\r\ny");
    EXPECT_EQ(store.ReadString("M"), "x\r\ny");
    EXPECT_EQ(store.ReadString("m"), "");
    // Leading and trailing line breaks are kept in the block but dropped when it is read.
    store.WriteString("N", "\r\nx\r\n");
    EXPECT_EQ(store.ReadString("N"), "x");
    // Writing M again moves its block after N's, with the new text.
    store.WriteString("M", "p\r\nq");
    EXPECT_EQ(store.MultiLineText(),
              MakeTaggedBlock("N\t_ZTTags_\t", "\r\nx\r\n") + MakeTaggedBlock("M\t_ZTTags_\t", "p\r\nq"));
    // A single-line value hides the block, which stays.
    store.WriteString("M", "single");
    EXPECT_EQ(store.ReadString("M"), "single");
    EXPECT_NE(store.MultiLineText().find("p\r\nq"), std::string::npos);
    // A multi-line value removes the key/value entry of its name.
    store.WriteString("b", "l1\r\nl2");
    // IndexOfName gives -1 for a name that is absent.
    EXPECT_EQ(store.KeyValues().IndexOfName("b"), -1);
    EXPECT_EQ(store.ReadString("b"), "l1\r\nl2");
}

TEST(SettingsStore, MultiLineValuesOverASaveAndLoad) {
    TempFolder temp;
    TZTIniFile store(temp.Path("s.ini"));
    // Saved with leading and trailing breaks, this reads back as "mid" alone.
    store.WriteString("Edges", "\r\n\r\nmid\r\n");
    // The lone LF inside a block is read back as CRLF after a save and a load.
    store.WriteString("LoneLf", "a\nb\r\nc");
    store.WriteString("Hidden", "h1\r\nh2");
    store.WriteString("Hidden", "visible");
    // With no CRLF this is a single-line entry, so it goes to the key/value list, not to a block.
    store.WriteString("Single", "a\nb");
    ASSERT_TRUE(store.SaveToFile());
    TZTIniFile read(temp.Path("s.ini"));
    ASSERT_TRUE(read.LoadFromFile());
    EXPECT_EQ(read.ReadString("Edges"), "mid");
    EXPECT_EQ(read.ReadString("LoneLf"), "a\r\nb\r\nc");
    EXPECT_EQ(read.ReadString("Hidden"), "visible");
    EXPECT_NE(read.MultiLineText().find("h1\r\nh2"), std::string::npos);
    // A lone LF in a key/value entry splits it into two lines.
    EXPECT_EQ(read.ReadString("Single"), "a");
    // The text after the LF becomes its own line "b", directly below the "Single" entry.
    EXPECT_EQ(read.KeyValues().IndexOf("b"), read.KeyValues().IndexOfName("Single") + 1);
}

TEST(SettingsStore, PositionEntry) {
    TZTIniFile store("/nonexistent/s.ini");
    store.WriteFormPos("Form1", {120, 80, 884, 524});
    EXPECT_EQ(store.ReadString("Form1.Pos"), "120\t80\t884\t524");
    // Negative numbers and zero are written as they are.
    store.WriteFormPos("Form1", {-8, -30, 0, 1});
    EXPECT_EQ(store.KeyValues().GetText(), "Form1.Pos=-8\t-30\t0\t1\r\n");

    // Each field that cannot be read keeps the number from these current bounds.
    const TFormBounds current{1, 2, 3, 4};
    struct Case {
        const char* entry;
        bool keepSize;
        TFormBounds expected;
    } cases[] = {
        {"120\t80\t884\t524", false, {120, 80, 884, 524}},
        {"120\t80\t884\t524", true, {120, 80, 3, 4}},
        {"10\t20", false, {10, 20, 3, 4}},
        {"x\t20\t300\t200", false, {1, 20, 300, 200}},
        {"\t\t\t", false, {1, 2, 3, 4}},
        {"", false, {1, 2, 3, 4}},
        {"1.5\t$10\t 7\t8 ", false, {1, 16, 7, 4}},
        {"5\t6\t7\t8\t9\t10", false, {5, 6, 7, 8}},
        {"5 6 7 8", false, {1, 2, 3, 4}},
        {"-5\t-6\t70\t80", true, {-5, -6, 3, 4}},
        {"99999999999\t6\t7\t8", false, {1, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        store.WriteString("Form1.Pos", c.entry);
        EXPECT_EQ(store.ReadFormPos("Form1", current, c.keepSize), c.expected) << '"' << c.entry << '"';
    }
    // With no "Form2.Pos" entry, the current bounds come back unchanged.
    EXPECT_EQ(store.ReadFormPos("Form2", current, false), current);
}

TEST(WorkArea, StoredRelativeToTheWorkArea) {
    // A taskbar on the left and one at the top: the work area begins at (60, 40).
    const QRect workArea(60, 40, 1860, 1040);
    const QRect window(180, 120, 884, 524);
    // The work area's origin is subtracted: 180 - 60 = 120 and 120 - 40 = 80.
    const TFormBounds stored = BoundsInWorkArea(window, workArea);
    EXPECT_EQ(stored, (TFormBounds{120, 80, 884, 524}));
    // Put back relative to the same corner: the window comes back where it was, not moved by (60, 40).
    EXPECT_EQ(PlaceInWorkArea(stored, workArea, {workArea}), window);
    // Without an offset the numbers are screen positions.
    EXPECT_EQ(PlaceInWorkArea({120, 80, 884, 524}, QRect(0, 0, 1920, 1040), {QRect(0, 0, 1920, 1040)}),
              QRect(120, 80, 884, 524));
}

// Stored bounds here are relative to the primary work area at (0, 0). When the window's centre
// lies on no present screen, it is moved onto the primary one and shrunk to fit.
TEST(WorkArea, WindowOfAScreenThatIsGone) {
    const QRect primary(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        TFormBounds stored;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"second screen present", {2000, 100, 800, 600}, {primary, second}, QRect(2000, 100, 800, 600)},
        {"second screen gone", {2000, 100, 800, 600}, {primary}, QRect(1120, 100, 800, 600)},
        {"gone, too large", {2000, -900, 2500, 1200}, {primary}, QRect(0, 0, 1920, 1040)},
        {"above the screen", {100, -2000, 400, 300}, {primary}, QRect(100, 0, 400, 300)},
        {"partly off, centre on the screen", {-100, 10, 400, 300}, {primary}, QRect(-100, 10, 400, 300)},
        {"centre just off the screen", {-201, 10, 400, 300}, {primary}, QRect(0, 10, 400, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceInWorkArea(c.stored, primary, c.screens), c.expected) << c.name;
}

// Numbers from a damaged or hostile settings file: whatever a 32-bit integer holds, the window comes
// back on a screen and no larger than its work area.
TEST(WorkArea, HostileNumbersAreKeptOnTheScreen) {
    const QRect primary(60, 40, 1860, 1040);  // taskbars on the left and at the top
    const QRect second(1920, 0, 1280, 1024);
    constexpr std::int32_t kMax = 2147483647;
    constexpr std::int32_t kMin = -kMax - 1;
    struct Case {
        const char* name;
        TFormBounds stored;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"left near the limit", {2147483000, 10, 800, 600}, {primary}, QRect(1120, 50, 800, 600)},
        {"largest size", {0, 0, kMax, kMax}, {primary}, primary},
        {"everything largest", {kMax, kMax, kMax, kMax}, {primary, second}, primary},
        {"everything smallest", {kMin, kMin, kMin, kMin}, {primary}, QRect(60, 40, 1, 1)},
        {"no size", {100, 100, 0, -5}, {primary}, QRect(160, 140, 1, 1)},
        {"wider than its screen, centre on it", {-500, 0, 3000, 900}, {primary}, QRect(-440, 40, 1860, 900)},
        {"larger than the second screen, centre on it",
         {1840, -140, 1500, 1200},
         {primary, second},
         QRect(1900, -100, 1280, 1024)},
    };
    for (const Case& c : cases) {
        const QRect placed = PlaceInWorkArea(c.stored, primary, c.screens);
        EXPECT_EQ(placed, c.expected) << c.name;
        // Written back and read at the next start, the window stays where it is.
        EXPECT_EQ(PlaceInWorkArea(BoundsInWorkArea(placed, primary), primary, c.screens), placed) << c.name;
    }
}

// The window's own size (designed, or kept because the entry has no number for it) stays as it is on
// a smaller screen; a size from the entry is kept to the screen.
TEST(WorkArea, OwnSizeIsLeftAsItIs) {
    const QRect screen(0, 0, 800, 600);
    const QSize own(868, 486);
    // Equal to the window's own size, 868 is kept though wider than the 800 screen.
    EXPECT_EQ(PlaceInWorkArea({10, 20, 868, 486}, screen, {screen}, own), QRect(10, 20, 868, 486));
    // The height differs from the own height, so it is cut to 600; the width matches the own width
    // and stays 868.
    EXPECT_EQ(PlaceInWorkArea({10, 20, 868, 900}, screen, {screen}, own), QRect(10, 20, 868, 600));
    // Here the width differs from the own width and is cut to 800, while the own height 486 stays.
    EXPECT_EQ(PlaceInWorkArea({10, 20, 1000, 486}, screen, {screen}, own), QRect(10, 20, 800, 486));
    // Off the screen, the window is moved onto it whole, own size or not.
    EXPECT_EQ(PlaceInWorkArea({5000, 20, 868, 486}, screen, {screen}, own), QRect(0, 20, 800, 486));
}

// From the cases: the stored width is clamped to 0 through total - reserved (865 - 100 = 765).
// Negative rooms and extreme values give 0 or the limit, never an overflowed number.
TEST(WorkArea, PaneWidthStaysWithinTheRoom) {
    struct Case {
        int stored, total, reserved, expected;
    } cases[] = {
        {250, 865, 100, 250},
        {765, 865, 100, 765},
        {766, 865, 100, 765},
        {2147483647, 865, 100, 765},
        {-2147483647 - 1, 865, 100, 0},
        {300, 50, 100, 0},
        {300, -2147483647 - 1, 2147483647, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneWidthWithin(c.stored, c.total, c.reserved), c.expected)
            << c.stored << " in " << c.total << " less " << c.reserved;
}

}  // namespace

#include "ZTIniFileTest.moc"
