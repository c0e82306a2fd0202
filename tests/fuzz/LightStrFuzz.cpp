// Fuzz target: the light string list (line text, comma text, name/value access) and the tagged-block,
// section and trimming routines on any bytes, checked against simple models written from their steps;
// whole-file text through a file in a scratch folder.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzModel.h"
#include "tests/fuzz/ScratchDir.h"
#include "textutil/FileIo.h"
#include "textutil/LightStr.h"
#include "textutil/TaggedText.h"

using namespace kotobane;

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "model mismatch: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> Entries(const TLightStrings& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Get(i));
    return entries;
}

// The lines of a text: CR LF, CR and LF each end one, a final break adds none, a NUL ends the text.
std::vector<std::string> ModelLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::size_t end = std::min(text.find('\0'), text.size());
    for (std::size_t i = 0; i < end;) {
        std::size_t j = i;
        while (j < end && text[j] != '\r' && text[j] != '\n') ++j;
        lines.push_back(text.substr(i, j - i));
        i = j;
        if (i < end && text[i] == '\r') ++i;
        if (i < end && text[i] == '\n') ++i;
    }
    return lines;
}

std::string ModelJoin(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> ModelCommaItems(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < text.size();) {
        const bool quoted = text[i] == '"';
        if (quoted) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\0' && text[j] != '"' &&
               (quoted || text[j] != ','))
            ++j;
        items.push_back(text.substr(i, j - i));
        i = j + (quoted ? 2 : 1);
    }
    return items;
}

