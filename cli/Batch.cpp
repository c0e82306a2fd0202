#include "cli/Batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "cli/Diff.h"
#include "cli/LinePieceRewrite.h"
#include "cli/Report.h"
#include "cli/Shared.h"
#include "rewrite/PairEncoding.h"
#include "rewrite/Rewrite.h"
#include "rewrite/StreamRewrite.h"
#include "textutil/FileIo.h"
#include "textutil/SystemText.h"

namespace kotobane {

namespace {

using State = FileOutcome::State;

constexpr std::size_t kReadPiece = 256 * 1024;
// A file is judged binary by a zero byte in its first block.
constexpr std::size_t kBinaryProbe = 8 * 1024;
// Output held in memory before it goes to its temporary file; a file whose result stays the same is
// then never written.
constexpr std::size_t kHold = 4 * 1024 * 1024;
// Files written before they are flushed and put in place together, per thread: a flush of the file
// system costs about as much as writing a few hundred small files. Each file waiting holds a
// descriptor of its folder, so a group stays well within the process's limit.
constexpr std::size_t kGroupFiles = 1024;
constexpr std::uint64_t kGroupBytes = 128 * 1024 * 1024;

std::string Reason(int code) {
    return std::strerror(code);
}

// The reason an output cannot be opened, naming the folder when no file can be made in it.
std::string OpenFailure(const AtomicFile& output, const std::string& reason) {
    if (output.FailedFolder().empty()) return reason;
    return reason + " (no file can be made in the folder '" + output.FailedFolder() + "')";
}

void Fail(FileOutcome& o, const std::string& what, const std::string& path, const std::string& reason) {
    o.state = State::Failed;
    o.output.reset();
    o.failure = "cannot " + what + " '" + path + "': " + reason;
}

bool ShowDiffForTerminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

// The encoding a file's bytes say it is in (DetectEncoding), read until that is known; nothing for a
// file that cannot be read or is binary (its reading fails or passes it over later).
// Only a regular file is read here: a named pipe or a device would block or lose its bytes (the
// rewrite refuses them). With `keepTime` its access time is put back, for the rewrite to keep.
std::optional<TextEncoding> FileEncoding(const std::string& path, bool keepTime) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        bool keepTime;
        struct stat st;
        ~FdCloser() {
#ifndef _WIN32
            if (keepTime) {
                const struct timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
                ::futimens(fd, times);
            }
#endif
            ::close(fd);
        }
    } closer{fd, keepTime, st};
    EncodingSniffer sniffer;
    std::string buffer(kReadPiece, '\0');
    bool first = true;
    while (!sniffer.Decided()) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
        if (first && std::memchr(piece.data(), 0, std::min(piece.size(), kBinaryProbe))) return std::nullopt;
        first = false;
        sniffer.Feed(piece);
    }
    return sniffer.Finish().Encoding;
}

