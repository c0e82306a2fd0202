#include "rewrite/PipelineRewrite.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "rewrite/Rewrite.h"

namespace kotobane {

namespace {

// Thrown on the first part's thread, out of its sink, when the caller gives up.
struct Stopped {};

// Groups the sample is cut into when the cut is chosen, and how many times the group holding the
// middle is cut again.
constexpr std::size_t kGroups = 8;
constexpr int kLevels = 4;
// The pairs must take at least this many times a copy of the sample to be worth a second thread: the
// bytes cross between the threads twice.
constexpr double kLeastWork = 8;
// One pair taking more than this share of the time leaves little for the other thread to take over.
constexpr double kMostForOnePair = 0.8;
// The caller's own work between its calls, reading the input, is taken twice: writing the output
// costs about as much again.
constexpr double kOwnWorkFactor = 2;
// Emptied pieces kept for their room, in each direction.
constexpr std::size_t kSpares = 4;

// Processor time of the calling thread, so that the time others take on a busy machine does not
// count; elsewhere the wall clock.
double ThreadSeconds() {
#if defined(__linux__)
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsStage(const std::string& line) {
    return PairTargetLength(line) > 0;
}

std::vector<std::string> LinesOf(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    return {lines.begin() + static_cast<std::ptrdiff_t>(from),
            lines.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The lines from `from` to `to` cut into at most `groups` runs with as many stages each: the line index
// where each run begins, and `to` at the end.
std::vector<std::size_t> GroupBounds(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                                     std::size_t groups) {
    std::vector<std::size_t> starts;  // line of each stage
    for (std::size_t i = from; i < to; ++i)
        if (IsStage(lines[i])) starts.push_back(i);
    groups = std::min(groups, starts.size());
    std::vector<std::size_t> bounds{from};
    for (std::size_t g = 1; g < groups; ++g) bounds.push_back(starts[g * starts.size() / groups]);
    bounds.push_back(to);
    return bounds;
}

// Rewrites `input` by the lines from `from` to `to` into `output`; returns the seconds it took per byte.
// The first eighth is left out of the time: a stream sets itself up on the first bytes it sees, once
// per text, which a long text does not feel.
double TimeGroup(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                 std::string_view input, std::string& output) {
    RewriteStream stream = RewriteStream::FromLines(LinesOf(lines, from, to));
    output.clear();
    const RewriteStream::Sink sink = [&](std::string_view piece) { output.append(piece); };
    const std::size_t untimed = input.size() / 8;
    stream.Write(input.substr(0, untimed), sink);
    const double start = ThreadSeconds();
    stream.Write(input.substr(untimed), sink);
    stream.Finish(sink);
    return (ThreadSeconds() - start) / static_cast<double>(std::max<std::size_t>(input.size() - untimed, 1));
}

double CopySeconds(const std::string& sample) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const double start = ThreadSeconds();
        std::string copy(sample);
        const double took = ThreadSeconds() - start;
        if (i == 0 || took < best) best = took;
    }
    return best;
}

}  // namespace

PipelineRewrite::PipelineRewrite(const std::vector<std::string>& pairLines, PipelineOptions options)
    : FLines(pairLines), FOptions(options) {
    FOptions.pieceBytes = std::max<std::size_t>(FOptions.pieceBytes, 1);
}

PipelineRewrite::~PipelineRewrite() {
    Stop();
}

// Where half the time of the pairs over the sample is reached, or nothing when a second thread would
// not gain.
std::optional<std::size_t> PipelineRewrite::ChooseCut() const {
    const std::size_t n = FLines.size();
    std::size_t from = 0, to = n;
    std::string input = FSample;
    double need = 0;   // seconds of the group from `from` to `to` that go to the first part
    double share = 1;  // the group's share of the whole list's time
    for (int level = 0; level < kLevels; ++level) {
        const std::vector<std::size_t> bounds = GroupBounds(FLines, from, to, kGroups);
        const std::size_t groups = bounds.size() - 1;
        if (groups < 2) break;
        std::vector<std::string> inputs(groups);
        std::vector<double> cost(groups);
        double total = 0;
        std::string output;
        for (std::size_t g = 0; g < groups; ++g) {
            inputs[g] = g == 0 ? std::move(input) : std::move(output);
            cost[g] = std::max(TimeGroup(FLines, bounds[g], bounds[g + 1], inputs[g], output), 0.0) *
                      static_cast<double>(FSample.size());
            total += cost[g];
        }
        if (level == 0) {
            if (total < kLeastWork * CopySeconds(FSample)) return std::nullopt;
            // The caller's thread also reads the input and writes the output: the first part takes
            // that much more of the pairs' time.
            need = std::clamp((total + kOwnWorkFactor * FOwnWork) / 2, 0.0, total);
        } else {
            need *= total;  // `need` was the share of the group's time
        }
        std::size_t g = 0;
        double before = 0;
        while (g + 1 < groups && before + cost[g] < need) before += cost[g++];
        from = bounds[g];
        to = bounds[g + 1];
        input = std::move(inputs[g]);
        share *= total > 0 ? cost[g] / total : 1.0 / static_cast<double>(groups);
        need = cost[g] > 0 ? std::clamp((need - before) / cost[g], 0.0, 1.0) : 0.5;
    }
    // Within the last group, by its number of stages.
    std::vector<std::size_t> stages;
    for (std::size_t i = from; i < to; ++i)
        if (IsStage(FLines[i])) stages.push_back(i);
    if (stages.size() == 1 && share > kMostForOnePair) return std::nullopt;
    const auto take = static_cast<std::size_t>(need * static_cast<double>(stages.size()) + 0.5);
    std::size_t cut = take == 0 ? from : take >= stages.size() ? to : stages[take];
    cut = std::clamp<std::size_t>(cut, 1, n - 1);
    return cut;
}

void PipelineRewrite::Start(const Sink& sink) {
    FStarted = true;
    const std::size_t n = FLines.size();
    std::optional<std::size_t> cut;
    if (FOptions.cut != PipelineOptions::kChooseCut) {
        if (FOptions.cut >= 1 && FOptions.cut < n) cut = FOptions.cut;
    } else if (n >= 2) {
        cut = ChooseCut();
    }
    std::string sample;
    sample.swap(FSample);
    if (!cut) {
        FSingle.emplace(RewriteStream::FromLines(FLines));
        FSingle->Write(sample, sink);
        return;
    }
    FCut = *cut;
    FFirst = std::make_unique<RewriteStream>(RewriteStream::FromLines(LinesOf(FLines, 0, FCut)));
    FSecond = std::make_unique<RewriteStream>(RewriteStream::FromLines(LinesOf(FLines, FCut, n)));
    FWorker = std::thread([this] { Work(); });
    Write(sample, sink);
}

void PipelineRewrite::Write(std::string_view bytes, const Sink& sink) {
    if (FFailure) std::rethrow_exception(FFailure);
    if (FFinished) throw std::logic_error("PipelineRewrite: bytes after the end of the text");
    try {
        if (!FStarted) {
            const double now = ThreadSeconds();
            if (FLastReturn >= 0) FOwnWork += now - FLastReturn;
            FSample.append(bytes);
            if (FSample.size() >= FOptions.sampleBytes)
                Start(sink);
            else
                FLastReturn = ThreadSeconds();
            return;
        }
        if (FSingle) {
            FSingle->Write(bytes, sink);
            return;
        }
        while (!bytes.empty()) {
            const std::size_t take = std::min(bytes.size(), FOptions.pieceBytes - FPending.size());
            FPending.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (FPending.size() >= FOptions.pieceBytes) SendPending(sink);
        }
    } catch (...) {
        Fail();
        throw;
    }
}

void PipelineRewrite::Finish(const Sink& sink) {
    if (FFailure) std::rethrow_exception(FFailure);
    if (FFinished) throw std::logic_error("PipelineRewrite: the text has already ended");
    try {
        if (!FStarted) {  // the text ended within the sample: one thread is enough
            FStarted = true;
            FSingle.emplace(RewriteStream::FromLines(FLines));
            FSingle->Write(FSample, sink);
            FSample = std::string();
        }
        if (FSingle) {
            FSingle->Finish(sink);
            FFinished = true;
            return;
        }
        if (!FPending.empty()) SendPending(sink);
        std::unique_lock lock(FMutex);
        FInEnded = true;
        FWorkerWakes.notify_one();
        for (;;) {
            if (!FMiddle.empty()) {
                TakeMiddle(lock, sink);
                continue;
            }
            if (FWorkerFailure) std::rethrow_exception(FWorkerFailure);
            if (FWorkerDone) break;
            FCallerWakes.wait(lock);
        }
        lock.unlock();
        FWorker.join();
        FSecond->Finish(sink);
        FFinished = true;
    } catch (...) {
        Fail();
        throw;
    }
}

std::vector<std::size_t> PipelineRewrite::Counts() const {
    if (FSingle) return FSingle->Counts();
    if (!FFirst) return std::vector<std::size_t>(FLines.size(), 0);
    if (!FFinished) throw std::logic_error("PipelineRewrite: counts asked for before the end of the text");
    std::vector<std::size_t> counts = FFirst->Counts();
    const std::vector<std::size_t> second = FSecond->Counts();
    counts.insert(counts.end(), second.begin(), second.end());
    return counts;
}

void PipelineRewrite::SendPending(const Sink& sink) {
    std::string piece;
    {
        std::lock_guard lock(FMutex);
        if (!FSpareIn.empty()) {
            piece = std::move(FSpareIn.back());
            FSpareIn.pop_back();
        }
    }
    piece.clear();
    piece.swap(FPending);
    Push(std::move(piece), sink);
}

// Hands a piece to the first part's thread, waiting while its queue is full, and meanwhile and
// afterwards takes the first part's output down the second part.
void PipelineRewrite::Push(std::string&& piece, const Sink& sink) {
    std::unique_lock lock(FMutex);
    while (FInBytes >= FOptions.queueBytes && !FIn.empty() && !FWorkerFailure && !FWorkerDone) {
        if (!FMiddle.empty())
            TakeMiddle(lock, sink);
        else
            FCallerWakes.wait(lock);
    }
    if (FWorkerFailure) std::rethrow_exception(FWorkerFailure);
    FInBytes += piece.size();
    FIn.push_back(std::move(piece));
    FWorkerWakes.notify_one();
    while (!FMiddle.empty()) TakeMiddle(lock, sink);
}

// Takes the first piece of the first part's output down the second part, outside the lock.
void PipelineRewrite::TakeMiddle(std::unique_lock<std::mutex>& lock, const Sink& sink) {
    std::string piece = std::move(FMiddle.front());
    FMiddle.pop_front();
    FMiddleBytes -= piece.size();
    FWorkerWakes.notify_one();
    lock.unlock();
    FSecond->Write(piece, sink);
    lock.lock();
    if (FSpareMiddle.size() < kSpares) FSpareMiddle.push_back(std::move(piece));
}

void PipelineRewrite::Work() {
    // The first part's output, gathered into pieces as large as the input's, so that the threads wake
    // each other less often.
    std::string gathered;
    const auto handOn = [&] {
        std::unique_lock lock(FMutex);
        FWorkerWakes.wait(lock,
                          [&] { return FStopping || FMiddle.empty() || FMiddleBytes < FOptions.queueBytes; });
        if (FStopping) throw Stopped{};
        FMiddleBytes += gathered.size();
        FMiddle.push_back(std::move(gathered));
        FCallerWakes.notify_one();
        gathered = std::string();
        if (!FSpareMiddle.empty()) {
            gathered = std::move(FSpareMiddle.back());
            FSpareMiddle.pop_back();
        }
        gathered.clear();
    };
    const Sink toMiddle = [&](std::string_view bytes) {
        gathered.append(bytes);
        if (gathered.size() >= FOptions.pieceBytes) handOn();
    };
    try {
        for (;;) {
            std::string piece;
            bool end = false;
            {
                std::unique_lock lock(FMutex);
                if (FIn.empty() && !FInEnded && !FStopping && !gathered.empty()) {
                    lock.unlock();  // nothing to do but wait: hand on what is gathered first
                    handOn();
                    continue;
                }
                FWorkerWakes.wait(lock, [&] { return FStopping || !FIn.empty() || FInEnded; });
                if (FStopping) throw Stopped{};
                if (FIn.empty()) {
                    end = true;
                } else {
                    piece = std::move(FIn.front());
                    FIn.pop_front();
                    FInBytes -= piece.size();
                    FCallerWakes.notify_one();
                }
            }
            if (end) {
                FFirst->Finish(toMiddle);
                if (!gathered.empty()) handOn();
                break;
            }
            FFirst->Write(piece, toMiddle);
            std::lock_guard lock(FMutex);
            if (FSpareIn.size() < kSpares) FSpareIn.push_back(std::move(piece));
        }
    } catch (const Stopped&) {
    } catch (...) {
        std::lock_guard lock(FMutex);
        FWorkerFailure = std::current_exception();
    }
    std::lock_guard lock(FMutex);
    FWorkerDone = true;
    FCallerWakes.notify_one();
}

void PipelineRewrite::Stop() noexcept {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWorkerWakes.notify_all();
    if (FWorker.joinable()) FWorker.join();
}

void PipelineRewrite::Fail() {
    FFailure = std::current_exception();
    Stop();
}

}  // namespace kotobane
