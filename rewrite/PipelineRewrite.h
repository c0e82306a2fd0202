#pragma once

// The rewrite of one long text on two threads. The pair list is cut into two consecutive parts, each
// a RewriteStream: the first part runs on a thread of its own, the second on the caller's thread,
// joined by a bounded queue of pieces. Applying the first pairs and then the others is applying the
// whole list, so the bytes and the counts are those of one RewriteStream over the whole list.
//
// Where the list is cut is chosen from the first bytes of the text (`sampleBytes`): the sample is
// rewritten by groups of the pairs, each timed on the thread's processor time, and the group where
// half the time is reached is timed again in smaller groups. The caller's own work between its calls
// while the sample comes in (reading the input) is counted twice (writing the output is about as
// much) on the caller's side, so that the first part takes more of the pairs. When the sample shows no gain
// (one pair takes nearly all the time, or the pairs cost little beside copying the bytes), or the text ends
// within the sample, the whole list runs as one RewriteStream on the caller's thread.
//
// The sink is called only on the caller's thread, from within Write and Finish. An exception from
// the sink or from either part stops the other thread and leaves Write or Finish; the stream is then
// spent and every later call throws the same exception again.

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

#include "rewrite/StreamRewrite.h"

namespace kotobane {

struct PipelineOptions {
    static constexpr std::size_t kChooseCut = static_cast<std::size_t>(-1);
    // Pairs (lines) of the first part, from 1 to the number of lines less one; kChooseCut: chosen
    // from the sample.
    std::size_t cut = kChooseCut;
    // Bytes gathered before the cut is chosen and the second thread starts.
    std::size_t sampleBytes = 512 * 1024;
    // Bytes the queues hold at most in each direction (a single larger piece still passes).
    std::size_t queueBytes = 1 << 20;
    // Pieces handed to the first part's thread.
    std::size_t pieceBytes = 64 * 1024;
};

class PipelineRewrite {
public:
    using Sink = RewriteStream::Sink;

    explicit PipelineRewrite(const std::vector<std::string>& pairLines, PipelineOptions options = {});
    PipelineRewrite(const PipelineRewrite&) = delete;
    PipelineRewrite& operator=(const PipelineRewrite&) = delete;
    // Stops the second thread, also in the middle of a text.
    ~PipelineRewrite();

    // Feeds the next bytes of the text; rewritten bytes that are settled go to the sink.
    void Write(std::string_view bytes, const Sink& sink);
    // Ends the text: everything still held goes to the sink. The stream takes no more bytes after it.
    void Finish(const Sink& sink);

    // The number of replacements of each pair, in pair order, once the text has ended (zeros before
    // any byte was written). Throws std::logic_error while the two threads are at work.
    std::vector<std::size_t> Counts() const;

    // Whether the text runs on two threads (known once the sample is complete or the text has ended),
    // and the number of pairs of the first part.
    bool TwoThreads() const noexcept { return FFirst != nullptr; }
    std::size_t Cut() const noexcept { return FCut; }

private:
    void Start(const Sink& sink);
    std::optional<std::size_t> ChooseCut() const;
    void Push(std::string&& piece, const Sink& sink);
    void SendPending(const Sink& sink);
    void TakeMiddle(std::unique_lock<std::mutex>& lock, const Sink& sink);
    void Work();
    void Stop() noexcept;
    void Fail();

    std::vector<std::string> FLines;
    PipelineOptions FOptions;
    std::size_t FCut = 0;
    std::string FSample;  // the text's first bytes, until the mode is chosen
    // The caller's processor time between its calls while the sample is gathered (reading the input).
    double FOwnWork = 0, FLastReturn = -1;
    std::string FPending;  // bytes not yet handed to the first part's thread
    bool FStarted = false, FFinished = false;
    std::exception_ptr FFailure;  // what spent the stream

    std::optional<RewriteStream> FSingle;  // the whole list, when one thread does it all
    std::unique_ptr<RewriteStream> FFirst, FSecond;

    // Shared with the first part's thread, under FMutex.
    std::mutex FMutex;
    std::condition_variable FWorkerWakes, FCallerWakes;
    std::deque<std::string> FIn, FMiddle;             // pieces to the first part; its output
    std::vector<std::string> FSpareIn, FSpareMiddle;  // emptied pieces, kept for their room
    std::size_t FInBytes = 0, FMiddleBytes = 0;
    bool FInEnded = false;     // the caller has handed over the last bytes
    bool FWorkerDone = false;  // the first part has finished (or failed)
    bool FStopping = false;    // the caller gives up: the thread ends as soon as it can
    std::exception_ptr FWorkerFailure;
    std::thread FWorker;
};

}  // namespace kotobane