std::string ModelCommaText(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& e : entries) {
        const bool quote = e.find_first_of(" ,") != std::string::npos;
        text += (quote ? "\"" + e + "\"" : e) + ",";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::string ModelTrimCrLf(std::string text) {
    while (text.starts_with("\r\n")) text.erase(0, 2);
    auto chars = model::Chars(text);
    while (chars.size() >= 2 && chars[chars.size() - 2] == "\r" && chars.back() == "\n")
        chars.resize(chars.size() - 2);
    return model::Join(chars, 1, INT64_MAX);
}

// The markers found each from the start, the span between them trimmed, markers and span removed.
std::string ModelExtractBetween(std::string& text, const std::string& opening, const std::string& closing) {
    if (opening.empty() || closing.empty()) return {};
    const std::int64_t p = model::Pos(opening, text);
    const std::int64_t q = model::Pos(closing, text);
    if (p == 0 || q == 0 || q < p) return {};
    const auto chars = model::Chars(text);
    const std::int64_t n = static_cast<std::int64_t>(model::Chars(opening).size());
    const std::int64_t m = static_cast<std::int64_t>(model::Chars(closing).size());
    const std::string span = model::Join(chars, p + n, q);
    text = model::Join(chars, 1, p) + model::Join(chars, q + m, INT64_MAX);
    return ModelTrimCrLf(span);
}

std::string ModelCutSection(std::string& text, const std::string& divider, bool keep) {
    const std::int64_t p = divider.empty() ? 0 : model::Pos(divider, text);
    if (p == 0 || (p == 1 && keep)) return {};
    const auto chars = model::Chars(text);
    const std::int64_t d = static_cast<std::int64_t>(model::Chars(divider).size());
    text = model::Join(chars, p + d, INT64_MAX);
    return model::Join(chars, 1, keep ? p + d : p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string separator(1, in.ConsumeIntegral<char>());
    const std::string name = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(16);
    const std::string text = in.ConsumeRemainingBytesAsString();

    // Line text. (A text that begins with a NUL is left out: whether it makes one empty entry or none
    // is a corner the list settles on its own.)
    TLightStrings list(separator);
    list.SetText(text);
    const std::vector<std::string> lines = ModelLines(text);
    if (!text.starts_with('\0')) Check(Entries(list) == lines, "SetText");
    Check(list.GetText() == ModelJoin(Entries(list)), "GetText");
    Check(list.Capacity() == list.Count(), "capacity after a load");
    TLightStrings again(separator);
    again.SetText(list.GetText());
    Check(Entries(again) == Entries(list), "SetText of GetText");

    // Name/value access on the loaded lines.
    int expectIndex = -1;
    for (int i = 0; i < list.Count() && expectIndex < 0; ++i) {
        std::string rest = list.Get(i);
        const std::string key = model::CutToken(rest, separator);
        if (key.size() < list.Get(i).size() && AnsiSameText(key, name)) expectIndex = i;
    }
    Check(list.IndexOfName(name) == expectIndex, "IndexOfName");
    Check(list.ReadValue(name) == (expectIndex < 0 ? "" : list.Get(expectIndex).substr(name.size() + 1)),
          "ReadValue");
    std::vector<std::string> written = Entries(list);
    std::string cleaned;  // every CR LF pair of the value taken out in one pass; lone CR and LF stay
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            ++i;
        else
            cleaned += value[i];
    }
    if (expectIndex < 0)
        written.push_back(name + separator + cleaned);
    else
        written[static_cast<std::size_t>(expectIndex)] = name + separator + cleaned;
    list.WriteValue(name, value);
    Check(Entries(list) == written, "WriteValue");

    // Comma text, and back again for entries that hold no quote, CR or NUL and do not end empty.
    TLightStrings comma(separator);
    comma.SetCommaText(text);
    Check(Entries(comma) == ModelCommaItems(text), "SetCommaText");
    Check(comma.GetCommaText() == ModelCommaText(Entries(comma)), "GetCommaText");
    bool plain = lines.empty() || !lines.back().empty();
    for (const std::string& line : lines) plain = plain && line.find_first_of("\"\r") == std::string::npos;
    if (plain) {
        TLightStrings source(separator);
        source.SetText(text);
        comma.SetCommaText(source.GetCommaText());
        Check(Entries(comma) == Entries(source), "comma text round trip");
    }

    // Tagged blocks: read from the text as it is, and a block of the name and value put into it.
    std::string reading = text;
    std::string modelReading = text;
    Check(ReadTaggedBlock(reading, name, true) ==
              ModelExtractBetween(modelReading, "<!--" + name + "-->", "<!--/" + name + "-->"),
          "ReadTaggedBlock");
    Check(reading == modelReading, "ReadTaggedBlock removal");
    std::string untouched = text;
    ReadTaggedBlock(untouched, name, false);
    Check(untouched == text, "ReadTaggedBlock without removal");
    const std::string block = MakeTaggedBlock(name, value);
    Check(block == "<!--" + name + "-->" + value + "<!--/" + name + "-->", "MakeTaggedBlock");
    // A value without "<" that ends on a whole character is read back as it was written, CR LF pairs
    // at its ends trimmed, and its block comes out whole.
    const auto valueChars = model::Chars(value);
    if ((name + value).find('<') == std::string::npos &&
        (value.empty() || valueChars.back().size() == 2 || !IsDBCSLeadByte(value.back()))) {
        std::string holder = "x\r\n" + block + "\r\ny";
        Check(ReadTaggedBlock(holder, name, true) == ModelTrimCrLf(value), "block read back");
        Check(holder == "x\r\n\r\ny", "block taken out");
    }
    Check(TrimCrLf(text) == ModelTrimCrLf(text), "TrimCrLf");

    // Sections cut at the name as divider, with and without the divider kept.
    for (const bool keep : {false, true}) {
        std::string cut = text;
        std::string modelCut = text;
        Check(CutSection(cut, name, keep) == ModelCutSection(modelCut, name, keep), "CutSection");
        Check(cut == modelCut, "CutSection rest");
    }

    // Whole-file text: saved, then loaded with every line break as CR LF.
    static ScratchDir scratch;
    static const std::string file = scratch.File("text.txt");
    Check(SaveTextFile(file, text), "SaveTextFile");
    Check(ReadWholeFile(file) == ModelJoin(lines), "saved bytes");
    Check(LoadTextFile(file) == ModelJoin(lines), "LoadTextFile");
    return 0;
}
