#include "rewrite/RewriteOutcome.h"

#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "rewrite/LinePieces.h"
#include "rewrite/RewriteTrace.h"

namespace kotobane {

namespace {

using Notes = std::vector<RowInteractions>;

// The row notes of the last list asked for: found, or being found on a thread of their own.
struct KeptNotes {
    std::vector<std::string> lines;
    TextEncoding encoding = TextEncoding::Cp932;
    std::shared_future<std::shared_ptr<const Notes>> notes;
};

std::mutex keptMutex;
std::shared_ptr<KeptNotes> kept;  // guarded by keptMutex

// The notes of a list: the kept ones when they are of the same lines, else found afresh (on a thread
// of their own when `beside`, else when taken) and kept.
std::shared_ptr<const KeptNotes> NotesOf(const std::vector<std::string>& pairLines, TextEncoding encoding,
                                         bool beside) {
    const std::lock_guard<std::mutex> lock(keptMutex);
    if (kept && kept->encoding == encoding && kept->lines == pairLines) return kept;
    auto entry = std::make_shared<KeptNotes>();
    entry->lines = pairLines;
    entry->encoding = encoding;
    const auto find = [lines = entry->lines, encoding] {
        return std::make_shared<const Notes>(RowInteractionNotes(lines, encoding));
    };
    std::future<std::shared_ptr<const Notes>> found;
    if (beside) {
        try {
            found = std::async(std::launch::async, find);
        } catch (const std::system_error&) {  // no thread to be had
        }
    }
    if (!found.valid()) found = std::async(std::launch::deferred, find);
    entry->notes = found.share();
    kept = entry;
    return entry;
}

// Takes a copy of the notes; notes that could not be found are not kept.
Notes TakeNotes(const std::shared_ptr<const KeptNotes>& entry) {
    try {
        const std::shared_future<std::shared_ptr<const Notes>> notes = entry->notes;  // a copy of its own
        return *notes.get();
    } catch (...) {
        const std::lock_guard<std::mutex> lock(keptMutex);
        if (kept == entry) kept.reset();
        throw;
    }
}

std::optional<RewriteOutcome> RewriteAndReport(std::string_view text,
                                               const std::vector<std::string>& pairLines,
                                               TextEncoding encoding, const RewriteProgress& progress,
                                               bool perRow) {
    const auto goOn = [&](std::size_t done) { return !progress || progress(done, text.size()); };
    if (!goOn(0)) return std::nullopt;
    std::vector<PairInteraction> interactions;
    const auto findInteractions = [&] { interactions = FindInteractions(pairLines, encoding); };
    // A long list's interactions take a while of their own: they are found beside the rewrite. A
    // return before they are found waits for them (the future's destructor). The rows' notes are kept
    // for the next rewrite by the same list.
    std::shared_ptr<const KeptNotes> notes;
    std::future<void> found;
    if (perRow) {
        notes = NotesOf(pairLines, encoding, pairLines.size() >= kLinePiecePairs);
    } else if (pairLines.size() >= kLinePiecePairs) {
        try {
            found = std::async(std::launch::async, findInteractions);
        } catch (const std::system_error&) {  // no thread to be had
            findInteractions();
        }
    } else {
        findInteractions();
    }
    RewriteOutcome outcome;
    std::optional<LineCascade> cascade;
    if (pairLines.size() >= kLinePiecePairs) cascade.emplace(pairLines, encoding);
    const bool inPieces = cascade && cascade->Applies();
    if (inPieces) {
        if (!RewriteInLinePieces(text, *cascade, encoding, progress, outcome)) return std::nullopt;
    } else {
        RewriteTrace trace;
        if (!TraceRewrite(text, pairLines, true, progress, trace, kTraceBlock, encoding)) return std::nullopt;
        outcome.result = std::move(trace.result);
        outcome.pairs = std::move(trace.pairs);
        outcome.changes = std::move(trace.changes);
        outcome.leftoverTags = LeftoverTags(outcome.result, encoding);
    }
    if (found.valid()) found.get();
    if (notes) outcome.rowInteractions = TakeNotes(notes);
    outcome.interactions = std::move(interactions);
    if (!goOn(text.size())) return std::nullopt;
    return outcome;
}

}  // namespace

void PrepareRowNotes(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    (void)NotesOf(pairLines, encoding, true);
}

void ForgetRowNotes() {
    std::shared_ptr<KeptNotes> entry;
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        entry = std::exchange(kept, nullptr);
    }
    if (entry && entry->notes.valid()) entry->notes.wait();
}

std::optional<RewriteOutcome> RewriteWithReport(std::string_view text,
                                                const std::vector<std::string>& pairLines,
                                                TextEncoding encoding, const RewriteProgress& progress) {
    return RewriteAndReport(text, pairLines, encoding, progress, false);
}

std::optional<RewriteOutcome> RewriteWithRowNotes(std::string_view text,
                                                  const std::vector<std::string>& pairLines,
                                                  TextEncoding encoding, const RewriteProgress& progress) {
    return RewriteAndReport(text, pairLines, encoding, progress, true);
}

}  // namespace kotobane
