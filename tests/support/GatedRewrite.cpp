/*
 * Builds the held rewrite work as a function that the test and the worker share through one
 * RewriteGate. The shared_ptr copied into the function keeps the gate alive as long as the work
 * runs. The gate's atomics are the only state the two threads touch.
 */
#include "tests/support/GatedRewrite.h"

#include <chrono>
#include <thread>

using namespace kotobane;

namespace testsupport {

RewriteWork GatedRewriteWork(const std::shared_ptr<RewriteGate>& gate) {
    return [gate](std::string_view text, const std::vector<std::string>& pairs, TextEncoding encoding,
                  const RewriteProgress& progress) -> std::optional<RewriteOutcome> {
        gate->entered = true;
        while (!gate->open) {
            // The loop polls about once a millisecond. Every pass sends the same quarter-done
            // report, and a false answer ends the work before any rewriting.
            if (!progress(1, 4)) {
                gate->stopped = true;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Once opened, the gate passes the same progress callback on, so the real rewrite can
        // still be stopped.
        return RewriteWithRowNotes(text, pairs, encoding, progress);
    };
}

}  // namespace testsupport
