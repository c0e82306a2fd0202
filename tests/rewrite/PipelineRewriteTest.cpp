// The rewrite on two threads against one RewriteStream over the whole list: the same bytes and the
// same counts for random texts and lists, cut anywhere, fed in random pieces, through queues small
// enough that both threads wait on each other; and faults on either side reach the caller without
// leaving a thread behind.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rewrite/PipelineRewrite.h"
#include "rewrite/StreamRewrite.h"

using namespace kotobane;

// Allocation fails on every thread but the test's own while armed: a fault on the first part's thread.
namespace {
std::atomic<bool> gFailOtherThreads{false};
std::thread::id gTestThread;
}  // namespace

// GCC takes the free() of these for a mismatch with the operator new it cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (gFailOtherThreads.load(std::memory_order_relaxed) && std::this_thread::get_id() != gTestThread)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Bytes where the engine's care matters: lead and trail bytes, letters in both cases, separators.
const char* const kBits[] = {
    "a",        "A",        "b",        "t",        "T",    "{$",       "}",        "=",        "\r\n",
    " ",        "\x82",     "\x83",     "\x81",     "\xE0", "\x82\x81", "\x82\x60", "\x83\xBF", "\x83\x9F",
    "\x87\x54", "\xFA\x40", "\x95\x5C", "\x83\x41", "\xB1", "<p>",      "title",    "TITLE"};

class Dice {
public:
    explicit Dice(unsigned seed) : FEngine(seed) {}
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(FEngine); }

    std::string Text(std::size_t bits) {
        std::string s;
        for (std::size_t i = 0; i < bits; ++i) s += kBits[Below(std::size(kBits))];
        return s;
    }
    // Lines whose targets are mostly stretches of the text (some of them made by earlier pairs'
    // replacements), now and then an empty target or a line without "=".
    std::vector<std::string> Lines(const std::string& text, std::size_t n) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string target =
                Below(4) ? text.substr(Below(text.size()), 1 + Below(5)) : Text(1 + Below(2));
            std::erase(target, '=');
            if (Below(12) == 0) target.clear();
            if (Below(15) == 0)
                lines.push_back(target);
            else
                lines.push_back(target + "=" + Text(Below(4)));
        }
        return lines;
    }

private:
    std::mt19937 FEngine;
};

struct Result {
    std::string bytes;
    std::vector<std::size_t> counts;
};

Result Plain(const std::string& text, const std::vector<std::string>& lines) {
    RewriteStream stream = RewriteStream::FromLines(lines);
    Result r;
    const RewriteStream::Sink sink = [&](std::string_view piece) { r.bytes.append(piece); };
    stream.Write(text, sink);
    stream.Finish(sink);
    r.counts = stream.Counts();
    return r;
}

Result Piped(const std::string& text, const std::vector<std::string>& lines, const PipelineOptions& options,
             Dice& dice, bool* twoThreads = nullptr) {
    PipelineRewrite pipeline(lines, options);
    Result r;
    const PipelineRewrite::Sink sink = [&](std::string_view piece) { r.bytes.append(piece); };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(text.size() - at, 1 + dice.Below(dice.Below(3) ? 40 : 5000));
        pipeline.Write(std::string_view(text).substr(at, n), sink);
        at += n;
    }
    pipeline.Finish(sink);
    r.counts = pipeline.Counts();
    if (twoThreads) *twoThreads = pipeline.TwoThreads();
    return r;
}

TEST(PipelineRewrite, EveryCutGivesTheBytesAndCountsOfOneStream) {
    Dice dice(1);
    for (int round = 0; round < 60; ++round) {
        const std::string text = dice.Text(1 + dice.Below(round < 30 ? 300 : 20000));
        const std::vector<std::string> lines = dice.Lines(text, 2 + dice.Below(round % 3 == 0 ? 150 : 12));
        const Result plain = Plain(text, lines);
        for (std::size_t cut = 1; cut < lines.size(); cut += 1 + lines.size() / 8) {
            PipelineOptions options;
            options.cut = cut;
            options.sampleBytes = dice.Below(3) ? dice.Below(300) : 1 << 20;
            // Pieces of a few bytes through the smallest queues make the threads take turns at every
            // piece: short texts only, so that the test stays quick on a busy machine.
            const bool small = text.size() < 2000;
            options.queueBytes = 1 + dice.Below(dice.Below(2) ? 64 : 100000);
            options.pieceBytes = small ? 1 + dice.Below(dice.Below(2) ? 16 : 3000) : 2000 + dice.Below(70000);
            bool twoThreads = false;
            const Result piped = Piped(text, lines, options, dice, &twoThreads);
            ASSERT_EQ(piped.bytes, plain.bytes) << "round " << round << ", cut " << cut;
            ASSERT_EQ(piped.counts, plain.counts) << "round " << round << ", cut " << cut;
            if (options.sampleBytes < text.size()) {
                EXPECT_TRUE(twoThreads) << "round " << round;
            }
        }
    }
}

