#pragma once

// A pair list over a stream, line by line: the input is cut into pieces right after a line feed, each
// piece rewritten on its own (on one thread, or on several, each taking the next piece), and the
// results handed on in the order of the input. A long list rewrites a piece with a LineCascade, a short
// one with a RewriteStream of each thread's own, made once and reset between pieces. A long list whose
// first lines the stream runs in passes of several pairs each splits: those lines (its head) go through
// the thread's RewriteStream, the rest through the LineCascade, over the head's result. A line longer than
// a bound goes through a RewriteStream of the whole list instead, fed in pieces and finished at the line's
// end, so that memory stays within a few pieces whatever the input.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rewrite/LineCascade.h"
#include "rewrite/StreamRewrite.h"

namespace kotobane {

// From this many non-empty targets on, a list the LineCascade takes is run line by line: below it the
// stream, which runs a stretch of pairs that cannot interact in one pass, is as quick or quicker
// (bench/pair_counts.md).
constexpr std::size_t kLinePiecesFrom = 1000;

// How a pair list is run line by line: its LineCascade (none: a RewriteStream per thread), the lines
// before the cascade's, and the size of the pieces.
struct LinePlan {
    // The last lines of the list: all of them, or those after the head.
    std::shared_ptr<const LineCascade> cascade;
    // With a cascade, this many first lines (the head) go through a RewriteStream per thread before it.
    std::size_t head = 0;
    // Pieces end after the last line feed within this many bytes, and lines longer than `longLine`
    // go through a RewriteStream. The piece is smaller for a list whose replacements could make a
    // piece's result very much longer than the piece.
    std::size_t piece = 0;
    std::size_t longLine = 0;
};

// A head needs this many targets at least: the stream searches the whole piece once for each of its
// stages, frequent targets or absent ones, while the cascade pays for a target only where it occurs.
constexpr std::size_t kLineHeadFrom = 64;

// The head looks at no more than this many first lines: the analysis of which pairs interact, here
// and in each thread's stream, grows with the lines, and the line cascade takes the rest as well.
constexpr std::size_t kLineHeadMost = 1024;

// The head of a long list: its first lines (at most kLineHeadMost), as far as its leading runs of pairs
// that cannot interact (IndependentRuns) are each long enough for the stream to search them in one pass
// (RewriteStream::kPartsTogether); the first shorter run ends it. 0 when that makes fewer than
// kLineHeadFrom targets or leaves no target after it. Whatever it gives, the head's result rewritten by
// the rest is the list's result.
std::size_t LineHead(const std::vector<std::string>& pairLines, TextEncoding encoding);

// The plan for the pair lines in `encoding`: nothing when the list is short (fewer than `from`
// non-empty targets), when the LineCascade cannot take it, or when its replacements could make
// a piece's result too long to hold (the caller keeps its RewriteStream, which settles a little at a time).
// The cascade takes the lines after LineHead.
std::optional<LinePlan> PlanLinePieces(const std::vector<std::string>& pairLines, TextEncoding encoding,
                                       std::size_t from = kLinePiecesFrom);

// From this many non-empty targets on, a shorter list goes in pieces through streams: one target is
// rewritten about as fast as the input is read and the output written on the caller's thread, so
// that further threads gain nothing (bench/pair_counts.md).
constexpr std::size_t kStreamPiecesFrom = 2;

// The plan for a shorter list (kStreamPiecesFrom to `from` - 1 non-empty targets) that can run line by
// line (LineCascade::AppliesTo): its pieces go each through a RewriteStream, on threads of their own
// when the input is long enough for that to pay. Nothing when the list has fewer or more targets, when
// it cannot run line by line, or on the growth bound as above.
std::optional<LinePlan> PlanStreamPieces(const std::vector<std::string>& pairLines, TextEncoding encoding,
                                         std::size_t from = kLinePiecesFrom);

// At most this many times its length, a text's result under the pair lines (1 at least): a pair whose
// replacement is longer than its target makes its places longer by that ratio, and again by the ratio
// of each later pair that its replacement can make (InteractionKind::Creates and Undoes, or any later
// target once a later pair deletes its target). Infinity when the list can grow a text without end.
double ResultGrowthBound(const std::vector<std::string>& pairLines, TextEncoding encoding);

class LinePieceRewrite {
public:
    using Sink = RewriteStream::Sink;

