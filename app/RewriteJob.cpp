#include "app/RewriteJob.h"

#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace kotobane {

TRewriteJob::TRewriteJob(std::string text, std::vector<std::string> pairLines, TextEncoding encoding,
                         RewriteWork work, QObject* parent)
    : QObject(parent),
      FText(std::move(text)),
      FPairLines(std::move(pairLines)),
      FEncoding(encoding),
      FWork(std::move(work)) {}

TRewriteJob::~TRewriteJob() {
    Cancel();
    if (FWorker.joinable()) FWorker.join();
}

void TRewriteJob::Start() {
    if (FStarted) return;
    FStarted = true;
    FWorker = std::thread([this] { Work(); });
}

void TRewriteJob::Work() {
    const RewriteProgress progress = [this](std::size_t done, std::size_t total) {
        const int permille =
            total == 0 ? 1000 : static_cast<int>(std::min<std::size_t>(done, total) * 1000 / total);
        FPermille.store(permille);
        return !FCancel.load();
    };
    try {
        std::optional<RewriteOutcome> outcome = FWork(FText, FPairLines, FEncoding, progress);
        // A cancel that came after the last report still counts: the window has given the job up.
        if (outcome && FMakeView && !FCancel.load()) FView = MakeOutcomeView(*outcome, FEncoding);
        if (!FCancel.load()) FOutcome = std::move(outcome);
    } catch (...) {
        FError = std::current_exception();
    }
    FDone.store(true);
    // Queued to the job's thread; dropped when the job is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(); }, Qt::QueuedConnection);
}

void TRewriteJob::Wait() {
    if (!FStarted) return;
    if (!FDone.load()) {
        QEventLoop loop;
        connect(this, &TRewriteJob::Finished, &loop, &QEventLoop::quit);
        // The worker may have finished before the connection was made; its signal is still queued.
        if (!FDone.load()) loop.exec();
    }
    if (!FDone.load()) Cancel();
    if (FWorker.joinable()) FWorker.join();
}

std::optional<RewriteOutcome> TRewriteJob::TakeOutcome() {
    if (FWorker.joinable()) FWorker.join();
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
    if (FCancel.load()) return std::nullopt;
    return std::exchange(FOutcome, std::nullopt);
}

}  // namespace kotobane