// Reads, rewrites and judges one file; a file that changes is written to its temporary file, which
// is left closed and not yet in place (`output`). `Stream` is a RewriteStream or a LinePieceRewrite.
template <class Stream>
void RewriteOneFile(const std::string& path, Stream& stream, const std::vector<std::string>& pairLines,
                    const BatchOptions& options, bool syncEach, bool terminalDiff, FileOutcome& o) {
    o.original = path;
    BomPassage bom(o.encoding);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return Fail(o, "rewrite in place", path, "not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(o, "read input", path, Reason(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return Fail(o, "read input", path, Reason(errno));
    if (S_ISDIR(st.st_mode)) return Fail(o, "read input", path, Reason(EISDIR));
    o.bytes = static_cast<std::uint64_t>(st.st_size);
#ifdef _WIN32
    o.mtimeSec = o.atimeSec = static_cast<long long>(st.st_mtime);
#else
    o.atimeSec = st.st_atim.tv_sec, o.atimeNsec = st.st_atim.tv_nsec;
    o.mtimeSec = st.st_mtim.tv_sec, o.mtimeNsec = st.st_mtim.tv_nsec;
#endif

    const bool holdAll = options.diff || options.dryRun;
    const bool keepInput = holdAll || options.report;  // the report is made from the whole input
    std::string original, out;
    bool originalKept = true;
    std::shared_ptr<AtomicFile> output;
    std::string openError;
    OutputLimit limit(options.maxOutput,
                      S_ISREG(st.st_mode) ? std::optional<std::uint64_t>(o.bytes) : std::nullopt);
    std::uint64_t inputSize = 0;
    // Output goes to memory up to kHold, then to the temporary file.
    const auto spill = [&]() -> bool {
        output = std::make_shared<AtomicFile>();
        if (!output->Open(path, &openError)) {
            openError = OpenFailure(*output, openError);
            output.reset();
            return false;
        }
        output->Write(out);
        out.clear();
        out.shrink_to_fit();
        return true;
    };
    bool spillFailed = false;
    const RewriteStream::Sink sink = [&](std::string_view piece) {
        limit.Add(piece.size(), inputSize);
        if (output) {
            output->Write(piece);
            return;
        }
        out.append(piece);
        // A file that cannot be written keeps its output here: it is a failure only if it differs.
        if (!holdAll && out.size() > kHold && !spillFailed && !spill()) spillFailed = true;
    };
    stream.Reset();
    static thread_local std::string buffer;
    buffer.resize(kReadPiece);
    bool first = true;
    try {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return Fail(o, "read input", path, Reason(errno));
            }
            if (n == 0) break;
            const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
            if (first && std::memchr(piece.data(), 0, std::min(piece.size(), kBinaryProbe))) {
                o.state = State::Binary;
                return;
            }
            first = false;
            inputSize += piece.size();
            if (originalKept) {
                if (keepInput || original.size() + piece.size() <= kHold) {
                    original.append(piece);
                } else {
                    originalKept = false;
                    original.clear();
                    original.shrink_to_fit();
                }
            }
            bom.Write(piece, stream, sink);
        }
        bom.Finish(stream, sink);
    } catch (const OutputLimitReached&) {
        o.state = State::Failed;
        o.failure = "the output of '" + path + "' would pass " + std::to_string(limit.Limit()) +
                    " bytes (--max-output); nothing was written";
        return;
    }
    o.counts = stream.Counts();
    // What the rewrite does to this file, whether or not it is written after all.
    if (options.report)
        o.report =
            FileReportJson(path, WithoutBom(original, o.encoding), pairLines, &o.strictFailure, o.encoding);
    bool replaced = false;
    for (const std::size_t c : o.counts) replaced = replaced || c > 0;
    if (!replaced) return;  // unchanged
    bool same;
    if (output)
        same = output->Size() == inputSize && output->SameAsTarget();
    else if (originalKept)
        same = out == original;
    else
        same = out.size() == inputSize && ReadWholeFile(path) == out;
    if (same) return;
    if (spillFailed) return Fail(o, "write", path, openError);
    o.state = State::Changed;
    if (options.diff)
        o.diff = UnifiedDiff(
            original, out, path,
            terminalDiff ? LineShow([&](std::string_view line) { return ShownLosslessly(line, o.encoding); })
                         : LineShow());
    if (options.dryRun) return;
    if (!output && !spill()) return Fail(o, "write", path, openError);
    if (options.keepTime) {
        struct timespec a {
        }, m{};
        a.tv_sec = static_cast<time_t>(o.atimeSec);
        a.tv_nsec = static_cast<long>(o.atimeNsec);
        m.tv_sec = static_cast<time_t>(o.mtimeSec);
        m.tv_nsec = static_cast<long>(o.mtimeNsec);
        output->KeepTimes(a, m);
    }
    std::string error;
    if (!output->Finish(syncEach, &error)) return Fail(o, "write", path, error);
    o.output = std::move(output);
}

