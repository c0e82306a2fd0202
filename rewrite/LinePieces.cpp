#include "rewrite/LinePieces.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kotobane {

namespace {

struct Piece {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string out;
    std::vector<ChangedRange> changes;  // in `out`
    bool done = false;                  // guarded by the mutex of the run
};

// The pieces of a run and the threads' shared state.
class PieceRun {
public:
    PieceRun(std::string_view text, const LineCascade& cascade, std::size_t piece)
        : FText(text), FCascade(cascade) {
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t to = LinePieceEnd(text, from, std::max<std::size_t>(piece, 1));
            FPieces.push_back({from, to, {}, {}, false});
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
    void Join(RewriteOutcome& outcome) {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(FMutex);
                if (FJoined == FPieces.size() || !FPieces[FJoined].done) return;
            }
            Piece& piece = FPieces[FJoined++];
            const std::size_t offset = outcome.result.size();
            for (const ChangedRange& r : piece.changes) {
                const ChangedRange moved{r.start + offset, r.end + offset};
                if (!outcome.changes.empty() && moved.start <= outcome.changes.back().end)
                    outcome.changes.back().end = std::max(outcome.changes.back().end, moved.end);
                else
                    outcome.changes.push_back(moved);
            }
            outcome.result.append(piece.out);
            std::string().swap(piece.out);
            std::vector<ChangedRange>().swap(piece.changes);
        }
    }

private:
    std::string_view FText;
    const LineCascade& FCascade;
    std::vector<Piece> FPieces;
    std::atomic<std::size_t> FNext{0};
    std::mutex FMutex;
    std::size_t FDoneBytes = 0;
    std::size_t FJoined = 0;
};

}  // namespace

bool RewriteInLinePieces(std::string_view text, const LineCascade& cascade, const RewriteProgress& progress,
                         RewriteOutcome& outcome, std::size_t piece, unsigned threads) {
    PieceRun run(text, cascade, piece);
    outcome.result.clear();
    outcome.result.reserve(text.size());
    outcome.pairs.assign(cascade.PairCount(), PairOutcome{});
    outcome.changes.clear();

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
    for (std::size_t i = 0; i < helperPairs.size(); ++i) {
        outcome.pairs[i].count += helperPairs[i].count;
        outcome.pairs[i].refused += helperPairs[i].refused;
    }
    return true;
}

}  // namespace kotobane
