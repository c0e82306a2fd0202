/*
 * Tests TLightStrings, a list of byte strings that can also be read as name/value pairs split at a
 * separator given to the constructor. The tests cover name lookup, the text and comma forms, files
 * and streams, range errors, capacity growth and calls through the virtual operations. EntriesOf
 * and Fill convert between a list and a vector, so one EXPECT_EQ compares whole lists and prints
 * both sides. Most table tests start from a list holding "old", which shows that each loader
 * replaces what was there. The last tests feed seeded random bytes through the text and comma
 * forms and check that the entries come back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/ThrowMessage.h"
#include "tests/textutil/RomanNumerals.h"
#include "textutil/CodePage.h"
#include "textutil/FileIo.h"
#include "textutil/LightStr.h"

using namespace kotobane;

namespace {

using Entries = std::vector<std::string>;

// Builds the string with the explicit length n so embedded NUL bytes survive: "a\0b"_b has size 3,
// where a plain literal converted to std::string would stop at the NUL and give "a".
std::string operator""_b(const char* s, std::size_t n) {
    return std::string(s, n);
}

// Reads slots 0 to Count()-1 through Get, so the result shows exactly what callers of the list can
// see.
Entries EntriesOf(const TLightStrings& list) {
    Entries entries;
    for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Get(i));
    return entries;
}

void Fill(TLightStrings& list, const Entries& entries) {
    for (const auto& e : entries) list.Add(e);
}

// Runs `f` and checks that it raised the list-range error (the general Exception, not a subclass).
template <typename F>
void ExpectRangeError(F&& f) {
    // The expected message is converted to code page 932 bytes so it can be compared byte for byte
    // with what the list throws.
    EXPECT_THROW_MSG(f(), Cp932FromUnicode(u"インデックスがリストの範囲を超えています"));
}

class TempDir : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return FFolder.Path(name); }
    // Writes in binary mode so CR, LF and NUL bytes reach the file untranslated.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        // A file that cannot be read gives "<missing>", so a save that writes nothing fails the
        // check instead of matching an expected "".
        return ReadWholeFile(path).value_or("<missing>");
    }

    testsupport::TempFolder FFolder{"lightstr-"};
    // Bound after FFolder is built, because members are initialised in declaration order; moving
    // this line above FFolder would bind to an unconstructed object.
    const std::filesystem::path& FDir = FFolder.Dir();
};

// ---- name/value access ----

TEST(LightStrNames, LookUpIgnoresLetterCase) {
    TLightStrings list("=");
    Fill(list, {"Width=640", "height=480"});
    // Lookup ignores ASCII case, but "Wid" is only a prefix of the name and "Width=" runs past the
    // separator, so neither matches.
    EXPECT_EQ(list.IndexOfName("WIDTH"), 0);
    EXPECT_EQ(list.IndexOfName("Height"), 1);
    EXPECT_EQ(list.ReadValue("wIdTh"), "640");
    EXPECT_EQ(list.IndexOfName("Wid"), -1);
    EXPECT_EQ(list.IndexOfName("Width="), -1);
}

TEST(LightStrNames, FullWidthAndKanaKindsStayDistinct) {
    TLightStrings list("=");
    // Full-width A (82 60), hiragana a (82 A0).
    Fill(list, {"\x82\x60=full"_b, "\x82\xA0=hira"_b});
    // Case folding must not equate a full-width letter with ASCII "A", or hiragana with katakana.
    EXPECT_EQ(list.IndexOfName("A"), -1);
    EXPECT_EQ(list.IndexOfName("\x83\x41"_b), -1);  // katakana a
    EXPECT_EQ(list.ReadValue("\x82\xA0"_b), "hira");
}

// A name holding a Roman numeral in one code is found by every code of the same numeral and by no
// code of another: small and capital, NEC and IBM rows alike.
TEST(LightStrNames, EveryCodeOfARomanNumeralFindsTheName) {
    // Each stored code is checked against every code, and Describe names both in a failure. The
    // expected index is 1 because "other=0" sits at 0, so the lookup has to scan past a
    // non-matching entry.
    const auto codes = numerals::AllCodes();
    for (const auto& stored : codes) {
        TLightStrings list("=");
        Fill(list, {"other=0", "{$" + stored.bytes + "}=v"});
        for (const auto& asked : codes) {
            const bool same = stored.numeral == asked.numeral;
            const std::string what = numerals::Describe(stored) + " asked as " + numerals::Describe(asked);
            EXPECT_EQ(list.IndexOfName("{$" + asked.bytes + "}"), same ? 1 : -1) << what;
            EXPECT_EQ(list.ReadValue("{$" + asked.bytes + "}"), same ? "v" : "") << what;
        }
    }
}

TEST(LightStrNames, DuplicatesActOnTheFirst) {
    TLightStrings list("=");
    Fill(list, {"k=1", "K=2"});
    EXPECT_EQ(list.IndexOfName("k"), 0);
    EXPECT_EQ(list.ReadValue("K"), "1");
    // WriteValue replaces the whole first matching entry, so the stored name takes the spelling
    // passed in ("K") and the later duplicate stays as it was.
    list.WriteValue("K", "3");
    EXPECT_EQ(EntriesOf(list), (Entries{"K=3", "K=2"}));
}

TEST(LightStrNames, EntryWithoutSeparatorHasNoName) {
    TLightStrings list("=");
    Fill(list, {"plain", "plain=x"});
    // "plain" has no separator, so it has no name and the lookup goes on to index 1. GetText
    // writes both entries unchanged.
    EXPECT_EQ(list.IndexOfName("plain"), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(), "plain\r\nplain=x\r\n");
}

TEST(LightStrNames, NameEndsAtTheFirstSeparator) {
    TLightStrings list("=");
    Fill(list, {"a=b=c", "e="});
    // The value is everything after the first separator. A missing name and an empty value both
    // give "", so only IndexOfName tells them apart.
    EXPECT_EQ(list.ReadValue("a"), "b=c");
    EXPECT_EQ(list.IndexOfName("a=b"), -1);
    EXPECT_EQ(list.ReadValue("e"), "");
    EXPECT_EQ(list.ReadValue("missing"), "");
}

TEST(LightStrNames, SeparatorOnATrailByteIsNotASeparator) {
    // 95 5C is one character whose trail byte is the separator's byte.
    TLightStrings list("\\");
    // The scan steps over the two-byte character, so its 5C trail byte is not taken as the
    // separator. The name is the whole text before the single-byte backslash.
    Fill(list, {"\x95\x5Cname\\value"_b});
    EXPECT_EQ(list.IndexOfName("\x95"_b), -1);
    EXPECT_EQ(list.IndexOfName("\x95\x5Cname"_b), 0);
    // ASCII case folding still applies to the letters after the double-byte character.
    EXPECT_EQ(list.ReadValue("\x95\x5CNAME"_b), "value");
}

TEST(LightStrNames, WriteValueKeepsPlaceOrAppends) {
    TLightStrings list("=");
    Fill(list, {"a=1", "b=2", "c=3"});
    // An existing name is updated where it stands; an unknown name is appended at the end.
    list.WriteValue("B", "two");
    list.WriteValue("d", "4");
    EXPECT_EQ(EntriesOf(list), (Entries{"a=1", "B=two", "c=3", "d=4"}));
}

TEST(LightStrNames, WriteValueRemovesCrLfPairsOnly) {
    struct Case {
        const char* name;
        std::string value;
        std::string stored;
    };
    // CR LF pairs are removed in one left-to-right pass. In "x\r\r\n\ny" the only pair is at bytes
    // 2 and 3. Removing it joins "x\r" and "\ny" into a new pair, which stays, giving "x\r\ny".
    const Case cases[] = {
        {"pairs", "x\r\ny\r\n", "k=xy"},        {"lone LF", "x\ny", "k=x\ny"},
        {"lone CR", "x\ry", "k=x\ry"},          {"LF CR", "x\n\ry", "k=x\n\ry"},
        {"one pass", "x\r\r\n\ny", "k=x\r\ny"},
    };
    for (const auto& c : cases) {
        TLightStrings list("=");
        list.WriteValue("k", c.value);
        EXPECT_EQ(list.Get(0), c.stored) << c.name;
    }
}

// WriteValue keeps a lone LF, but SetText treats LF as a line break, so after a round trip the
// value is split into two entries.
TEST(LightStrNames, ValueWithLoneLfSplitsOnReload) {
    TLightStrings list("=");
    list.WriteValue("k", "x\ny");
    TLightStrings reloaded("=");
    reloaded.SetText(list.GetText());
    EXPECT_EQ(EntriesOf(reloaded), (Entries{"k=x", "y"}));
}

// ---- text form ----

TEST(LightStrText, SetTextSplitsLines) {
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    // CR, LF and CR LF each count as one break, while LF CR counts as two. A final break adds no
    // empty entry. A NUL ends the whole text, so nothing after it is read.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"one line with break", "a\r\n", {"a"}},
        {"last line without break", "a\r\nb", {"a", "b"}},
        {"empty line inside", "a\r\n\r\nb", {"a", "", "b"}},
        {"two breaks in a row", "\r\n\r\n", {"", ""}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"NUL ends the text", "a\r\nb\0c\r\nd"_b, {"a", "b"}},
        {"NUL first", "\0a"_b, {}},
        {"double-byte", "\x95\x5C\r\n\x82\xA0"_b, {"\x95\x5C"_b, "\x82\xA0"_b}},
    };
    for (const auto& c : cases) {
        TLightStrings list("=");
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(EntriesOf(list), c.entries) << c.name;
        // SetText leaves the capacity equal to the number of entries read, so even the "old"
        // list's slots are trimmed.
        EXPECT_EQ(list.Capacity(), list.Count()) << c.name;
    }
}

TEST(LightStrText, GetTextEndsEveryEntryWithCrLf) {
    TLightStrings list("=");
    // An empty list gives "" but one empty entry gives "\r\n", so the text form keeps these two
    // apart.
    EXPECT_EQ(list.GetText(), "");
    list.Add("");
    EXPECT_EQ(list.GetText(), "\r\n");
    list.Add("b");
    EXPECT_EQ(list.GetText(), "\r\nb\r\n");
}

TEST(LightStrText, GetTextAfterSetTextNormalisesBreaks) {
    TLightStrings list("=");
    list.SetText("a\rb\nc\r\nd");
    EXPECT_EQ(list.GetText(), "a\r\nb\r\nc\r\nd\r\n");
}

// ---- range errors and capacity ----

TEST(LightStrRange, OutOfRangeIndexRaisesAndLeavesTheList) {
    const Entries before{"a", "b"};
    // Each operation is tried at -1 and at 2, which is one past the last index for two entries.
    // The capacity check shows that a failed call did not reallocate.
    const std::vector<std::pair<const char*, std::function<void(TLightStrings&, int)>>> ops = {
        {"Get", [](TLightStrings& l, int i) { l.Get(i); }},
        {"Put", [](TLightStrings& l, int i) { l.Put(i, "x"); }},
        {"Delete", [](TLightStrings& l, int i) { l.Delete(i); }},
    };
    for (const auto& entry : ops) {
        const char* name = entry.first;
        const auto& op = entry.second;  // a plain name, as clang 14 lets no lambda capture a binding
        for (const int index : {-1, 2}) {
            TLightStrings list("=");
            Fill(list, before);
            SCOPED_TRACE(std::string(name) + " " + std::to_string(index));
            ExpectRangeError([&] { op(list, index); });
            EXPECT_EQ(EntriesOf(list), before);
            EXPECT_EQ(list.Capacity(), 32);
        }
    }
}

TEST(LightStrRange, CountAndCapacityLimits) {
    TLightStrings list("=");
    Fill(list, {"a", "b", "c"});
    ExpectRangeError([&] { list.SetCount(-1); });
    ExpectRangeError([&] { list.SetCount(TLightStrings::MaxListSize + 1); });
    ExpectRangeError([&] { list.SetCapacity(TLightStrings::MaxListSize + 1); });
    // A capacity below the current count of 3 is rejected like one above the maximum.
    ExpectRangeError([&] { list.SetCapacity(2); });
    EXPECT_EQ(EntriesOf(list), (Entries{"a", "b", "c"}));
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(TLightStrings::MaxListSize, 134217727);
}

TEST(LightStrRange, DeleteMovesLaterEntriesDown) {
    TLightStrings list("=");
    Fill(list, {"a", "b", "c"});
    list.Delete(0);
    EXPECT_EQ(EntriesOf(list), (Entries{"b", "c"}));
    // Deleting the last index removes it with nothing to shift.
    list.Delete(1);
    EXPECT_EQ(EntriesOf(list), (Entries{"b"}));
    list.SetCount(3);  // the freed slots come back empty
    EXPECT_EQ(EntriesOf(list), (Entries{"b", "", ""}));
}

TEST(LightStrCapacity, GrowsInStepsOf32) {
    // The first Add grows the capacity from 0 to 32, and each Add into a full list grows it by
    // another 32. After 1000 entries this gives 1024, the first multiple of 32 that is at least
    // 1000. Add returns the new entry's index.
    TLightStrings list("=");
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add("first"), 0);
    EXPECT_EQ(list.Capacity(), 32);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(list.Add(std::to_string(i)), i);
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.Add("33rd"), 32);
    EXPECT_EQ(list.Capacity(), 64);
    for (int i = 33; i < 1000; ++i) list.Add("x");
    EXPECT_EQ(list.Capacity(), 1024);
}

TEST(LightStrCapacity, SetCountLengthensAndShortens) {
    TLightStrings list("=");
    // SetCount sets the capacity to exactly 40, not a multiple of 32. Shrinking to 2 keeps that
    // capacity. Growing back shows an empty slot 39, so the discarded "last" does not come back.
    list.SetCount(40);
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(list.Capacity(), 40);
    EXPECT_EQ(list.Get(39), "");
    list.Put(39, "last");
    list.SetCount(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 40);
    list.SetCount(40);
    EXPECT_EQ(list.Get(39), "");
}

TEST(LightStrCapacity, ClearReleasesTheSlots) {
    TLightStrings list("=");
    Fill(list, {"a", "b"});
    // Unlike a shrinking SetCount, Clear also drops the capacity to 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    list.SetCommaText("a,b,c");
    EXPECT_EQ(list.Capacity(), 32);  // the comma form keeps the capacity it grew to
}

// ---- the overridable operations are reached through dispatch ----

class RecordingStrings : public TLightStrings {
public:
    // Each override records its call, then defers to the base, so the tests can see which virtual
    // operations the base class calls and with what arguments. Calls is mutable so the const
    // GetText can record.
    RecordingStrings() : TLightStrings("=") {}
    mutable std::vector<std::string> Calls;

    std::string GetText() const override {
        Calls.push_back("GetText");
        return "overridden\r\n";
    }
    void SetText(const std::string& text) override {
        Calls.push_back("SetText:" + text);
        TLightStrings::SetText(text);
    }
    void SetCount(int n) override {
        Calls.push_back("SetCount:" + std::to_string(n));
        TLightStrings::SetCount(n);
    }
    void SetCapacity(int n) override {
        Calls.push_back("SetCapacity:" + std::to_string(n));
        TLightStrings::SetCapacity(n);
    }
    // Throws a different type from the base error, so a std::out_of_range proves that range checks
    // go through this override.
    void Error() const override { throw std::out_of_range("own error"); }
};

TEST(LightStrDispatch, OwnOperationsCallTheOverrides) {
    RecordingStrings list;
    list.Add("a");
    // Adding to an empty list reaches the virtual SetCapacity with the first step of 32.
    EXPECT_EQ(list.Calls, (std::vector<std::string>{"SetCapacity:32"}));
    list.Calls.clear();
    list.Clear();
    // Clear calls SetCount(0) before SetCapacity(0).
    EXPECT_EQ(list.Calls, (std::vector<std::string>{"SetCount:0", "SetCapacity:0"}));
    list.Calls.clear();

    std::stringstream stream("x\r\ny");
    list.LoadFromStream(stream);
    ASSERT_FALSE(list.Calls.empty());
    // The loaded text goes through the virtual SetText, and the load ends by trimming the capacity
    // to the two lines read.
    EXPECT_EQ(list.Calls.back(), "SetCapacity:2");
    EXPECT_NE(std::find(list.Calls.begin(), list.Calls.end(), "SetText:x\r\ny"), list.Calls.end());

    std::ostringstream out;
    list.SaveToStream(out);
    // SaveToStream writes whatever the overridden GetText returns, not the list's own entries.
    EXPECT_EQ(out.str(), "overridden\r\n");
    EXPECT_THROW(list.Get(5), std::out_of_range);
    // A capacity of 0 is below the count of 1, so it is a range error.
    EXPECT_THROW(list.SetCapacity(0), std::out_of_range);
}

// A list whose Error does not raise: the failed operations still change nothing.
class QuietStrings : public TLightStrings {
public:
    QuietStrings() : TLightStrings("=") {}
    mutable int Errors = 0;
    // Counts the errors instead of throwing, so the failing operation goes on after Error returns.
    void Error() const override { ++Errors; }
};

TEST(LightStrDispatch, QuietErrorStillLeavesTheListUnchanged) {
    QuietStrings list;
    list.Add("a");
    // With Error returning normally, an out-of-range Get gives "". The Put, Delete and SetCapacity
    // calls below likewise leave the entries and capacity untouched.
    EXPECT_EQ(list.Get(3), "");
    list.Put(-1, "x");
    list.Delete(1);
    list.SetCapacity(0);
    EXPECT_EQ(list.Errors, 4);
    EXPECT_EQ(EntriesOf(list), (Entries{"a"}));
    EXPECT_EQ(list.Capacity(), 32);
}

// ---- comma text ----

TEST(LightStrComma, GetCommaTextQuotesSpacesAndCommas) {
    struct Case {
        const char* name;
        Entries entries;
        std::string text;
    };
    // Entries holding a space or a comma are quoted, but quotes inside them are not doubled. A
    // trailing empty entry leaves a final comma. A list holding one empty entry gives "", the same
    // as an empty list.
    const std::vector<Case> cases = {
        {"empty list", {}, ""},
        {"one empty entry", {""}, ""},
        {"space, plain, empty", {"p q", "r", ""}, "\"p q\",r,"},
        {"comma", {"a,b", "c"}, "\"a,b\",c"},
        {"quote not escaped", {"say \"hi\"", "x\"y"}, "\"say \"hi\"\",x\"y"},
        {"double-byte", {"\x82\xA0", "\x95\x5C"}, "\x82\xA0,\x95\x5C"},
    };
    for (const auto& c : cases) {
        TLightStrings list("=");
        Fill(list, c.entries);
        EXPECT_EQ(list.GetCommaText(), c.text) << c.name;
    }
}

TEST(LightStrComma, SetCommaTextReadsItems) {
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    // A final comma gives no empty last item. Inside an unquoted item, CR, NUL or a quote ends the
    // item, while LF is kept. An unclosed quote runs to the end of the text.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"lost empty last", "\"p q\",r,", {"p q", "r"}},
        {"empty items inside", "a,,b", {"a", "", "b"}},
        {"comma inside quotes", "\"a,b\",c", {"a,b", "c"}},
        {"LF is ordinary", "a\nb,c", {"a\nb", "c"}},
        {"CR ends an item", "a\rb,c", {"a", "b", "c"}},
        {"NUL ends an item", "a\0b"_b, {"a", "b"}},
        {"quote ends an unquoted item", "a\"b", {"a", "b"}},
        {"unclosed quote", "\"a b", {"a b"}},
    };
    for (const auto& c : cases) {
        TLightStrings list("=");
        list.Add("old");
        list.SetCommaText(c.text);
        EXPECT_EQ(EntriesOf(list), c.entries) << c.name;
    }
}

// ---- files and streams ----

using LightStrFiles = TempDir;

TEST_F(LightStrFiles, LoadFromFileSplitsAtLf) {
    struct Case {
        const char* name;
        std::string bytes;
        Entries entries;
    };
    // Unlike SetText, LoadFromFile splits only at LF and drops one CR before it. A lone CR or a
    // NUL stays inside the entry.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"CR LF and LF", "a\r\nb\nc", {"a", "b", "c"}},
        {"final break", "a\n", {"a"}},
        {"empty lines", "\n\r\n", {"", ""}},
        {"lone CR stays", "a\rb\n", {"a\rb"}},
        {"NUL stays", "a\0b\n"_b, {"a\0b"_b}},
    };
    for (const auto& c : cases) {
        // Every case reuses the same path, and WriteBytes overwrites the earlier content.
        const std::string path = Path("in.txt");
        WriteBytes(path, c.bytes);
        TLightStrings list("=");
        list.Add("old");
        list.LoadFromFile(path);
        EXPECT_EQ(EntriesOf(list), c.entries) << c.name;
        EXPECT_EQ(list.Capacity(), list.Count()) << c.name;
    }
}

TEST_F(LightStrFiles, LoadFromMissingFileRaisesAndEmptiesTheList) {
    TLightStrings list("=");
    list.Add("old");
    EXPECT_THROW(list.LoadFromFile(Path("missing.txt")), EInOutError);
    // A failed load has already emptied the list rather than keeping "old".
    EXPECT_EQ(list.Count(), 0);
    // Loading a directory path also raises EInOutError.
    EXPECT_THROW(list.LoadFromFile(FDir.string()), EInOutError);
}

TEST_F(LightStrFiles, SaveToFileWritesEveryEntryWithCrLf) {
    TLightStrings list("=");
    Fill(list, {"a", "", "k=v"});
    list.SaveToFile(Path("out.txt"));
    EXPECT_EQ(ReadBytes(Path("out.txt")), "a\r\n\r\nk=v\r\n");
    TLightStrings empty("=");
    empty.SaveToFile(Path("out.txt"));
    EXPECT_EQ(ReadBytes(Path("out.txt")), "");
    // Saving into a folder that does not exist raises rather than failing silently.
    EXPECT_THROW(list.SaveToFile(Path("no-such-folder/out.txt")), EInOutError);
}

TEST(LightStrStreams, LoadReadsTheRestAndSaveWritesAtThePosition) {
    std::stringstream in("skip|a\rb\n");
    // Skips "skip|"; the load reads from the current position to the end and splits at CR and at
    // LF.
    in.seekg(5);
    TLightStrings list("=");
    list.Add("old");
    list.LoadFromStream(in);
    EXPECT_EQ(EntriesOf(list), (Entries{"a", "b"}));

    std::stringstream atEnd("abc");
    atEnd.seekg(3);
    // Loading from the end of a stream gives an empty list with capacity 0.
    list.LoadFromStream(atEnd);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);

    std::ostringstream out;
    out << "head:";
    Fill(list, {"x", "y"});
    // The text is written at the current put position, after "head:", without rewinding the
    // stream.
    list.SaveToStream(out);
    EXPECT_EQ(out.str(), "head:x\r\ny\r\n");
}

TEST(LightStrSearch, IndexOfMatchesBytesExactly) {
    TLightStrings list("=");
    Fill(list, {"Key=1", "key=1", "key=1"});
    // IndexOf compares whole entries byte for byte, with no case folding, and returns the first
    // match.
    EXPECT_EQ(list.IndexOf("key=1"), 1);
    EXPECT_EQ(list.IndexOf("KEY=1"), -1);
    EXPECT_EQ(list.IndexOf("key"), -1);
}

// ---- round trips over random input ----

std::string RandomBytes(std::mt19937& rng, std::size_t maxLength, const std::string& alphabet) {
    // The length is drawn from 0 to maxLength inclusive. The alphabet must not be empty, because
    // pick's upper bound is its size minus 1.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s(length(rng), '\0');
    for (auto& c : s) c = alphabet[pick(rng)];
    return s;
}

// Bytes likely to matter: line breaks, NUL, separators, quotes, lead and trail bytes.
const std::string TrickyBytes = "ab=, \"\r\n\0\x81\x95\x5C\xE0\x40\xFC\xFF"_b;

TEST(LightStrRoundTrip, SetTextAfterGetTextGivesTheEntriesBack) {
    // Fixed seeds make each random run repeat exactly.
    std::mt19937 rng(6);
    std::string plainBytes;
    // Breaks and NUL are left out because they would split or cut an entry, and then the text form
    // could not give back the same entries.
    for (char c : TrickyBytes)
        if (c != '\r' && c != '\n' && c != '\0') plainBytes += c;
    for (int run = 0; run < 500; ++run) {
        TLightStrings list("=");
        std::uniform_int_distribution<int> count(0, 20);
        for (int n = count(rng); n > 0; --n) list.Add(RandomBytes(rng, 12, plainBytes));
        TLightStrings copy("=");
        copy.SetText(list.GetText());
        EXPECT_EQ(EntriesOf(copy), EntriesOf(list));
    }
}

TEST(LightStrRoundTrip, GetTextOfAnyTextSplitsAsFileLines) {
    std::mt19937 rng(7);
    for (int run = 0; run < 500; ++run) {
        const std::string text = RandomBytes(rng, 40, TrickyBytes);
        TLightStrings list("=");
        list.SetText(text);
        std::string expected;
        // The expected text cuts the input at its first NUL (npos keeps all of it), splits the
        // rest with SplitLines, and ends each line with CR LF.
        for (const auto& line : SplitLines(std::string_view(text).substr(0, text.find('\0'))))
            expected += line + "\r\n";
        EXPECT_EQ(list.GetText(), expected);
    }
}

TEST(LightStrRoundTrip, CommaTextGivesBackEntriesWithoutQuoteOrCrButTheEmptyLast) {
    std::mt19937 rng(8);
    std::string itemBytes;
    // Quote, CR and NUL are left out because any of them ends an unquoted item.
    for (char c : TrickyBytes)
        if (c != '"' && c != '\r' && c != '\0') itemBytes += c;
    for (int run = 0; run < 500; ++run) {
        TLightStrings list("=");
        std::uniform_int_distribution<int> count(0, 10);
        for (int n = count(rng); n > 0; --n) list.Add(RandomBytes(rng, 6, itemBytes));
        Entries expected = EntriesOf(list);
        // Comma text cannot carry an empty last entry, so it is removed from the expected list.
        if (!expected.empty() && expected.back().empty()) expected.pop_back();
        TLightStrings copy("=");
        copy.SetCommaText(list.GetCommaText());
        EXPECT_EQ(EntriesOf(copy), expected);
    }
}

}  // namespace
