// The rewrite's worker: it gives what the rewrite with its report gives, a cancel leaves no outcome,
// and what the work throws reaches the thread that takes the outcome.

#include <QTest>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/RewriteJob.h"
#include "tests/support/GatedRewrite.h"
#include "tests/support/QtTestText.h"
#include "textutil/Exception.h"

using namespace kotobane;

namespace {

using testsupport::Ansi;
using testsupport::GatedRewriteWork;
using testsupport::RewriteGate;
using Lines = std::vector<std::string>;

}  // namespace

// Registering Lines lets it be a column of the data-driven tests.
Q_DECLARE_METATYPE(Lines)

class RewriteJobTest : public QObject {
    Q_OBJECT

private slots:
    void givesWhatTheRewriteWithItsReportGives_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<Lines>("pairs");
        QTest::newRow("counts, tags, changes")
            << std::string("a {$t} b {$u}\r\nA.") << Lines{"a=x", "{$t}=T"};
        // 表 is 95 5C: its trail byte is a backslash, which no pair may start on.
        QTest::newRow("trail bytes refused") << Ansi(u"表\\表") << Lines{"\\=/"};
        // The first pair's replacement brings in {$b}, the second pair's target, so the two rows
        // interact.
        QTest::newRow("interacting rows") << std::string("{$a}") << Lines{"{$a}=x{$b}", "{$b}=y"};
        QTest::newRow("no pairs") << std::string("text") << Lines{};
        QTest::newRow("empty text") << std::string() << Lines{"a=b"};
    }
    void givesWhatTheRewriteWithItsReportGives() {
        QFETCH(std::string, text);
        QFETCH(Lines, pairs);
        // The reference outcome is computed right here on the test thread; the job's result on its
        // worker must match it field by field.
        const std::optional<RewriteOutcome> expected = RewriteWithRowNotes(text, pairs);
        QVERIFY(expected.has_value());
        // No work is passed in, so the job runs its default work, and the comparison shows that it
        // gives what RewriteWithRowNotes gives.
        TRewriteJob job(text, pairs, TextEncoding::Cp932);
        QCOMPARE(job.Running(), false);
        job.Start();
        job.Wait();
        QVERIFY(job.Done());
        // A finished job reports 1000 thousandths.
        QCOMPARE(job.Permille(), 1000);
        const std::optional<RewriteOutcome> outcome = job.TakeOutcome();
        QVERIFY(outcome.has_value());
        QCOMPARE(outcome->result, expected->result);
        QCOMPARE(outcome->pairs.size(), expected->pairs.size());
        for (std::size_t i = 0; i < expected->pairs.size(); ++i) {
            QCOMPARE(outcome->pairs[i].count, expected->pairs[i].count);
            QCOMPARE(outcome->pairs[i].refused, expected->pairs[i].refused);
        }
        QCOMPARE(outcome->changes.size(), expected->changes.size());
        for (std::size_t i = 0; i < expected->changes.size(); ++i) {
            QCOMPARE(outcome->changes[i].start, expected->changes[i].start);
            QCOMPARE(outcome->changes[i].end, expected->changes[i].end);
        }
        QCOMPARE(outcome->leftoverTags.size(), expected->leftoverTags.size());
        QCOMPARE(outcome->interactions.size(), expected->interactions.size());
        // There is one row interaction per pair row, compared by the tip text that
        // RowInteractionTip makes of each.
        QCOMPARE(outcome->rowInteractions.size(), pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            QCOMPARE(RowInteractionTip(outcome->rowInteractions[i]),
                     RowInteractionTip(expected->rowInteractions[i]));
    }

    void aCancelLeavesNoOutcome() {
        // Cancelled while the work runs, and cancelled after the work has done everything but before
        // the outcome was taken: the window has given the job up either way.
        for (const bool releaseFirst : {false, true}) {
            // The gate is shared between the test and the work running on the worker thread; the
            // work waits at it until `open` is set.
            const auto gate = std::make_shared<RewriteGate>();
            TRewriteJob job("a b a", {"a=x"}, TextEncoding::Cp932, GatedRewriteWork(gate));
            job.Start();
            // QTRY_VERIFY spins until the work has reached the gate, so the cancel below falls
            // while the work is running.
            QTRY_VERIFY(gate->entered.load());
            QVERIFY(job.Running());
            if (releaseFirst) {
                gate->open = true;
                QTRY_VERIFY(job.Done());
            }
            job.Cancel();
            QVERIFY(job.CancelRequested());
            job.Wait();
            QVERIFY(!job.Running());
            // The work is stopped only when the cancel reaches it at the gate; once it has been
            // released and is done there is nothing left to stop. Either way TakeOutcome gives
            // nothing.
            QCOMPARE(gate->stopped.load(), !releaseFirst);
            QVERIFY(!job.TakeOutcome().has_value());
        }
    }

    // The gate is never opened: leaving the block destroys the job while its work still waits, and
    // that destruction must stop the work.
    void aJobGoneWhileItsWorkRunsStopsIt() {
        const auto gate = std::make_shared<RewriteGate>();
        {
            TRewriteJob job("text", {"t=x"}, TextEncoding::Cp932, GatedRewriteWork(gate));
            job.Start();
            QTRY_VERIFY(gate->entered.load());
        }
        QVERIFY(gate->stopped.load());
    }

    void whatTheWorkThrowsReachesTheCaller() {
        // fails builds a work with the worker's signature that throws a copy of `error` on its
        // thread.
        const auto fails = [](auto error) {
            return [error](std::string_view, const std::vector<std::string>&, TextEncoding,
                           const RewriteProgress&) -> std::optional<RewriteOutcome> { throw error; };
        };
        {
            TRewriteJob job("a", {"a=b"}, TextEncoding::Cp932, fails(std::bad_alloc()));
            job.Start();
            job.Wait();
            // After Wait, TakeOutcome rethrows on the calling thread what the work threw, keeping
            // its type.
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, job.TakeOutcome());
        }
        {
            TRewriteJob job("a", {"a=b"}, TextEncoding::Cp932, fails(Exception("the pair list is refused")));
            job.Start();
            job.Wait();
            try {
                job.TakeOutcome();
                QFAIL("no exception");
            } catch (const Exception& e) {
                // The program's Exception keeps its message on its way from the worker to this
                // thread.
                QCOMPARE(e.Message(), std::string("the pair list is refused"));
            }
        }
    }

    void theFinishedSignalComesOnTheJobsThread() {
        TRewriteJob job("aaa", {"a=b"}, TextEncoding::Cp932);
        int finished = 0;
        // `this` is the context object, so Finished is delivered on the test object's thread;
        // QTRY_COMPARE runs the event loop that delivers it.
        connect(&job, &TRewriteJob::Finished, this, [&finished, this] {
            QCOMPARE(QThread::currentThread(), thread());
            ++finished;
        });
        job.Start();
        QTRY_COMPARE(finished, 1);
        QVERIFY(job.Done());
        // "aaa" with the pair a=b gives "bbb".
        QCOMPARE(job.TakeOutcome()->result, std::string("bbb"));
    }
};

QTEST_MAIN(RewriteJobTest)
#include "RewriteJobTest.moc"
