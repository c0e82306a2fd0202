#include "cli/LinePieceRewrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "rewrite/PairEncoding.h"
#include "rewrite/PairInteractions.h"
#include "rewrite/Rewrite.h"
#include "textutil/Exception.h"

namespace kotobane {

namespace {

// Pieces of this size, unless the list could make their results longer than kLongestResult.
constexpr std::size_t kPiece = 512 * 1024;
constexpr double kLongestResult = 32.0 * 1024 * 1024;
// A list that would need smaller pieces than this keeps the RewriteStream.
constexpr std::size_t kSmallestPiece = 16 * 1024;
// Results go to the sink in parts of at most this much, as a RewriteStream hands them on, so that an
// output limit stops close to where it lies.
constexpr std::size_t kEmitPart = 64 * 1024;

const char* LastLineFeed(const char* data, std::size_t size) {
    for (std::size_t i = size; i > 0; --i)
        if (data[i - 1] == '\n') return data + i - 1;
    return nullptr;
}

}  // namespace

double ResultGrowthBound(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    const std::size_t rows = pairLines.size();
    std::vector<double> ratio(rows, 1.0);
    double product = 1.0;
    for (std::size_t i = 0; i < rows; ++i) {
        const ReplacePair pair = SplitPairLine(pairLines[i], encoding);
        if (pair.target.empty()) continue;
        ratio[i] = std::max(
            1.0, static_cast<double>(pair.replacement.size()) / static_cast<double>(pair.target.size()));
        product *= ratio[i];
    }
    // Every pair growing every byte: the bound, when it is small, without the analysis.
    if (product <= 64.0) return product;

    // Which later targets each replacement can make, from the list in CP932: UTF-8 folds the same
    // letters, so a list has the same interactions in both encodings. A list CP932 cannot hold keeps
    // the product.
    std::vector<ReplacePair> pairs(rows);
    try {
        const std::vector<std::string> cp932 =
            encoding == TextEncoding::Cp932 ? pairLines
                                            : ConvertPairLines(pairLines, encoding, TextEncoding::Cp932);
        for (std::size_t i = 0; i < rows; ++i) pairs[i] = SplitPairLine(cp932[i]);
    } catch (const Exception&) {
        return product;
    }
    // How long the bytes reaching each pair can have grown, and how long its own output can be. Every
    // interaction goes from an earlier row to a later one, so one pass in row order settles each row
    // before its output is passed on. Only a row whose output can be longer than its input matters
    // as a source; the others' interactions are never looked for (a long list has millions).
    InteractionIndex index(pairs, false);
    std::vector<double> reach(rows, 1.0);
    double most = 1.0;
    // A deletion joins the text on either side of it, what earlier pairs wrote among it, into any
    // later target.
    double before = 1.0, joined = 1.0;
    for (std::size_t row = 0; row < rows; ++row) {
        if (pairs[row].target.empty()) continue;
        double& in = reach[row];
        in = std::max(in, joined);
        index.ForEachInside(row, [&](std::size_t first, std::size_t, InteractionKind, bool) {
            in = std::max(in, ratio[first] * reach[first]);
        });
        const double out = ratio[row] * in;
        if (out > 1.0) {
            index.AddSource(row);
            index.ForEachMadeBy(row, [&](std::size_t, std::size_t second, InteractionKind, bool) {
                reach[second] = std::max(reach[second], out);
            });
        }
        most = std::max(most, out);
        before = std::max(before, out);
        if (pairs[row].replacement.empty()) joined = before;
    }
    return most;
}

namespace {

std::size_t CountTargets(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    return static_cast<std::size_t>(
        std::count_if(pairLines.begin(), pairLines.end(),
                      [&](const std::string& line) { return PairTargetLength(line, encoding) > 0; }));
}

// The sizes of the pieces for the list, without its cascade: nothing when its results could grow
// too long to hold a piece's.
std::optional<LinePlan> PieceSizes(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    const double growth = ResultGrowthBound(pairLines, encoding);
    if (!std::isfinite(growth)) return std::nullopt;
    const double fits = kLongestResult / growth;
    if (fits < static_cast<double>(kSmallestPiece)) return std::nullopt;
    LinePlan plan;
    plan.piece = fits >= static_cast<double>(kPiece) ? kPiece : static_cast<std::size_t>(fits);
    plan.longLine = 2 * plan.piece;
    return plan;
}

}  // namespace

std::size_t LineHead(const std::vector<std::string>& pairLines, TextEncoding encoding) {
    // The runs are cut from the first row on, each as long as it can be, so those of the first lines
    // are the list's but perhaps the last, which the end of the lines looked at cuts. The list in CP932,
    // as the stream's analysis sees it (UTF-8 folds the same letters).
    const std::size_t look = std::min(pairLines.size(), kLineHeadMost);
    std::vector<std::string> lines(pairLines.begin(), pairLines.begin() + static_cast<std::ptrdiff_t>(look));
    try {
        if (encoding != TextEncoding::Cp932) lines = ConvertPairLines(lines, encoding, TextEncoding::Cp932);
    } catch (const Exception&) {
        return 0;
    }
    std::vector<ReplacePair> pairs(look);
    for (std::size_t i = 0; i < look; ++i) pairs[i] = SplitPairLine(lines[i]);
    std::size_t end = 0;
    for (const std::vector<std::size_t>& run : IndependentRuns(pairs)) {
        if (run.size() < RewriteStream::kPartsTogether) break;
        end = run.back() + 1;
    }
    const auto targets = [&](std::size_t from, std::size_t to) {
        return std::count_if(pairLines.begin() + static_cast<std::ptrdiff_t>(from),
                             pairLines.begin() + static_cast<std::ptrdiff_t>(to),
                             [&](const std::string& line) { return PairTargetLength(line, encoding) > 0; });
    };
    if (targets(0, end) < static_cast<std::ptrdiff_t>(kLineHeadFrom) || targets(end, pairLines.size()) == 0)
        return 0;
    return end;
}

std::optional<LinePlan> PlanLinePieces(const std::vector<std::string>& pairLines, TextEncoding encoding,
                                       std::size_t from) {
    if (CountTargets(pairLines, encoding) < from) return std::nullopt;
    std::optional<LinePlan> plan = PieceSizes(pairLines, encoding);
    if (!plan || !LineCascade::AppliesTo(pairLines, encoding)) return std::nullopt;
    // The head's result of a piece is at most as long as the whole list's could be: the bound holds for
    // the first lines of a list as for the list.
    plan->head = LineHead(pairLines, encoding);
    plan->cascade = std::make_shared<const LineCascade>(
        std::vector<std::string>(pairLines.begin() + static_cast<std::ptrdiff_t>(plan->head),
                                 pairLines.end()),
        encoding);
    return plan;
}

std::optional<LinePlan> PlanStreamPieces(const std::vector<std::string>& pairLines, TextEncoding encoding,
                                         std::size_t from) {
    const std::size_t targets = CountTargets(pairLines, encoding);
    if (targets < kStreamPiecesFrom || targets >= from || !LineCascade::AppliesTo(pairLines, encoding))
        return std::nullopt;
    return PieceSizes(pairLines, encoding);
}

LinePieceRewrite::LinePieceRewrite(std::shared_ptr<const LineCascade> cascade,
                                   std::vector<std::string> pairLines, TextEncoding encoding,
                                   Settings settings)
    : FCascade(std::move(cascade)), FLines(std::move(pairLines)), FEncoding(encoding), FSettings(settings) {
    FSettings.threads = std::max(1u, FSettings.threads);
    FSettings.queued = std::max<std::size_t>(1, FSettings.queued);
    FSettings.piece = std::max<std::size_t>(1, FSettings.piece);
    FSettings.longLine = std::max(FSettings.longLine, FSettings.piece);
    if (FCascade) FHead = FLines.size() - std::min(FLines.size(), FCascade->PairCount());
    if (FSettings.counts) {
        FCounts.assign(FSettings.threads + 1, std::vector<PairOutcome>(FCascade ? FHead : FLines.size()));
        if (FCascade)
            FCascadeCounts.assign(FSettings.threads + 1, std::vector<PairOutcome>(FCascade->PairCount()));
        FStreamCounts.assign(FLines.size(), 0);
    }
    if (!FCascade || FHead) FPieceStreams.resize(FSettings.threads + 1);
    if (FHead) FHeadOut.resize(FSettings.threads + 1);
}

LinePieceRewrite::~LinePieceRewrite() {
    StopThreads();
}

void LinePieceRewrite::StopThreads() noexcept {
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FStopping = true;
    }
    FWorkerWakes.notify_all();
    for (std::thread& t : FThreads) t.join();
    FThreads.clear();
}

