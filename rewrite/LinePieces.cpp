#include "rewrite/LinePieces.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "textutil/CodePage.h"

namespace kotobane {

namespace {

// The line ends of a text: CR LF, a lone CR, a lone LF.
std::size_t LineEnds(std::string_view s) {
    auto ends = static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
    for (std::size_t cr = s.find('\r'); cr != std::string_view::npos; cr = s.find('\r', cr + 1))
        if (cr + 1 == s.size() || s[cr + 1] != '\n') ++ends;
    return ends;
}

// Whether the search for tags could run on past the end of a piece: a "{$" that may open a tag with no
// "}" after it that surely begins a character. Then the tags are looked for in the whole result.
bool TagMayRunOn(std::string_view s, TextEncoding encoding) {
    const std::size_t open = s.rfind("{$");
    if (open == std::string_view::npos) return false;
    for (std::size_t c = s.find('}', open + 2); c != std::string_view::npos; c = s.find('}', c + 1))
        if (encoding == TextEncoding::Utf8 || !IsDBCSLeadByte(s[c - 1])) return false;
    return true;
}

struct Piece {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string out;
    std::vector<ChangedRange> changes;  // in `out`
    std::vector<LeftoverTag> tags;      // in `out`
    std::size_t lineEnds = 0;           // in `out`
    bool tagRunsOn = false;
    bool done = false;  // guarded by the mutex of the run
};

// The pieces of a run and the threads' shared state.
class PieceRun {
public:
    PieceRun(std::string_view text, const LineCascade& cascade, TextEncoding encoding, std::size_t piece)
        : FText(text), FCascade(cascade), FEncoding(encoding) {
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t to = LinePieceEnd(text, from, std::max<std::size_t>(piece, 1));
            FPieces.push_back({});
            FPieces.back().from = from;
            FPieces.back().to = to;
            from = to;
        }
    }

    std::size_t Pieces() const { return FPieces.size(); }

    // Takes the next piece and rewrites it, its counts added to `pairs`; false when none was left.
    bool RunOne(std::vector<PairOutcome>& pairs) {
        const std::size_t k = FNext.fetch_add(1);
        if (k >= FPieces.size()) return false;
        Piece& piece = FPieces[k];
        FCascade.Rewrite(FText.substr(piece.from, piece.to - piece.from), piece.out, &pairs, &piece.changes);
        // A piece begins after a line feed, where a character begins, and the tag search of the whole
        // result comes there afresh unless a tag of the piece before runs on into it.
        piece.tags = LeftoverTags(piece.out, FEncoding);
        piece.lineEnds = LineEnds(piece.out);
        piece.tagRunsOn = k + 1 < FPieces.size() && TagMayRunOn(piece.out, FEncoding);
        const std::lock_guard<std::mutex> lock(FMutex);
        piece.done = true;
        FDoneBytes += piece.to - piece.from;
        return true;
    }

    std::size_t DoneBytes() {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FDoneBytes;
    }

    // Appends the finished pieces at the front of those not yet joined to the outcome, and frees them.
    // The left-over tags stay empty when they must be looked for in the whole result (TagsOfTheWhole).
    void Join(RewriteOutcome& outcome) {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(FMutex);
                if (FJoined == FPieces.size() || !FPieces[FJoined].done) return;
            }
            Piece& piece = FPieces[FJoined++];
            Reserve(outcome.result, piece);
            const std::size_t offset = outcome.result.size();
            for (const ChangedRange& r : piece.changes) {
                const ChangedRange moved{r.start + offset, r.end + offset};
                if (!outcome.changes.empty() && moved.start <= outcome.changes.back().end)
                    outcome.changes.back().end = std::max(outcome.changes.back().end, moved.end);
                else
                    outcome.changes.push_back(moved);
            }
            if (!FTagsOfTheWhole) {
                for (LeftoverTag& tag : piece.tags) {
                    tag.offset += offset;
                    tag.line += FLineEnds;
                    outcome.leftoverTags.push_back(std::move(tag));
                }
                FLineEnds += piece.lineEnds;
                FTagsOfTheWhole = piece.tagRunsOn;
            }
            outcome.result.append(piece.out);
            std::string().swap(piece.out);
            std::vector<ChangedRange>().swap(piece.changes);
            std::vector<LeftoverTag>().swap(piece.tags);
        }
    }

    bool TagsOfTheWhole() const { return FTagsOfTheWhole; }

private:
    // Makes room for a piece in the result. When the result would outgrow its room, it takes room for
    // what the text so far grew to, extended to the whole text and a little more: a result longer than
    // the text is then copied once, while it is still short, not again near its end.
    void Reserve(std::string& result, const Piece& piece) const {
        const std::size_t needed = result.size() + piece.out.size();
        if (needed <= result.capacity()) return;
        const double growth =
            static_cast<double>(needed) / static_cast<double>(std::max<std::size_t>(piece.to, 1));
        const auto estimate =
            static_cast<std::size_t>(growth * 1.0625 * static_cast<double>(FText.size())) + 65536;
        result.reserve(std::max(needed, estimate));
    }

    std::string_view FText;
    const LineCascade& FCascade;
    TextEncoding FEncoding;
    std::vector<Piece> FPieces;
    std::atomic<std::size_t> FNext{0};
    std::mutex FMutex;
    std::size_t FDoneBytes = 0;
    std::size_t FJoined = 0;
    std::size_t FLineEnds = 0;  // in the pieces joined
    bool FTagsOfTheWhole = false;
};

}  // namespace

bool RewriteInLinePieces(std::string_view text, const LineCascade& cascade, TextEncoding encoding,
                         const RewriteProgress& progress, RewriteOutcome& outcome, std::size_t piece,
                         unsigned threads) {
    PieceRun run(text, cascade, encoding, piece);
    outcome.result.clear();
    outcome.result.reserve(text.size());
    outcome.pairs.assign(cascade.PairCount(), PairOutcome{});
    outcome.changes.clear();
    outcome.leftoverTags.clear();

    std::atomic<bool> stop{false};
    std::vector<PairOutcome> helperPairs(cascade.PairCount());
    std::exception_ptr helperError;
    std::thread helper;
    if (threads > 1 && run.Pieces() > 1)
        helper = std::thread([&] {
            try {
                while (!stop.load() && run.RunOne(helperPairs)) {
                }
            } catch (...) {
                helperError = std::current_exception();
                stop.store(true);
            }
        });
    // Whatever ends this call, the helper takes no further piece and is waited for.
    struct Waiter {
        std::thread& thread;
        std::atomic<bool>& stop;
        ~Waiter() {
            stop.store(true);
            if (thread.joinable()) thread.join();
        }
    } waiter{helper, stop};

    bool stopped = false;
    while (!stop.load() && run.RunOne(outcome.pairs)) {
        run.Join(outcome);
        if (progress && !progress(run.DoneBytes(), text.size())) {
            stopped = true;
            break;
        }
    }
    stop.store(true);
    if (helper.joinable()) helper.join();
    if (helperError) std::rethrow_exception(helperError);
    if (stopped) return false;
    run.Join(outcome);
    if (run.TagsOfTheWhole()) outcome.leftoverTags = LeftoverTags(outcome.result, encoding);
    for (std::size_t i = 0; i < helperPairs.size(); ++i) {
        outcome.pairs[i].count += helperPairs[i].count;
        outcome.pairs[i].refused += helperPairs[i].refused;
    }
    return true;
}

}  // namespace kotobane
