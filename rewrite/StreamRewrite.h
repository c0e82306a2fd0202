#pragma once

// The rewrite pass as a stream: a cascade of one stage per pair, each stage reading the output of the
// stage before it in pieces of a few ten kilobytes, so that the whole pair list is applied while the
// bytes are still in the processor's cache, and memory stays the same whatever the length of the text.
// The result is byte for byte that of applying ReplaceAllIgnoringCase pair after pair to the whole text.
// rewrite/README.md tells what each stage holds back and why.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/Rewrite.h"

namespace kotobane {

class RewriteStage;
class PairPresence;
class Utf8Rewriter;

class RewriteStream {
public:
    // Receives the rewritten bytes in order, in pieces.
    using Sink = std::function<void(std::string_view)>;

    static constexpr std::size_t kDefaultChunk = 16 * 1024;
    // Runs of at least this many pairs that cannot interact are searched in one pass; the pairs of a
    // shorter run each have a stage of their own, whose search of one target is quicker where the
    // target is rare or absent.
    static constexpr std::size_t kPartsTogether = 8;
    // Sets that number for the streams made from then on (tests: 2 takes every run in one pass); 0
    // puts it back.
    static void PartsTogether(std::size_t pairs);

    // A cascade of the pairs in order; `chunk` is the size of the pieces handed from stage to stage
    // (the default grows with the number of pairs, up to 256 KB).
    explicit RewriteStream(const std::vector<ReplacePair>& pairs, std::size_t chunk = kDefaultChunk,
                           TextEncoding encoding = TextEncoding::Cp932);
    // The same for the lines of a pair list, each split at its first "=".
    static RewriteStream FromLines(const std::vector<std::string>& pairLines,
                                   std::size_t chunk = kDefaultChunk,
                                   TextEncoding encoding = TextEncoding::Cp932);

    RewriteStream(RewriteStream&&) noexcept;
    RewriteStream& operator=(RewriteStream&&) noexcept;
    ~RewriteStream();

    // Feeds the next bytes of the text; rewritten bytes that are settled go to the sink.
    void Write(std::string_view bytes, const Sink& sink);
    // Ends the text: everything still held goes to the sink. The stream takes no more bytes after it.
    void Finish(const Sink& sink);

    // Makes the stream ready for another text, as if it were new: the counts go back to zero. What was
    // worked out for the pair list (the folded targets, where each target is searched from, the
    // filter's keys) is kept, so that a run over many small files sets the list up once; it was chosen
    // from the first text's bytes and serves any text, only perhaps a little slower.
    void Reset();

    // The number of replacements each pair has made so far, in pair order.
    std::vector<std::size_t> Counts() const;

    // The whole text rewritten at once, appended to `out`; the text is read in place, not copied.
    // `counts`, when given, receives the number of replacements of each pair.
    static void RewriteAll(std::string_view text, const std::vector<ReplacePair>& pairs, std::string& out,
                           std::vector<std::size_t>* counts = nullptr, std::size_t chunk = kDefaultChunk,
                           TextEncoding encoding = TextEncoding::Cp932);

    // A whole text rewritten at once by this stream's list, appended to `out`, as RewriteAll does it but
    // with what was worked out for the list kept: the stream is Reset first, and Counts() then gives the
    // text's replacements. The text is read in place; a list of one stage settles straight into `out`.
    void RewriteWhole(std::string_view text, std::string& out);

private:
    struct View {  // a piece of bytes handed down the cascade, and which work buffer holds it
        const char* data = nullptr;
        std::size_t size = 0;
        int buf = -1;
    };
    // `pairsKnown`: the presence table already holds every byte pair of `bytes`.
    void Run(std::size_t from, View bytes, const Sink* sink, std::string* direct, bool pairsKnown = false);
    void PrepareFilter(const char* sample, std::size_t size);
    void AddStages(const std::vector<ReplacePair>& pairs);
    static std::size_t ChunkFor(std::size_t stages);
    void JudgeFilter();
    void Emit(const View& bytes, const Sink* sink, std::string* direct);

    std::vector<std::unique_ptr<RewriteStage>> FStages;  // stages with a non-empty target
    std::vector<std::size_t> FStageOfPair;               // pair -> stage, or npos for an empty target
    std::vector<std::size_t> FPartOfPair;                // pair -> its place in a stage of several pairs
    std::size_t FPairs = 0;
    std::size_t FChunk;
    std::string FWork[2];  // the stages' input and output, in turn
    std::string FOut;      // output of the last stage not yet handed to the sink
    bool FFinal = false;   // the text has ended
    bool FFinished = false;
    // The byte pairs that the piece moving down the cascade may hold: a stage whose target cannot
    // occur in its input hands it on without searching it.
    std::unique_ptr<PairPresence> FPresence;
    bool FFilterReady = false;
    bool FFilterWanted = false;  // long lists only
    bool FFilterOn = false;      // for the piece under way
    std::size_t FTrialPieces = 0, FTrialSkips = 0, FRestPieces = 0;
    std::vector<std::size_t> FSpots;      // where the last stage put its replacements in its output
    std::unique_ptr<Utf8Rewriter> FUtf8;  // set for a UTF-8 text, which takes none of the above
};

}  // namespace kotobane