void LinePieceRewrite::Write(std::string_view bytes, const Sink& sink) {
    if (FInLongLine) {
        const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        if (!lf) {
            FStream->Write(bytes, sink);
            return;
        }
        const auto end = static_cast<std::size_t>(lf - bytes.data()) + 1;
        LongLine(bytes.substr(0, end), true, sink);
        bytes.remove_prefix(end);
    }
    // Room for a piece and what follows it, once for each string that comes to hold the input, rather
    // than grown (and copied) step by step.
    if (FHeld.capacity() < FSettings.piece + bytes.size()) FHeld.reserve(FSettings.piece + bytes.size());
    FHeld.append(bytes);
    Cut(false, sink);
}

void LinePieceRewrite::Finish(const Sink& sink) {
    if (!FInLongLine) Cut(true, sink);
    Drain(sink);
    if (FInLongLine) {
        FStream->Finish(sink);
        const std::vector<std::size_t> counts = FStream->Counts();
        if (FSettings.counts)
            for (std::size_t i = 0; i < counts.size(); ++i) FStreamCounts[i] += counts[i];
        FStream->Reset();
        FInLongLine = false;
    }
}

// Cuts what is held into pieces: each ends after the last line feed within a piece's size, or after
// the line that fills the piece alone when that line ends within the long-line bound. A longer line
// goes to the RewriteStream. Before the text's end, a piece's worth is waited for.
void LinePieceRewrite::Cut(bool final, const Sink& sink) {
    for (;;) {
        const std::size_t size = FHeld.size();
        if (size == 0 || (!final && size < FSettings.piece)) return;
        const char* data = FHeld.data();
        std::size_t end = 0;
        if (final && size <= FSettings.piece) {
            end = size;
        } else if (const char* lf = FScanned >= FSettings.piece
                                        ? nullptr
                                        : LastLineFeed(data, std::min(size, FSettings.piece))) {
            end = static_cast<std::size_t>(lf - data) + 1;
        } else {
            const std::size_t from = std::max(FScanned, FSettings.piece);
            const std::size_t upTo = std::min(size, FSettings.longLine);
            const auto* lf2 =
                from < upTo ? static_cast<const char*>(std::memchr(data + from, '\n', upTo - from)) : nullptr;
            if (lf2) {
                end = static_cast<std::size_t>(lf2 - data) + 1;
            } else if (size < FSettings.longLine && !final) {
                FScanned = size;  // the line's end is still to come
                return;
            } else if (final && size <= FSettings.longLine) {
                end = size;  // the text's last line
            } else {
                // A line past the bound: the pieces before it go out first, then the line streams.
                Drain(sink);
                const auto* next = static_cast<const char*>(std::memchr(data + upTo, '\n', size - upTo));
                const std::size_t stop = next ? static_cast<std::size_t>(next - data) + 1 : size;
                LongLine(std::string_view(FHeld).substr(0, stop), next != nullptr, sink);
                FHeld.erase(0, stop);
                FScanned = 0;
                if (!next) return;
                continue;
            }
        }
        Submit(end, final && end == size, sink);
        FScanned = 0;
    }
}

