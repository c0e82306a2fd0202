#pragma once

// A stand-in for the rewrite's work that holds the worker back until the test lets it go: the worker
// runs, reports a quarter done and waits, so that a test can look at a rewrite in progress, cancel it
// or close the window during it.

#include <atomic>
#include <memory>

#include "app/RewriteJob.h"

namespace testsupport {

// What the test and the held work tell each other.
struct RewriteGate {
    std::atomic<bool> open{false};     // set by the test: the work goes on and rewrites
    std::atomic<bool> entered{false};  // set by the work once it runs
    std::atomic<bool> stopped{false};  // set by the work when a progress report told it to stop
};

// Work that reports a quarter done until the gate opens, then rewrites as RewriteWithRowNotes does; it
// stops, giving no outcome, when a progress report says so before that.
kotobane::RewriteWork GatedRewriteWork(const std::shared_ptr<RewriteGate>& gate);

}  // namespace testsupport