// A name for the backup of `target` that does not exist yet: SUFFIX, then SUFFIX.1, SUFFIX.2 ...
// Each is tried by making it, so that an existing file is never overwritten.
bool MakeBackup(const std::string& target, const std::string& suffix, std::string* error) {
    namespace fs = std::filesystem;
    for (int n = 0; n < 1000; ++n) {
        std::string name = target;
        name += suffix;
        if (n) name.append(1, '.').append(std::to_string(n));
        std::error_code ec;
        // A second link to the old file: it is its bytes, already on disk, and the replacement takes a
        // new file, so the link keeps the old contents.
        fs::create_hard_link(fs::path(target), fs::path(name), ec);
        if (!ec) return true;
        if (fs::exists(fs::symlink_status(fs::path(name), ec))) continue;
        // No hard links here: a copy, written completely and flushed before it takes its name.
        const auto bytes = ReadWholeFile(target, error);
        if (!bytes) return false;
        AtomicFile copy;
        if (!copy.Open(name, error)) return false;
        copy.Write(*bytes);
        return copy.Commit(error);
    }
    if (error) *error = Reason(EEXIST);
    return false;
}

// Flushes the files written so far to disk: one syncfs per file system where there is one, otherwise
// each file was flushed when it was finished.
bool SyncFileSystems(const std::vector<FileOutcome*>& files, std::map<std::string, std::string>* failures) {
#ifdef __linux__
    std::map<dev_t, std::pair<int, std::string>> done;  // device -> result, reason
    for (FileOutcome* o : files) {
        if (!o->output) continue;
        const std::string& target = o->output->Target();
        const std::size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : target.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) continue;
        auto it = done.find(st.st_dev);
        if (it == done.end()) {
            int code = 0;
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::syncfs(fd) != 0) code = errno;
            if (fd >= 0) ::close(fd);
            it = done.emplace(st.st_dev, std::make_pair(code, code ? Reason(code) : std::string())).first;
        }
        if (it->second.first != 0) (*failures)[o->original] = it->second.second;
    }
    return failures->empty();
#else
    (void)files;
    (void)failures;
    return true;
#endif
}

constexpr bool kSyncEach =
#ifdef __linux__
    false;
#else
    true;
#endif

// Puts the finished files in place: flushed together, then each backed up (when asked) and renamed.
void PutInPlace(const std::vector<FileOutcome*>& files, const BatchOptions& options) {
    std::map<std::string, std::string> syncFailures;
    SyncFileSystems(files, &syncFailures);
    for (FileOutcome* o : files) {
        if (!o->output) continue;
        if (const auto it = syncFailures.find(o->original); it != syncFailures.end()) {
            Fail(*o, "write", o->original, it->second);
            continue;
        }
        std::string error;
        if (options.backupSuffix && !MakeBackup(o->output->Target(), *options.backupSuffix, &error)) {
            Fail(*o, "back up", o->original, error);
            continue;
        }
        const std::string target = o->output->Target();
        if (!o->output->Commit(&error)) {
            Fail(*o, "write", o->original, error);
            continue;
        }
        o->output.reset();
#ifdef _WIN32
        if (options.keepTime) {
            std::error_code ec;
            const std::chrono::system_clock::time_point when{std::chrono::seconds(o->mtimeSec)};
            std::filesystem::last_write_time(std::filesystem::path(target),
                                             std::filesystem::file_time_type::clock::from_sys(when), ec);
        }
#else
        (void)target;
#endif
    }
}

std::string Bytes(std::uint64_t n) {
    char text[32];
    if (n >= 10ull << 30)
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(n) / (1 << 30));
    else if (n >= 10ull << 20)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(n) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(n) / 1024);
    return text;
}