void LinePieceRewrite::LongLine(std::string_view bytes, bool ends, const Sink& sink) {
    if (!FStream) FStream = RewriteStream::FromLines(FLines, RewriteStream::kDefaultChunk, FEncoding);
    FStream->Write(bytes, sink);
    FInLongLine = !ends;
    if (!ends) return;
    // A line feed ends the line: no match reaches across it, and a character begins after it.
    FStream->Finish(sink);
    if (FSettings.counts) {
        const std::vector<std::size_t> counts = FStream->Counts();
        for (std::size_t i = 0; i < counts.size(); ++i) FStreamCounts[i] += counts[i];
    }
    FStream->Reset();
}

void LinePieceRewrite::Submit(std::size_t end, bool last, const Sink& sink) {
    std::unique_ptr<Job> job;
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (!FSpare.empty()) {
            job = std::move(FSpare.back());
            FSpare.pop_back();
        }
    }
    if (!job) job = std::make_unique<Job>();
    // The piece takes the held bytes' room; only what follows it is copied back.
    job->in.swap(FHeld);
    FHeld.assign(job->in, end, std::string::npos);
    job->in.resize(end);
    job->out.clear();
    job->failure = nullptr;
    job->taken = job->done = false;

    bool alone = FSettings.threads == 1;
    if (last && !alone) {
        // The text's last piece with nothing under way (a short text): no thread is worth it.
        const std::lock_guard<std::mutex> lock(FMutex);
        alone = FJobs.empty();
    }
    if (alone) {
        RewritePiece(FSettings.threads, job->in, job->out);
        Emit(job->out, sink);
        const std::lock_guard<std::mutex> lock(FMutex);
        FSpare.push_back(std::move(job));
        return;
    }
    if (FThreads.empty()) {
        FStopping = false;
        for (unsigned t = 0; t < FSettings.threads; ++t) FThreads.emplace_back([this, t] { Work(t); });
    }
    for (;;) {
        std::unique_lock<std::mutex> lock(FMutex);
        if (FJobs.size() < FSettings.threads * FSettings.queued) {
            FJobs.push_back(std::move(job));
            break;
        }
        lock.unlock();
        EmitFront(sink);
    }
    FWorkerWakes.notify_one();
    // What is done at the front goes out now.
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            if (FJobs.empty() || !FJobs.front()->done) return;
        }
        EmitFront(sink);
    }
}

