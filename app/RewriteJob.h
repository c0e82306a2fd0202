#pragma once

// A rewrite with its report on a worker thread, so that the window goes on painting and taking input
// while it runs. The job holds its own copies of the text and the pair lines; the window reads them
// from its controls once, starts the job and waits for it in a local event loop. Cancel asks the worker
// to stop at its next progress report; nothing the job holds reaches the window then.

#include <QObject>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/OutcomeView.h"
#include "rewrite/RewriteOutcome.h"
#include "textutil/TextEncoding.h"

namespace kotobane {

// The work a job runs: RewriteWithRowNotes, or a stand-in of a test.
using RewriteWork = std::function<std::optional<RewriteOutcome>(
    std::string_view text, const std::vector<std::string>& pairLines, TextEncoding encoding,
    const RewriteProgress& progress)>;

class TRewriteJob : public QObject {
    Q_OBJECT
public:
    TRewriteJob(std::string text, std::vector<std::string> pairLines, TextEncoding encoding,
                RewriteWork work = RewriteWithRowNotes, QObject* parent = nullptr);
    // Asks a running worker to stop and waits for it.
    ~TRewriteJob() override;
    TRewriteJob(const TRewriteJob&) = delete;
    TRewriteJob& operator=(const TRewriteJob&) = delete;

    const std::string& Text() const { return FText; }
    const std::vector<std::string>& PairLines() const { return FPairLines; }

    // Asks the worker to make the outcome's view (MakeOutcomeView) once the work is done, so that the
    // window only hands it to its controls; before Start.
    void MakeView(bool make) { FMakeView = make; }

    // Starts the worker; once only.
    void Start();
    // Asks the worker to stop at its next progress report. Finished follows all the same.
    void Cancel() { FCancel.store(true); }
    bool CancelRequested() const { return FCancel.load(); }
    // Started and the worker not yet done.
    bool Running() const { return FStarted && !FDone.load(); }
    bool Done() const { return FDone.load(); }
    // The share of the text done as last reported, in thousandths.
    int Permille() const { return FPermille.load(); }

    // Runs a local event loop until the worker is done: the window paints, takes input and runs its
    // timers meanwhile. A loop ended from outside (the program quitting) cancels the job and waits for
    // the worker.
    void Wait();

    // Once done: the outcome, nullopt when the job was cancelled. Rethrows what the worker threw
    // (std::bad_alloc, the program's Exception), on the caller's thread.
    std::optional<RewriteOutcome> TakeOutcome();
    // After TakeOutcome gave one: its view when MakeView asked for it (the result is in it, not in the
    // outcome), else nullopt.
    std::optional<OutcomeView> TakeView() { return std::exchange(FView, std::nullopt); }

signals:
    // The worker is done (finished, cancelled or failed); delivered on the job's own thread.
    void Finished();

private:
    void Work();

    std::string FText;
    std::vector<std::string> FPairLines;
    TextEncoding FEncoding;
    RewriteWork FWork;
    std::thread FWorker;
    bool FStarted = false;
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FDone{false};
    std::atomic<int> FPermille{0};
    // Written by the worker before FDone, read after it.
    std::optional<RewriteOutcome> FOutcome;
    std::optional<OutcomeView> FView;
    bool FMakeView = false;
    std::exception_ptr FError;
};

}  // namespace kotobane