// The progress line on a terminal's standard error: files and bytes done, the rate, the time left.
class Progress {
public:
    Progress(bool on, std::size_t files, std::uint64_t bytes)
        : FOn(on), FFiles(files), FBytes(bytes), FStart(std::chrono::steady_clock::now()) {}
    void Show(std::size_t files, std::uint64_t bytes) {
        if (!FOn) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        if (seconds < 0.3) return;
        const double rate = static_cast<double>(bytes) / seconds;
        const double left = rate > 0 ? static_cast<double>(FBytes - std::min(bytes, FBytes)) / rate : 0;
        char line[160];
        std::snprintf(line, sizeof line, "\r%zu/%zu files, %s of %s, %s/s, %.0f s left\033[K", files, FFiles,
                      Bytes(bytes).c_str(), Bytes(FBytes).c_str(),
                      Bytes(static_cast<std::uint64_t>(rate)).c_str(), left);
        std::cerr << line << std::flush;
        FShown = true;
    }
    // Takes the line away before other output.
    void Clear() {
        if (FShown) std::cerr << "\r\033[K" << std::flush;
        FShown = false;
    }

private:
    bool FOn;
    std::size_t FFiles;
    std::uint64_t FBytes;
    std::chrono::steady_clock::time_point FStart;
    bool FShown = false;
};

// Files waiting to be put in place each hold a descriptor: as many as the system allows are asked
// for. Returns the number of files a thread may hold.
std::size_t RaiseDescriptorLimit(unsigned jobs) {
#ifndef _WIN32
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const auto room = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    return std::clamp<std::size_t>(room / 2 / std::max(jobs, 1u), 16, kGroupFiles);
#else
    (void)jobs;
    return 256;
#endif
}

}  // namespace