// Waits for the first piece under way and hands its result on.
void LinePieceRewrite::EmitFront(const Sink& sink) {
    std::unique_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FCallerWakes.wait(lock, [&] { return FJobs.front()->done; });
        job = std::move(FJobs.front());
        FJobs.pop_front();
    }
    if (job->failure) std::rethrow_exception(job->failure);
    Emit(job->out, sink);
    const std::lock_guard<std::mutex> lock(FMutex);
    FSpare.push_back(std::move(job));
}

void LinePieceRewrite::Drain(const Sink& sink) {
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            if (FJobs.empty()) return;
        }
        EmitFront(sink);
    }
}

void LinePieceRewrite::Emit(std::string_view bytes, const Sink& sink) {
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), kEmitPart);
        sink(bytes.substr(0, part));
        bytes.remove_prefix(part);
    }
}

void LinePieceRewrite::Work(std::size_t self) {
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        Job* job = nullptr;
        FWorkerWakes.wait(lock, [&] {
            if (FStopping) return true;
            for (const std::unique_ptr<Job>& j : FJobs)
                if (!j->taken) {
                    job = j.get();
                    return true;
                }
            return false;
        });
        if (FStopping) return;
        job->taken = true;
        lock.unlock();
        try {
            RewritePiece(self, job->in, job->out);
        } catch (...) {
            job->failure = std::current_exception();
        }
        lock.lock();
        job->done = true;
        FCallerWakes.notify_one();
    }
}

// Rewrites one piece on thread `self` (the caller is FSettings.threads), its counts added to the thread's.
void LinePieceRewrite::RewritePiece(std::size_t self, std::string_view in, std::string& out) {
    if (FCascade && !FHead) {
        FCascade->Rewrite(in, out, FSettings.counts ? &FCascadeCounts[self] : nullptr);
        return;
    }
    std::optional<RewriteStream>& stream = FPieceStreams[self];
    if (!stream) {
        const auto lines = FLines.begin() + static_cast<std::ptrdiff_t>(FCascade ? FHead : FLines.size());
        stream = RewriteStream::FromLines(std::vector<std::string>(FLines.begin(), lines),
                                          RewriteStream::kDefaultChunk, FEncoding);
    }
    // The head's result goes on to the cascade, in a room of the thread's own.
    std::string& result = FHead ? FHeadOut[self] : out;
    result.clear();
    // The same room for every piece, more than the stream asks for (half again, and a chunk of at most
    // 256 KB), so that a piece a little longer than the one before does not grow and copy the result.
    const std::size_t most = std::max(in.size(), FSettings.piece);
    result.reserve(2 * most + 256 * 1024);
    // Reset by the call, before the piece rather than after it: a piece that failed may have left it
    // in the middle.
    stream->RewriteWhole(in, result);
    if (FSettings.counts) {
        const std::vector<std::size_t> made = stream->Counts();
        std::vector<PairOutcome>& counts = FCounts[self];
        for (std::size_t i = 0; i < made.size(); ++i) counts[i].count += made[i];
    }
    if (FHead) FCascade->Rewrite(result, out, FSettings.counts ? &FCascadeCounts[self] : nullptr);
}

void LinePieceRewrite::Reset() {
    {
        // Pieces under way are let finish (their threads hold them), then all are dropped.
        std::unique_lock<std::mutex> lock(FMutex);
        FCallerWakes.wait(lock, [&] {
            return std::all_of(FJobs.begin(), FJobs.end(),
                               [](const std::unique_ptr<Job>& j) { return !j->taken || j->done; });
        });
        for (std::unique_ptr<Job>& job : FJobs) FSpare.push_back(std::move(job));
        FJobs.clear();
    }
    FHeld.clear();
    FScanned = 0;
    FInLongLine = false;
    if (FStream) FStream->Reset();
    std::fill(FStreamCounts.begin(), FStreamCounts.end(), 0);
    for (std::vector<PairOutcome>& counts : FCounts) std::fill(counts.begin(), counts.end(), PairOutcome{});
    for (std::vector<PairOutcome>& counts : FCascadeCounts)
        std::fill(counts.begin(), counts.end(), PairOutcome{});
}

std::vector<std::size_t> LinePieceRewrite::Counts() const {
    std::vector<std::size_t> total(FLines.size(), 0);
    if (!FSettings.counts) return total;
    for (std::size_t i = 0; i < total.size(); ++i) {
        total[i] = FStreamCounts[i];
        for (const std::vector<PairOutcome>& counts : FCounts)
            if (i < counts.size()) total[i] += counts[i].count;
        if (i < FHead) continue;
        for (const std::vector<PairOutcome>& counts : FCascadeCounts)
            if (i - FHead < counts.size()) total[i] += counts[i - FHead].count;
    }
    return total;
}

}  // namespace kotobane