TEST(PipelineRewrite, AChosenCutGivesTheBytesAndCountsOfOneStream) {
    Dice dice(2);
    for (int round = 0; round < 24; ++round) {
        const std::string text = dice.Text(1000 + dice.Below(40000));
        const std::vector<std::string> lines = dice.Lines(text, 1 + dice.Below(round % 2 ? 300 : 20));
        const Result plain = Plain(text, lines);
        PipelineOptions options;
        options.sampleBytes = dice.Below(text.size() + 100);
        options.queueBytes = 1 + dice.Below(20000);
        bool twoThreads = false;
        const Result piped = Piped(text, lines, options, dice, &twoThreads);
        ASSERT_EQ(piped.bytes, plain.bytes) << "round " << round;
        ASSERT_EQ(piped.counts, plain.counts) << "round " << round;
    }
}

TEST(PipelineRewrite, ATextEndingWithinTheSampleRunsOnOneThread) {
    Dice dice(3);
    const std::string text = dice.Text(500);
    const std::vector<std::string> lines = dice.Lines(text, 20);
    PipelineRewrite pipeline(lines, PipelineOptions{});
    std::string out;
    const PipelineRewrite::Sink sink = [&](std::string_view piece) { out.append(piece); };
    EXPECT_EQ(pipeline.Counts(), std::vector<std::size_t>(lines.size(), 0));
    pipeline.Write(text, sink);
    pipeline.Finish(sink);
    EXPECT_FALSE(pipeline.TwoThreads());
    const Result plain = Plain(text, lines);
    EXPECT_EQ(out, plain.bytes);
    EXPECT_EQ(pipeline.Counts(), plain.counts);
}

// Options under which both threads soon wait for each other: tiny queues and pieces.
PipelineOptions Tight(std::size_t cut) {
    PipelineOptions options;
    options.cut = cut;
    options.sampleBytes = 0;
    options.queueBytes = 1;
    options.pieceBytes = 7;
    return options;
}

struct SinkFault : std::runtime_error {
    SinkFault() : std::runtime_error("the sink gave up") {}
};

TEST(PipelineRewrite, ASinkThatThrowsStopsBothThreadsAndSpendsTheStream) {
    Dice dice(4);
    const std::string text = dice.Text(30000);
    const std::vector<std::string> lines = {"a=bb", "T=x", "{$=<", "}=>"};
    for (const std::size_t failAt : {0u, 1u, 5u, 40u, 100000u}) {
        PipelineRewrite pipeline(lines, Tight(2));
        std::size_t calls = 0;
        const PipelineRewrite::Sink sink = [&](std::string_view) {
            if (calls++ == failAt) throw SinkFault();
        };
        bool thrown = false;
        try {
            for (std::size_t at = 0; at < text.size(); at += 100)
                pipeline.Write(std::string_view(text).substr(at, 100), sink);
            pipeline.Finish(sink);
        } catch (const SinkFault&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, failAt < calls) << failAt;
        if (!thrown) continue;
        EXPECT_THROW(pipeline.Write("a", sink), SinkFault);
        EXPECT_THROW(pipeline.Finish(sink), SinkFault);
        EXPECT_THROW((void)pipeline.Counts(), std::logic_error);
    }
}

TEST(PipelineRewrite, ATextThatEndsWithoutFinishLeavesNoThreadWaiting) {
    Dice dice(5);
    const std::string text = dice.Text(20000);
    for (const std::size_t written : {0u, 1u, 1000u, 50000u}) {
        PipelineRewrite pipeline({"a=aaaa", "b=", "t=T"}, Tight(1));
        const PipelineRewrite::Sink sink = [](std::string_view) {};
        pipeline.Write(std::string_view(text).substr(0, std::min<std::size_t>(written, text.size())), sink);
        if (written) {
            EXPECT_TRUE(pipeline.TwoThreads());
            EXPECT_THROW((void)pipeline.Counts(), std::logic_error);
        }
    }  // each pipeline is destroyed with its first part waiting for bytes or for room
}

TEST(PipelineRewrite, AFaultOnTheFirstPartsThreadReachesTheCaller) {
    gTestThread = std::this_thread::get_id();
    Dice dice(6);
    const std::string text = dice.Text(20000);
    PipelineRewrite pipeline({"a=aaaa", "b=", "t=T"}, Tight(2));
    const PipelineRewrite::Sink sink = [](std::string_view) {};
    pipeline.Write(std::string_view(text).substr(0, 100), sink);
    gFailOtherThreads = true;
    bool thrown = false;
    try {
        pipeline.Write(std::string_view(text).substr(100), sink);
        pipeline.Finish(sink);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    gFailOtherThreads = false;
    EXPECT_TRUE(thrown);
    EXPECT_THROW(pipeline.Finish(sink), std::bad_alloc);
}

TEST(PipelineRewrite, NoBytesAfterTheEnd) {
    PipelineRewrite pipeline({"a=b", "b=c"}, Tight(1));
    std::string out;
    const PipelineRewrite::Sink sink = [&](std::string_view piece) { out.append(piece); };
    pipeline.Write("xaby", sink);
    pipeline.Finish(sink);
    EXPECT_EQ(out, "xccy");
    EXPECT_EQ(pipeline.Counts(), (std::vector<std::size_t>{1, 2}));
    EXPECT_THROW(pipeline.Write("a", sink), std::logic_error);
    EXPECT_THROW(pipeline.Finish(sink), std::logic_error);
}

}  // namespace