    struct Settings {
        std::size_t piece = 512 * 1024;
        std::size_t longLine = 2 * 1024 * 1024;
        // Threads that rewrite pieces: 1 rewrites each piece on the caller's thread, within Write.
        unsigned threads = 1;
        // Pieces under way or waiting for their turn to go out, per thread.
        std::size_t queued = 2;
        // Whether Counts is wanted (the pairs are counted as they go).
        bool counts = true;
    };

    // `cascade` must take the list (Applies) and outlive this; `pairLines` are the whole list's lines, for
    // the RewriteStream of long lines. The cascade holds the last of them; the lines before (the head) go
    // through a RewriteStream per thread first. Without a cascade, `pairLines` must run line by line
    // (LineCascade::AppliesTo) and each piece goes through a RewriteStream of them.
    LinePieceRewrite(std::shared_ptr<const LineCascade> cascade, std::vector<std::string> pairLines,
                     TextEncoding encoding, Settings settings);
    LinePieceRewrite(const LinePieceRewrite&) = delete;
    LinePieceRewrite& operator=(const LinePieceRewrite&) = delete;
    // Stops the threads, also in the middle of a text.
    ~LinePieceRewrite();

    // Feeds the next bytes of the text; rewritten pieces that are done go to the sink, in order.
    void Write(std::string_view bytes, const Sink& sink);
    // Ends the text: every piece still under way goes to the sink.
    void Finish(const Sink& sink);
    // Makes it ready for another text (also after an exception left Write or Finish).
    void Reset();
    // The replacements of each pair, in pair order, once the text has ended.
    std::vector<std::size_t> Counts() const;

private:
    struct Job {
        std::string in, out;
        std::exception_ptr failure;
        bool taken = false, done = false;
    };
    void Cut(bool final, const Sink& sink);
    void Submit(std::size_t end, bool last, const Sink& sink);
    void EmitFront(const Sink& sink);
    void Drain(const Sink& sink);
    void Emit(std::string_view bytes, const Sink& sink);
    void LongLine(std::string_view bytes, bool ends, const Sink& sink);
    void Work(std::size_t self);
    void RewritePiece(std::size_t self, std::string_view in, std::string& out);
    void StopThreads() noexcept;

    std::shared_ptr<const LineCascade> FCascade;
    std::vector<std::string> FLines;
    std::size_t FHead = 0;  // with a cascade, the lines before its own
    TextEncoding FEncoding;
    Settings FSettings;

    std::string FHeld;                     // input not yet cut into a piece; it begins a line
    std::size_t FScanned = 0;              // FHeld holds no line feed before this (past the piece)
    bool FInLongLine = false;              // the text is in the middle of a long line, in FStream
    std::optional<RewriteStream> FStream;  // for long lines, made when the first comes
    std::vector<std::size_t> FStreamCounts;

    // Shared with the threads, under FMutex.
    std::mutex FMutex;
    std::condition_variable FWorkerWakes, FCallerWakes;
    std::deque<std::unique_ptr<Job>> FJobs;    // in the order of the text
    std::vector<std::unique_ptr<Job>> FSpare;  // emptied, kept for their room
    bool FStopping = false;
    // Per thread (the caller's is the last): the stream's counts by line, and the cascade's by its pairs.
    std::vector<std::vector<PairOutcome>> FCounts, FCascadeCounts;
    // Without a cascade, or for the head: the RewriteStream of each thread (the caller's is the last),
    // made with its first piece, and the head's result; each is used by its own thread only.
    std::vector<std::optional<RewriteStream>> FPieceStreams;
    std::vector<std::string> FHeadOut;
    std::vector<std::thread> FThreads;
};

}  // namespace kotobane
