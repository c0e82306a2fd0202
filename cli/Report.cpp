/*
 * Builds the JSON report of one rewritten input and gathers a run's reports into one document.
 * FileReportJson runs the rewrite again to get each pair's counts, refusals, leftover tags and row
 * interactions. ReportJson turns that outcome into one object, escaping texts through JsonText and
 * file names through JsonName. RunReport keeps the objects in the order they are added, and
 * Finish, called once at the end, writes them out and settles the exit status.
 */
#include "cli/Report.h"

#include <iostream>
#include <utility>

#include "rewrite/Rewrite.h"
#include "rewrite/RewriteOutcome.h"
#include "textutil/CodePage.h"
#include "textutil/FileIo.h"
#include "textutil/Utf8.h"

namespace kotobane {

namespace {

// A code point as a JSON string holds it: quotes, backslashes and control characters escaped.
void AppendJsonChar(std::string& out, char32_t c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
        return;
    }
    AppendUtf8(out, c);
}

// Text bytes (CP932 unless told) as a JSON string, decoded for display as the window shows them.
std::string JsonText(std::string_view text, TextEncoding encoding = TextEncoding::Cp932) {
    const std::u16string u = ToUnicode(text, encoding);
    std::string out = "\"";
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and i skips the low unit. A unit without its partner
        // goes on as it stands.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        AppendJsonChar(out, c);
    }
    return out + "\"";
}

// A file name as a JSON string: its UTF-8 as it stands, a byte that is not part of UTF-8 as U+FFFD.
std::string JsonName(std::string_view name) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char b = p[i];
        // The lead byte's top bits give the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3,
        // 11110xxx 4. A continuation byte, or 0xF8 and above, gives 0.
        const std::size_t len = b < 0x80         ? 1
                                : (b >> 5) == 6  ? 2
                                : (b >> 4) == 14 ? 3
                                : (b >> 3) == 30 ? 4
                                                 : 0;
        // A sequence is kept only when it fits before the end and each byte after the lead is
        // 10xxxxxx. Otherwise that one byte becomes U+FFFD and the scan resumes at the next byte,
        // so 0xC3 0x41 gives U+FFFD then A.
        bool valid = len > 0 && i + len <= name.size();
        for (std::size_t k = 1; valid && k < len; ++k) valid = (p[i + k] & 0xC0) == 0x80;
        if (!valid) {
            AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        if (len == 1)
            AppendJsonChar(out, b);
        else
            out.append(name.substr(i, len));
        i += len;
    }
    return out + "\"";
}

const char* KindName(InteractionKind kind) {
    switch (kind) {
        case InteractionKind::Creates:
            return "creates";
        case InteractionKind::Contains:
            return "contains";
        case InteractionKind::Undoes:
            return "undoes";
        case InteractionKind::Overlaps:
            return "overlaps";
    }
    return "";
}

}  // namespace

namespace {

std::string ReportJson(const std::string& name, const std::vector<std::string>& pairLines,
                       const RewriteOutcome& outcome, bool* strictFailure, TextEncoding encoding) {
    const std::vector<PairOutcome>& outcomes = outcome.pairs;
    const std::vector<LeftoverTag>& tags = outcome.leftoverTags;
    const std::vector<PairInteraction>& interactions = outcome.interactions;
    // A leftover tag fails --strict on its own. A pair fails it only when its target is not empty
    // and it had no hit.
    bool failure = !tags.empty();
    std::string json = "{\"file\":" + JsonName(name) + ",\"pairs\":[";
    // Expects outcome.pairs to hold one entry per pair line in the same order, since both are
    // indexed by i. Each line is split again to show its target and replacement, and rows count
    // from 1.
    for (std::size_t i = 0; i < pairLines.size(); ++i) {
        const ReplacePair pair = SplitPairLine(pairLines[i], encoding);
        if (!pair.target.empty() && outcomes[i].count == 0) failure = true;
        if (i) json += ",";
        json += "{\"row\":" + std::to_string(i + 1) + ",\"target\":" + JsonText(pair.target, encoding) +
                ",\"replacement\":" + JsonText(pair.replacement, encoding) +
                ",\"count\":" + std::to_string(outcomes[i].count) +
                ",\"refused\":" + std::to_string(outcomes[i].refused) + "}";
    }
    json += "],\"leftover_tags\":[";
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i) json += ",";
        json +=
            "{\"tag\":" + JsonText(tags[i].tag, encoding) + ",\"line\":" + std::to_string(tags[i].line) + "}";
    }
    json += "],\"interactions\":[";
    for (std::size_t i = 0; i < interactions.size(); ++i) {
        const PairInteraction& x = interactions[i];
        if (i) json += ",";
        json += std::string("{\"kind\":\"") + KindName(x.kind) + "\",\"rows\":[" +
                std::to_string(x.first + 1) + "," + std::to_string(x.second + 1) +
                "],\"joined\":" + (x.joined ? "true" : "false") +
                ",\"explanation\":" + JsonText(x.explanation) + "}";
    }
    json += "]}";
    if (strictFailure) *strictFailure = failure;
    return json;
}

}  // namespace

std::string FileReportJson(const std::string& name, std::string_view input, std::string_view output,
                           const std::vector<std::string>& pairLines, bool* strictFailure,
                           TextEncoding encoding) {
    // The rewrite is run again on the input to get the per-pair outcome. When its result differs
    // from the output that was written, the leftover tags are taken from that output instead, so
    // the report describes what the file holds.
    RewriteOutcome outcome = *RewriteWithReport(input, pairLines, encoding);
    if (outcome.result != output) outcome.leftoverTags = LeftoverTags(output, encoding);
    return ReportJson(name, pairLines, outcome, strictFailure, encoding);
}

std::string FileReportJson(const std::string& name, std::string_view input,
                           const std::vector<std::string>& pairLines, bool* strictFailure,
                           TextEncoding encoding) {
    return ReportJson(name, pairLines, *RewriteWithReport(input, pairLines, encoding), strictFailure,
                      encoding);
}

void RunReport::Add(std::string fileJson, bool strictFailure) {
    FFiles.push_back(std::move(fileJson));
    FStrictFailure = FStrictFailure || strictFailure;
}

int RunReport::Finish(int status) {
    // With neither --report nor --report-file nothing is written, but --strict still decides the
    // status below.
    if (FOptions.toStandardError || !FOptions.file.empty()) {
        std::string json = "{\"files\":[";
        for (std::size_t i = 0; i < FFiles.size(); ++i) json += (i ? ",\n" : "\n") + FFiles[i];
        json += "\n]}\n";
        if (FOptions.toStandardError) std::cerr << json << std::flush;
        std::string error;
        // The file is written whole through WriteFileAtomically. A failure here gives 1, whatever
        // `status` was.
        if (!FOptions.file.empty() && !WriteFileAtomically(FOptions.file, json, &error)) {
            std::cerr << "kotobane-rewrite: cannot write report file '" << FOptions.file << "': " << error
                      << "\n";
            return 1;
        }
    }
    // kStrictStatus only replaces 0, so a run that failed keeps its own status: 3 with a strict
    // fault stays 3.
    return status == 0 && FOptions.strict && FStrictFailure ? kStrictStatus : status;
}

}  // namespace kotobane