int RunBatch(const std::vector<std::string>& files,
             const std::vector<std::pair<std::string, std::string>>& walkErrors, std::size_t skippedLinks,
             EncodedPairs& pairs, const BatchOptions& options, RunReport* report) {
    const std::size_t n = files.size();
    std::vector<FileOutcome> outcomes(n);
    for (std::size_t i = 0; i < n; ++i) {
        outcomes[i].encoding = options.encoding
                                   ? *options.encoding
                                   : FileEncoding(files[i], options.keepTime).value_or(pairs.Encoding());
        try {
            pairs.Prepare(outcomes[i].encoding);
        } catch (const Exception& e) {
            std::cerr << "kotobane-rewrite: cannot use the pair list for "
                      << EncodingName(outcomes[i].encoding) << " file '" << files[i]
                      << "': " << Shown(e.Message()) << "\n";
            return 1;
        }
    }
    std::vector<char> ready(n, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    std::size_t doneFiles = 0;
    std::uint64_t doneBytes = 0;
    const bool terminalDiff = options.diff && ShowDiffForTerminal();
    const bool progressOn = !options.quiet && ::isatty(STDERR_FILENO) != 0;
    std::uint64_t totalBytes = 0;
    if (progressOn)
        for (const std::string& path : files) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) totalBytes += static_cast<std::uint64_t>(st.st_size);
        }

    unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(n, 1)));
    bool outOfMemory = false;
    const std::size_t groupFiles = RaiseDescriptorLimit(jobs);

    const auto markReady = [&](const std::vector<std::size_t>& indices) {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const std::size_t i : indices) {
            ready[i] = 1;
            ++doneFiles;
            doneBytes += outcomes[i].bytes;
        }
        changed.notify_all();
    };
    // A long list runs line by line, its cascade shared by the threads; a single file's pieces are
    // rewritten on as many threads as -j gives. A single file of more than two pieces also goes line by
    // line with a shorter list when that gives it more than one thread.
    const unsigned pieceThreads =
        n == 1 ? std::max(1u, options.jobs ? options.jobs : std::thread::hardware_concurrency()) : 1;
    std::optional<LinePlan> plans[2];
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        const bool used = std::any_of(outcomes.begin(), outcomes.end(),
                                      [&](const FileOutcome& o) { return o.encoding == encoding; });
        if (!used) continue;
        std::optional<LinePlan>& plan = plans[static_cast<int>(encoding)];
        plan = PlanLinePieces(pairs.Lines(encoding), encoding);
        if (plan || pieceThreads < 2) continue;
        plan = PlanStreamPieces(pairs.Lines(encoding), encoding);
        struct stat st {};
        if (plan && !(::stat(files[0].c_str(), &st) == 0 &&
                      static_cast<std::uint64_t>(st.st_size) > 2 * static_cast<std::uint64_t>(plan->piece)))
            plan.reset();
    }
    const auto worker = [&] {
        try {
            // A rewrite per encoding, made when a file of that encoding comes.
            std::optional<RewriteStream> streams[2];
            std::unique_ptr<LinePieceRewrite> lineStreams[2];
            std::vector<std::size_t> group;  // written, waiting to be put in place together
            std::uint64_t groupBytes = 0;
            const auto putGroup = [&] {
                std::vector<FileOutcome*> prepared;
                for (const std::size_t i : group) prepared.push_back(&outcomes[i]);
                PutInPlace(prepared, options);
                markReady(group);
                group.clear();
                groupBytes = 0;
            };
            for (std::size_t i; (i = next++) < n;) {
                const TextEncoding encoding = outcomes[i].encoding;
                const int slot = static_cast<int>(encoding);
                try {
                    if (const std::optional<LinePlan>& plan = plans[slot]) {
                        if (!lineStreams[slot]) {
                            LinePieceRewrite::Settings settings;
                            settings.piece = plan->piece;
                            settings.longLine = plan->longLine;
                            settings.threads = pieceThreads;
                            lineStreams[slot] = std::make_unique<LinePieceRewrite>(
                                plan->cascade, pairs.Lines(encoding), encoding, settings);
                        }
                        RewriteOneFile(files[i], *lineStreams[slot], pairs.Lines(encoding), options,
                                       kSyncEach, terminalDiff, outcomes[i]);
                    } else {
                        if (!streams[slot])
                            streams[slot] = RewriteStream::FromLines(pairs.Lines(encoding),
                                                                     RewriteStream::kDefaultChunk, encoding);
                        RewriteOneFile(files[i], *streams[slot], pairs.Lines(encoding), options, kSyncEach,
                                       terminalDiff, outcomes[i]);
                    }
                } catch (const Exception& e) {
                    // A refusal of the engine's: this file fails, the others go on.
                    Fail(outcomes[i], "rewrite", files[i], Shown(e.Message()));
                }
                if (options.allOrNothing || !outcomes[i].output) {
                    markReady({i});
                    continue;
                }
                group.push_back(i);
                groupBytes += outcomes[i].bytes;
                if (group.size() >= groupFiles || groupBytes >= kGroupBytes) putGroup();
            }
            if (!group.empty()) putGroup();
        } catch (const std::bad_alloc&) {
            const std::lock_guard<std::mutex> lock(mutex);
            outOfMemory = true;
            // The files this worker had are left as they were; the others stop taking new ones.
            next = n;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

    Progress progress(progressOn, n, totalBytes);
    int failed = 0;
    std::size_t binary = 0, changedFiles = 0;
    for (const auto& [path, reason] : walkErrors) {
        std::cerr << "kotobane-rewrite: cannot read folder '" << path << "': " << reason << "\n";
        ++failed;
    }
    const auto print = [&](FileOutcome& o) {
        progress.Clear();
        switch (o.state) {
            case State::Failed:
                // A file read through but not written has its counts before the reason.
                if (options.count && !o.counts.empty())
                    ReportCounts(std::cerr, o.original, pairs.Lines(o.encoding), o.counts, o.encoding);
                std::cerr << "kotobane-rewrite: " << o.failure << "\n";
                ++failed;
                break;
            case State::Binary:
                ++binary;
                if (options.dryRun && !options.diff) std::cout << o.original << ": skipped (binary)\n";
                break;
            case State::Changed:
            case State::Unchanged:
                if (o.state == State::Changed) ++changedFiles;
                if (options.dryRun && !options.diff) {
                    std::size_t total = 0;
                    for (const std::size_t c : o.counts) total += c;
                    std::cout << o.original << ": "
                              << (o.state == State::Changed ? "would be rewritten" : "unchanged") << ", "
                              << total << (total == 1 ? " replacement\n" : " replacements\n");
                    const std::vector<std::string>& lines = pairs.Lines(o.encoding);
                    for (std::size_t p = 0; p < o.counts.size(); ++p)
                        if (o.counts[p])
                            std::cout << "  pair " << (p + 1) << " '"
                                      << Shown(ShownTarget(std::string_view(lines[p]).substr(
                                                               0, PairTargetLength(lines[p], o.encoding)),
                                                           o.encoding),
                                               o.encoding)
                                      << "': " << o.counts[p] << "\n";
                }
                if (options.count)
                    ReportCounts(std::cerr, o.original, pairs.Lines(o.encoding), o.counts, o.encoding);
                if (!o.diff.empty()) std::cout << o.diff;
                break;
        }
        std::cout.flush();
        o.diff.clear();
        o.diff.shrink_to_fit();
    };
    std::size_t printed = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (printed < n && !outOfMemory) {
            changed.wait_for(lock, std::chrono::milliseconds(250));
            const std::size_t files = doneFiles;
            const std::uint64_t bytes = doneBytes;
            if (options.allOrNothing) {
                lock.unlock();
                progress.Show(files, bytes);
                lock.lock();
                if (files == n) break;
                continue;
            }
            std::size_t upTo = printed;
            while (upTo < n && ready[upTo]) ++upTo;
            lock.unlock();
            for (; printed < upTo; ++printed) print(outcomes[printed]);
            progress.Show(files, bytes);
            lock.lock();
        }
    }
    for (std::thread& t : threads) t.join();
    progress.Clear();
    // Every worker is done: the reports are taken in the order of the files.
    if (report && options.report)
        for (FileOutcome& o : outcomes)
            if (!o.report.empty()) report->Add(std::move(o.report), o.strictFailure);
    if (outOfMemory) {
        std::cerr << "kotobane-rewrite: out of memory\n";
        return 1;
    }

    if (options.allOrNothing) {
        std::size_t failures = 0;
        for (const FileOutcome& o : outcomes) failures += o.state == State::Failed;
        if (failures || !walkErrors.empty()) {
            for (FileOutcome& o : outcomes) {
                o.output.reset();  // every temporary file goes
                if (o.state == State::Failed) std::cerr << "kotobane-rewrite: " << o.failure << "\n";
            }
            if (!options.dryRun)
                std::cerr << "kotobane-rewrite: no file was replaced (--all-or-nothing): "
                          << failures + walkErrors.size() << " of " << n << " files failed\n";
            return 1;
        }
        std::vector<FileOutcome*> prepared;
        for (FileOutcome& o : outcomes)
            if (o.output) prepared.push_back(&o);
        PutInPlace(prepared, options);
        for (; printed < n; ++printed) print(outcomes[printed]);
    }
    if (!options.quiet && (binary || skippedLinks)) {
        std::string what;
        if (binary)
            what = std::to_string(binary) + (binary == 1 ? " binary file" : " binary files") +
                   " (a zero byte in the first 8 KB)";
        if (skippedLinks)
            what += (what.empty() ? "" : ", ") + std::to_string(skippedLinks) +
                    (skippedLinks == 1 ? " symbolic link" : " symbolic links") + " (see --follow-links)";
        std::cerr << "kotobane-rewrite: skipped " << what << "\n";
    }
    if (options.dryRun && !options.quiet)
        std::cerr << "kotobane-rewrite: " << changedFiles << " of " << n << " files would be rewritten\n";
    if (!failed) return 0;
    return n + walkErrors.size() > 1 ? kSomeFilesFailed : 1;
}

}  // namespace kotobane
